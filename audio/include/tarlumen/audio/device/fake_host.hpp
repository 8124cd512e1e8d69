// A deterministic in-process audio layer for tests: virtual devices with chosen rates,
// channel counts, sample formats and buffer ranges; streams that run only when a test steps
// them; injectable capture signal, device failures and runtime stream errors.
#pragma once

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarlumen/audio/device/host.hpp"

namespace tarlumen::audio::device {

struct FakeDeviceSpec {
  std::string id;    // endpoint identifier
  std::string name;  // friendly name
  bool render = true;    // serves Output
  bool capture = false;  // serves Input
  DeviceConfig config{2, 48000, std::nullopt, SampleFormat::F32};
  bool id_fails = false;
  bool name_fails = false;
  std::optional<std::string> config_error;
  std::optional<std::string> fixed_error;  // a Fixed(n) build fails with this text
  std::optional<std::string> build_error;  // every build fails with this text
  std::optional<std::string> play_error;
};

// One built stream as the test sees it; it stays inspectable after the engine closed it.
class FakeStream {
 public:
  Direction direction = Direction::Output;
  StreamRequest request;
  std::string device_id;

  bool playing() const;
  bool closed() const;
  // Output: runs the data callback on a buffer of `frames` frames and returns it.
  std::vector<std::byte> render(std::size_t frames, OutputTimes times = {});
  template <typename T>
  std::vector<T> render_as(std::size_t frames, OutputTimes times = {}) {
    const std::vector<std::byte> bytes = render(frames, times);
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
  }
  // Input: runs the data callback on these device-format bytes.
  void capture(std::span<const std::byte> bytes);
  template <typename T>
  void capture_samples(std::span<const T> samples) {
    capture(std::as_bytes(samples));
  }
  void raise(StreamErrorReport report);

 private:
  friend class FakeHost;
  mutable std::mutex mutex_;
  OutputDataFn output_;
  InputDataFn input_;
  ErrorFn error_;
  bool playing_ = false;
  bool closed_ = false;
  void close();
};

// A room between a fake output and a fake input, for tests of singing along with the song aloud:
// what was rendered (float frames) comes back into the capture `delay_frames` later as the mono
// mix of its channels, through a one-pole low-pass (small loudspeakers) and scaled by `gain`.
// The test renders, hands the frames to play(), and takes the microphone's share from hear().
class FakeRoom {
 public:
  FakeRoom(std::size_t delay_frames, float gain, float lowpass_hz, std::uint32_t rate);
  void play(std::span<const float> interleaved, std::size_t channels);
  // The next frames the microphone hears of the room, added to `mic` (silence once it has heard
  // everything that was played).
  void hear(std::span<float> mic);

 private:
  std::vector<float> ring_;  // mono, heard in order from read_
  std::size_t read_ = 0;
  float gain_;
  float coefficient_;
  float state_ = 0.0f;
};

class FakeHost final : public AudioHost {
 public:
  void add_device(FakeDeviceSpec spec) { devices_.push_back(std::make_shared<Device>(std::move(spec))); }
  // The endpoint identifier of the default device of a direction; none: no default.
  void set_default(Direction direction, std::optional<std::string> id) { defaults_[index(direction)] = std::move(id); }
  void fail_enumeration(std::optional<std::string> text) { enumeration_error_ = std::move(text); }

  const std::vector<std::shared_ptr<FakeStream>>& streams() const { return streams_; }
  // The newest stream of a direction, or null.
  std::shared_ptr<FakeStream> last_stream(Direction direction) const;

  std::string_view name() const override { return "fake"; }
  DeviceHandle default_device(Direction direction) override;
  std::expected<std::vector<DeviceHandle>, std::string> devices(std::optional<Direction> direction) override;
  BuildResult<std::unique_ptr<HostStream>> build_output(const HostDevice& device, const StreamRequest& request,
                                                        OutputDataFn data, ErrorFn error) override;
  BuildResult<std::unique_ptr<HostStream>> build_input(const HostDevice& device, const StreamRequest& request,
                                                       InputDataFn data, ErrorFn error) override;

 private:
  struct Device final : HostDevice {
    explicit Device(FakeDeviceSpec s) : spec(std::move(s)) {}
    FakeDeviceSpec spec;
    std::expected<std::string, std::string> endpoint_id() const override;
    std::expected<std::string, std::string> friendly_name() const override;
    bool serves(Direction direction) const override;
    std::expected<DeviceConfig, std::string> default_config(Direction direction) const override;
  };
  class Handle;
  static std::unique_ptr<HostStream> make_handle(std::shared_ptr<FakeStream> stream, std::optional<std::string> play_error);
  static std::size_t index(Direction d) { return d == Direction::Output ? 0 : 1; }
  BuildResult<std::shared_ptr<FakeStream>> check_build(const HostDevice& device, const StreamRequest& request,
                                                       Direction direction);

  std::vector<std::shared_ptr<Device>> devices_;
  std::optional<std::string> defaults_[2];
  std::optional<std::string> enumeration_error_;
  std::vector<std::shared_ptr<FakeStream>> streams_;
};

}  // namespace tarlumen::audio::device
