// Real-input FFT of one power-of-two length: a forward real-to-complex plan and an unnormalised
// inverse complex-to-real plan, each with its own aligned buffers made once at construction.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>

struct AVTXContext;

namespace tarlumen::pitch {

// Layout-compatible with the transform library's complex float.
struct Complex {
  float re;
  float im;
};

class RealFft {
 public:
  // Plans of length n (a power of two, at least 4). The error is the library's failure text.
  static std::expected<RealFft, std::string> create(std::size_t n);

  RealFft(RealFft&& other) noexcept;
  RealFft& operator=(RealFft&& other) noexcept;
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;
  ~RealFft();

  std::size_t size() const { return n_; }

  // Time-domain buffer of n values (with two spare floats that the library may touch).
  std::span<float> time() { return {time_, n_}; }
  // Spectrum buffer of n / 2 + 1 bins.
  std::span<Complex> spectrum() { return {spectrum_, n_ / 2 + 1}; }

  // time() -> spectrum(). time() may be changed (the library works in place where it can).
  void forward();
  // spectrum() -> time(), unnormalised (a forward + inverse pair scales by n). Overwrites spectrum().
  void inverse();

 private:
  RealFft() = default;
  void release();

  std::size_t n_ = 0;
  AVTXContext* fwd_ = nullptr;
  AVTXContext* inv_ = nullptr;
  void (*fwd_fn_)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
  void (*inv_fn_)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
  float* time_ = nullptr;      // n + 2 floats
  Complex* spectrum_ = nullptr;  // n / 2 + 1 bins
};

}  // namespace tarlumen::pitch
