// The fake audio layer: devices from specs, streams stepped by the test's own calls.
#include "tarlumen/audio/device/fake_host.hpp"

#include <cmath>
#include <numbers>

namespace tarlumen::audio::device {

// Simulates audio devices in memory and lets the caller drive their streams by hand. FakeHost
// builds a FakeStream from a device's spec, keeps it in streams_ and returns a HostStream handle
// that shares it. The caller fetches the stream with last_stream and steps it with render, capture
// or raise, which run the stored callbacks on the calling thread under the stream's mutex.
// Destroying the handle closes the stream, after which no callback runs. FakeRoom stands apart as
// a speaker-to-microphone path: ring_ starts with delay_frames zeros, play appends filtered mono
// behind them, and hear reads from the front, so the sound arrives late.
FakeRoom::FakeRoom(std::size_t delay_frames, float gain, float lowpass_hz, std::uint32_t rate)
    : ring_(delay_frames, 0.0f),
      gain_(gain),
      coefficient_(1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * lowpass_hz / static_cast<float>(rate))) {}

void FakeRoom::play(std::span<const float> interleaved, std::size_t channels) {
  if (channels == 0) return;
  // Drop what was heard already, so that the buffer holds only the delay and what is pending.
  ring_.erase(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(read_));
  read_ = 0;
  // Stops before a partial frame: 5 floats in stereo are two frames, and the last float is
  // ignored.
  for (std::size_t f = 0; f + channels <= interleaved.size(); f += channels) {
    float mono = 0.0f;
    for (std::size_t c = 0; c < channels; ++c) mono += interleaved[f + c];
    // One-pole low-pass on the channel average. With a coefficient of 0.5, a steady input of 1
    // gives 0.5, then 0.75. state_ carries over between calls, so splitting the audio into blocks
    // does not change the result.
    state_ += coefficient_ * (mono / static_cast<float>(channels) - state_);
    ring_.push_back(gain_ * state_);
  }
}

// Adds to what `mic` already holds, so speech and echo can be mixed. With a delay of 3 and two
// frames played, the first four samples heard are three zeros and the first played frame. Once
// ring_ runs out, the remaining samples stay unchanged.
void FakeRoom::hear(std::span<float> mic) {
  for (float& v : mic) {
    if (read_ < ring_.size()) v += ring_[read_++];
  }
}

// Owned by whoever built the stream. Its destruction closes the stream, while the shared pointer
// in streams_ keeps the FakeStream available for inspection. A play_error_ makes play() fail
// without marking the stream as playing.
class FakeHost::Handle final : public HostStream {
 public:
  Handle(std::shared_ptr<FakeStream> stream, std::optional<std::string> play_error)
      : stream_(std::move(stream)), play_error_(std::move(play_error)) {}
  ~Handle() override { stream_->close(); }
  std::expected<void, std::string> play() override {
    if (play_error_) return std::unexpected(*play_error_);
    const std::lock_guard lock(stream_->mutex_);
    stream_->playing_ = true;
    return {};
  }

 private:
  std::shared_ptr<FakeStream> stream_;
  std::optional<std::string> play_error_;
};

std::unique_ptr<HostStream> FakeHost::make_handle(std::shared_ptr<FakeStream> stream,
                                                  std::optional<std::string> play_error) {
  return std::make_unique<Handle>(std::move(stream), std::move(play_error));
}

bool FakeStream::playing() const {
  const std::lock_guard lock(mutex_);
  // play() does not look at closed_, so a stream closed directly and played afterwards would have
  // playing_ set. Testing both flags still reports it as stopped.
  return playing_ && !closed_;
}

bool FakeStream::closed() const {
  const std::lock_guard lock(mutex_);
  return closed_;
}

std::vector<std::byte> FakeStream::render(std::size_t frames, OutputTimes times) {
  // Starts zero-filled and is returned that way if the stream is closed or has no output callback.
  // 480 stereo frames of F32 take 480 * 2 * 4 = 3840 bytes.
  std::vector<std::byte> out(frames * request.channels * sample_format_bytes(request.format));
  const std::lock_guard lock(mutex_);
  // The callback runs with the lock held, so a close() from another thread waits for it, and no
  // callback is still running when close() returns. It does not depend on play() having been
  // called.
  if (output_ && !closed_) output_(std::span<std::byte>(out), times);
  return out;
}

void FakeStream::capture(std::span<const std::byte> bytes) {
  const std::lock_guard lock(mutex_);
  if (input_ && !closed_) input_(bytes);
}

void FakeStream::raise(StreamErrorReport report) {
  const std::lock_guard lock(mutex_);
  if (error_ && !closed_) error_(std::move(report));
}

void FakeStream::close() {
  // These locals are declared outside the locked block so that they outlive the lock. Destroying a
  // callback can run the destructors of whatever it captured, and those might use this stream.
  OutputDataFn out;
  InputDataFn in;
  ErrorFn err;
  {
    const std::lock_guard lock(mutex_);
    // Set under the same lock that empties the callbacks, so render, capture and raise never call
    // a moved-from function.
    closed_ = true;
    playing_ = false;
    out = std::move(output_);
    in = std::move(input_);
    err = std::move(error_);
  }
  // The callbacks (and the states they hold) die here, outside the lock.
}

std::expected<std::string, std::string> FakeHost::Device::endpoint_id() const {
  if (spec.id_fails) return std::unexpected(std::string("endpoint identifier unavailable"));
  return spec.id;
}

std::expected<std::string, std::string> FakeHost::Device::friendly_name() const {
  if (spec.name_fails) return std::unexpected(std::string("device name unavailable"));
  return spec.name;
}

bool FakeHost::Device::serves(Direction direction) const {
  return direction == Direction::Output ? spec.render : spec.capture;
}

// The direction is ignored: a device that serves both reports the same configuration for each.
std::expected<DeviceConfig, std::string> FakeHost::Device::default_config(Direction) const {
  if (spec.config_error) return std::unexpected(*spec.config_error);
  return spec.config;
}

std::shared_ptr<FakeStream> FakeHost::last_stream(Direction direction) const {
  // Searches from the newest stream backwards. close() does not remove a stream from the list, so
  // the result may already be closed.
  for (auto it = streams_.rbegin(); it != streams_.rend(); ++it) {
    if ((*it)->direction == direction) return *it;
  }
  return nullptr;
}

DeviceHandle FakeHost::default_device(Direction direction) {
  const auto& id = defaults_[index(direction)];
  if (!id) return nullptr;
  for (const auto& d : devices_) {
    // Compares the id in the spec directly, so a device whose endpoint_id() is set to fail can
    // still be the default. An id that matches no device gives null, just like having no default.
    if (d->spec.id == *id) return d;
  }
  return nullptr;
}

std::expected<std::vector<DeviceHandle>, std::string> FakeHost::devices(std::optional<Direction> direction) {
  if (enumeration_error_) return std::unexpected(*enumeration_error_);
  std::vector<DeviceHandle> out;
  for (const auto& d : devices_) {
    // Without a direction every device is listed, even one that serves neither.
    if (!direction || d->serves(*direction)) out.push_back(d);
  }
  return out;
}

BuildResult<std::shared_ptr<FakeStream>> FakeHost::check_build(const HostDevice& device, const StreamRequest& request,
                                                               Direction direction) {
  // The cast is unchecked, so `device` must be a FakeHost::Device.
  const auto& spec = static_cast<const Device&>(device).spec;
  if (spec.build_error) return std::unexpected(spec.build_error);
  // Applies only to requests with a fixed buffer size, so a caller can be refused one and then
  // succeed with the default size. A build_error takes precedence and refuses both.
  if (request.buffer.fixed && spec.fixed_error) return std::unexpected(spec.fixed_error);
  auto stream = std::make_shared<FakeStream>();
  stream->direction = direction;
  stream->request = request;
  stream->device_id = spec.id;
  return stream;
}

BuildResult<std::unique_ptr<HostStream>> FakeHost::build_output(const HostDevice& device, const StreamRequest& request,
                                                                OutputDataFn data, ErrorFn error) {
  auto stream = check_build(device, request, Direction::Output);
  if (!stream) return std::unexpected(stream.error());
  (*stream)->output_ = std::move(data);
  (*stream)->error_ = std::move(error);
  // Recorded only after the callbacks are in place, so last_stream() finds a stream that is ready
  // to be stepped.
  streams_.push_back(*stream);
  // A play error does not fail the build. It travels with the handle and appears when play() is
  // called.
  return make_handle(*stream, static_cast<const Device&>(device).spec.play_error);
}

// Mirrors build_output but sets only the input callback, so render() on such a stream returns
// zeros.
BuildResult<std::unique_ptr<HostStream>> FakeHost::build_input(const HostDevice& device, const StreamRequest& request,
                                                               InputDataFn data, ErrorFn error) {
  auto stream = check_build(device, request, Direction::Input);
  if (!stream) return std::unexpected(stream.error());
  (*stream)->input_ = std::move(data);
  (*stream)->error_ = std::move(error);
  streams_.push_back(*stream);
  return make_handle(*stream, static_cast<const Device&>(device).spec.play_error);
}

}  // namespace tarlumen::audio::device
