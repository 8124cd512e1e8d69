// Feeder: one thread ("tarlumen-feeder") per loaded source that produces the source's audio as
// interleaved stereo float at the output rate and writes it into the source ring the render
// callback plays from. It tells the transport when a fifth of a second is buffered (ready),
// marks the end of the source on the render side (eof), reports failures as texts on the
// status channel, sleeps 5 ms while the ring is full, and leaves within one sleep once its
// stop flag is set or the render side has released the ring.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tarlumen/audio/rt/ring.hpp"
#include "tarlumen/audio/source_spec.hpp"

namespace tarlumen::audio {

inline constexpr const char* feeder_thread_name = "tarlumen-feeder";

// Unbounded channel of failure texts from a feeder to the interface thread. Only the feeder
// and the interface thread touch its lock; the audio threads never do.
struct StatusQueue {
  std::mutex mutex;
  std::deque<std::string> texts;
};

class StatusSender {
 public:
  explicit StatusSender(std::shared_ptr<StatusQueue> q = nullptr) : queue_(std::move(q)) {}
  void send(std::string text) const;

 private:
  std::shared_ptr<StatusQueue> queue_;
};

class StatusReceiver {
 public:
  explicit StatusReceiver(std::shared_ptr<StatusQueue> q = nullptr) : queue_(std::move(q)) {}
  // The oldest text, without waiting.
  std::optional<std::string> try_recv() const;

 private:
  std::shared_ptr<StatusQueue> queue_;
};

std::pair<StatusSender, StatusReceiver> status_channel();

// Flags shared by a running feeder and its handle.
struct FeederFlags {
  std::atomic<bool> stop{false};
  std::atomic<bool> ready{false};
  std::atomic<std::uint64_t> length{0};  // whole source in output frames, 0 while unknown
  std::atomic<bool> panicked{false};     // the thread body ended by an exception
};

// The feeder's writing end of the source ring.
class SourceWriter {
 public:
  SourceWriter(Producer<float> ring, std::shared_ptr<FeederFlags> flags, std::uint32_t output_rate);

  // Writes all samples, sleeping 5 ms while the ring is full; returns true when the feeder must
  // stop instead (stop flag set, or the render side released the ring).
  bool push(std::span<const float> samples);

  std::uint64_t pushed() const { return pushed_; }  // samples written so far
  std::uint64_t ready_threshold() const { return ready_threshold_; }

 private:
  Producer<float> ring_;
  std::shared_ptr<FeederFlags> flags_;
  std::uint64_t ready_threshold_ = 0;  // frames: min(rate / 5, ring capacity / 2)
  std::uint64_t pushed_ = 0;
};

// Replaces `out` with the stereo form of interleaved `samples` of `channels` channels: mono is
// doubled, stereo copied, further channels dropped (channel 0 left, 1 right).
void map_to_stereo(std::span<const float> samples, std::size_t channels, std::vector<float>& out);

namespace feeder {

// Everything the thread body needs.
struct Context {
  SourceSpec source;
  std::uint64_t start_frame = 0;  // at the output rate
  std::uint32_t output_rate = 0;
  std::optional<SourceWriter> writer;
  std::shared_ptr<std::atomic<bool>> eof;
  StatusSender status;
  std::shared_ptr<FeederFlags> flags;
};

// The thread body: feeds the source to its end, until stopped, or until it fails.
void run(Context context);

}  // namespace feeder

// The transport's handle of one running feeder.
class Feeder {
 public:
  // Never fails: a thread that cannot be started is reported on the status channel and the
  // end flag is set.
  static Feeder spawn(SourceSpec source, std::uint64_t start_frame, std::uint32_t output_rate, Producer<float> ring,
                      std::shared_ptr<std::atomic<bool>> eof, StatusSender status);

  Feeder(Feeder&&) noexcept = default;
  Feeder& operator=(Feeder&&) noexcept;
  ~Feeder();  // stops the feeder

  // Sets the stop flag and waits for the thread (normally one 5 ms sleep at most).
  void stop();

  bool ready() const { return flags_->ready.load(std::memory_order_acquire); }
  std::uint64_t length() const { return flags_->length.load(std::memory_order_relaxed); }
  bool has_thread() const { return thread_.joinable(); }

 private:
  Feeder() = default;
  std::shared_ptr<FeederFlags> flags_;
  std::thread thread_;
};

}  // namespace tarlumen::audio
