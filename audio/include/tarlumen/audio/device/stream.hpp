// Device selection and streams: picks the device the settings name (or the default), opens an
// output or input stream on its default configuration with a requested fixed buffer and the
// device default as fallback, and supplies the data callbacks with their sample conversions.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarlumen/audio/device/host.hpp"
#include "tarlumen/audio/error.hpp"
#include "tarlumen/audio/rt/capture.hpp"
#include "tarlumen/audio/rt/render.hpp"
#include "tarlumen/audio/shared.hpp"

namespace tarlumen::audio::stream {

using device::DeviceConfig;
using device::DeviceHandle;
using device::DeviceInfo;
using device::Direction;

struct SelectedDevice {
  DeviceHandle device;
  DeviceInfo info;
  DeviceConfig config;
  Direction direction = Direction::Output;
};

// An unbounded many-writer channel of runtime stream reports, drained by the engine's poll.
// Reports are rare (device loss), so a short mutex section is acceptable off the data path.
class StreamErrorChannel {
 public:
  void send(device::StreamErrorReport report);
  std::vector<device::StreamErrorReport> drain();

 private:
  std::mutex mutex_;
  std::deque<device::StreamErrorReport> queue_;
};

std::expected<SelectedDevice, AudioError> select_device(device::AudioHost& host, const std::optional<std::string>& saved_id,
                                                        Direction direction);

using StreamState = std::variant<RenderState, CaptureState>;

struct StreamParts {
  std::shared_ptr<EngineShared> shared;  // output latency; may be null for input
  std::shared_ptr<StreamErrorChannel> errors;
};

// Builds, hands the state over, starts. The state's variant must match the direction.
std::expected<std::unique_ptr<device::HostStream>, AudioError> open_stream(device::AudioHost& host,
                                                                         const SelectedDevice& device,
                                                                         std::optional<std::uint32_t> buffer_frames,
                                                                         StreamState state, StreamParts parts);

// The attempts of the buffer plan: Fixed(n clamped into a known range) then Default, or Default.
std::vector<device::BufferSize> buffer_plan(const DeviceConfig& config, std::optional<std::uint32_t> requested);

inline constexpr std::size_t callback_scratch_frames = 8192;

// Sample conversions of the callbacks, one value at a time.
std::int32_t float_to_i32(float x);
std::int16_t float_to_i16(float x);
std::uint16_t float_to_u16(float x);
inline float i32_to_float(std::int32_t v) { return static_cast<float>(v) * 0x1p-31f; }
inline float i16_to_float(std::int16_t v) { return static_cast<float>(v) * 0x1p-15f; }
inline float u16_to_float(std::uint16_t v) { return (static_cast<float>(v) - 32768.0f) * 0x1p-15f; }

// The data callbacks for an accepted format (i16, i32, u16, f32); for tests and the hosts.
device::OutputDataFn output_callback(device::SampleFormat format, std::uint16_t channels, Consumer<RenderState> handoff,
                                     std::shared_ptr<EngineShared> shared);
device::InputDataFn input_callback(device::SampleFormat format, std::uint16_t channels, Consumer<CaptureState> handoff);
device::ErrorFn error_callback(std::shared_ptr<StreamErrorChannel> errors);

}  // namespace tarlumen::audio::stream
