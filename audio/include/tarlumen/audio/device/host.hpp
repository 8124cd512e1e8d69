// The platform seam of the audio engine: what the device and stream code needs from an audio
// layer (devices per direction, their default configurations, streams with data and error
// callbacks). Two layers implement it: SDL2 audio for real devices and an in-process fake
// host, manually stepped, for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarlumen::audio::device {

enum class Direction : std::uint8_t { Output = 0, Input = 1 };
std::string_view direction_name(Direction direction);  // "output", "input"

enum class SampleFormat : std::uint8_t { I8, I16, I24, I32, I64, U8, U16, U24, U32, U64, F32, F64, Other };
std::string_view sample_format_name(SampleFormat format);  // "i16", "f32", ... ("other")
std::size_t sample_format_bytes(SampleFormat format);      // 0 for Other

struct BufferRange {
  std::uint32_t min = 0;
  std::uint32_t max = 0;
};

// A device's default stream configuration for one direction.
struct DeviceConfig {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::optional<BufferRange> buffer_range;  // none: unknown
  SampleFormat sample_format = SampleFormat::F32;
};

// One listed device of a direction. `id` is the host name, a colon and the endpoint identifier.
struct DeviceInfo {
  std::string id;
  std::string name;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  bool is_default = false;
  friend bool operator==(const DeviceInfo&, const DeviceInfo&) = default;
};

// Fixed(n) frames or the device default; written "Fixed(512)" or "Default" in logs.
struct BufferSize {
  std::optional<std::uint32_t> fixed;
  std::string text() const;
};

struct StreamRequest {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  BufferSize buffer;
  SampleFormat format = SampleFormat::F32;
};

// The two instants of one output callback, nanoseconds on a monotonic clock.
struct OutputTimes {
  std::int64_t callback_ns = 0;
  std::int64_t playback_ns = 0;  // when the first sample of this buffer will be heard
};

// A runtime report of a stream, sorted by the layer into the three kinds the engine knows.
struct StreamErrorReport {
  enum class Kind : std::uint8_t { Failure, Glitch, Warning };
  Kind kind = Kind::Failure;
  std::string text;
};

using OutputDataFn = std::move_only_function<void(std::span<std::byte>, const OutputTimes&)>;
using InputDataFn = std::move_only_function<void(std::span<const std::byte>)>;
using ErrorFn = std::move_only_function<void(StreamErrorReport)>;

class HostDevice {
 public:
  virtual ~HostDevice() = default;
  virtual std::expected<std::string, std::string> endpoint_id() const = 0;
  virtual std::expected<std::string, std::string> friendly_name() const = 0;
  // Data flow: render devices serve Output, capture devices Input.
  virtual bool serves(Direction direction) const = 0;
  virtual std::expected<DeviceConfig, std::string> default_config(Direction direction) const = 0;
};
using DeviceHandle = std::shared_ptr<HostDevice>;

// A built stream; dropping it stops and closes the stream and destroys its callbacks.
class HostStream {
 public:
  virtual ~HostStream() = default;
  virtual std::expected<void, std::string> play() = 0;
  // Called from the owner's poll: a layer without error callbacks reports lost devices here,
  // through the stream's error callback.
  virtual void check() {}
};

// A failed build carries the layer's error text when it gave one.
template <typename T>
using BuildResult = std::expected<T, std::optional<std::string>>;

class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // The host part of device ids ("sdl", "fake").
  virtual std::string_view name() const = 0;
  virtual DeviceHandle default_device(Direction direction) = 0;
  // The devices of one direction, or of both when none is given.
  virtual std::expected<std::vector<DeviceHandle>, std::string> devices(std::optional<Direction> direction) = 0;
  virtual BuildResult<std::unique_ptr<HostStream>> build_output(const HostDevice& device, const StreamRequest& request,
                                                                OutputDataFn data, ErrorFn error) = 0;
  virtual BuildResult<std::unique_ptr<HostStream>> build_input(const HostDevice& device, const StreamRequest& request,
                                                               InputDataFn data, ErrorFn error) = 0;
};

// The process's real audio layer (SDL2 audio); a leaked singleton.
AudioHost& default_host();

}  // namespace tarlumen::audio::device
