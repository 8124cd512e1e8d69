// RealFft over libavutil's real transforms (AV_TX_FLOAT_RDFT). The inverse uses scale 1.0,
// so it is unnormalised; the callers divide by n where they need to.
#include "tarlumen/pitch/fft.hpp"

#include <cstdlib>
#include <utility>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

namespace tarlumen::pitch {

namespace {

// Wraps a pair of libavutil plans, one per direction, around two buffers that the object owns.
// Callers fill time_ and run forward() to get spectrum_, or fill spectrum_ and run inverse() to
// get time_. Moving hands over plans and buffers together, and release() frees them.
template <typename T>
T* alloc_or_die(std::size_t count) {
  void* p = av_mallocz(count * sizeof(T));
  if (p == nullptr) std::abort();  // memory exhaustion while building ends the process
  return static_cast<T*>(p);
}

std::string av_text(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

}  // namespace

std::expected<RealFft, std::string> RealFft::create(std::size_t n) {
  // A power of two shares no bits with its predecessor: 12 & 11 is 8 and fails, 4096 & 4095 is 0
  // and passes. The upper bound also keeps the casts to int in range.
  if (n < 4 || (n & (n - 1)) != 0 || n > (std::size_t{1} << 24)) {
    return std::unexpected("transform length must be a power of two");
  }
  RealFft fft;
  fft.n_ = n;
  const float scale = 1.0f;
  av_tx_fn f = nullptr;
  int rc = av_tx_init(&fft.fwd_, &f, AV_TX_FLOAT_RDFT, 0, static_cast<int>(n), &scale, 0);
  if (rc < 0) return std::unexpected(av_text(rc));
  fft.fwd_fn_ = f;
  rc = av_tx_init(&fft.inv_, &f, AV_TX_FLOAT_RDFT, 1, static_cast<int>(n), &scale, 0);
  // Returning here destroys fft, whose destructor frees the forward plan already made.
  if (rc < 0) return std::unexpected(av_text(rc));
  fft.inv_fn_ = f;
  fft.time_ = alloc_or_die<float>(n + 2);
  fft.spectrum_ = alloc_or_die<Complex>(n / 2 + 1);
  return fft;
}

// The assignment calls release() first, so the members must already be null from their default
// initialisers.
RealFft::RealFft(RealFft&& other) noexcept { *this = std::move(other); }

RealFft& RealFft::operator=(RealFft&& other) noexcept {
  if (this != &other) {
    release();
    n_ = std::exchange(other.n_, 0);
    fwd_ = std::exchange(other.fwd_, nullptr);
    inv_ = std::exchange(other.inv_, nullptr);
    fwd_fn_ = std::exchange(other.fwd_fn_, nullptr);
    inv_fn_ = std::exchange(other.inv_fn_, nullptr);
    time_ = std::exchange(other.time_, nullptr);
    spectrum_ = std::exchange(other.spectrum_, nullptr);
  }
  return *this;
}

RealFft::~RealFft() { release(); }

void RealFft::release() {
  // These calls take the pointer's address and null it, so releasing twice is harmless.
  av_tx_uninit(&fwd_);
  av_tx_uninit(&inv_);
  av_freep(&time_);
  av_freep(&spectrum_);
}

void RealFft::forward() {
  fwd_fn_(fwd_, spectrum_, time_, sizeof(float));
}

void RealFft::inverse() { inv_fn_(inv_, time_, spectrum_, sizeof(AVComplexFloat)); }

}  // namespace tarlumen::pitch
