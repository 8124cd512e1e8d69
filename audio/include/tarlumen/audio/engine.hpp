// AudioEngine: the single owner of everything that plays or captures sound - the output
// stream with its render state, the optional input stream with its capture state, the rings
// to and from the interface thread, the shared counters and gains, the click clips and the
// transport. It is started and polled on the interface thread; the poll turns what the
// real-time side and the feeder reported into events and log lines.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tarlumen/audio/device/host.hpp"
#include "tarlumen/audio/device/stream.hpp"
#include "tarlumen/audio/error.hpp"
#include "tarlumen/audio/rt/capture.hpp"
#include "tarlumen/audio/rt/render.hpp"
#include "tarlumen/audio/shared.hpp"
#include "tarlumen/audio/transport.hpp"

namespace tarlumen::audio {

struct EngineConfig {
  std::optional<std::string> output_device;  // none: the system default
  std::optional<std::string> input_device;
  bool with_input = true;
  std::optional<std::uint32_t> buffer_frames;  // none: the device default
  device::AudioHost* host = nullptr;           // none: the real audio layer
};

struct EngineEvent {
  struct Transport {
    TransportEvent event;
  };
  struct SourceReady {};
  struct SourceError {
    std::string text;
  };
  struct StreamError {
    std::string text;
  };
  struct Underruns {
    std::uint64_t total = 0;
  };
  struct InputOverruns {
    std::uint64_t total_frames = 0;
  };
  using Value = std::variant<Transport, SourceReady, SourceError, StreamError, Underruns, InputOverruns>;
  Value value;

  // Diagnostic form, e.g. `StreamError("input: no default input device")`.
  std::string debug_string() const;
};

class AudioEngine {
 public:
  static std::expected<AudioEngine, AudioError> start(const EngineConfig& config);

  AudioEngine(AudioEngine&&) noexcept = default;
  AudioEngine& operator=(AudioEngine&&) = delete;
  ~AudioEngine();

  // Oldest first; frees sources the render callback let go.
  std::vector<EngineEvent> poll_events();
  void set_bus_gain(Bus bus, float gain);
  void set_monitor(bool on);
  std::expected<void, AudioError> load_clip(AudioClip clip, double start_s, Bus bus);
  std::expected<void, AudioError> load_file(const std::filesystem::path& path, double start_s, Bus bus);

  Transport transport;
  device::DeviceInfo output;
  std::optional<device::DeviceInfo> input;
  std::uint32_t output_rate = 0;
  std::optional<std::uint32_t> input_rate;
  bool monitor_available = false;
  std::shared_ptr<EngineShared> shared;
  std::shared_ptr<BusGains> bus_gains;
  std::shared_ptr<CaptureStats> capture_stats;  // null without input
  std::optional<CaptureReader> capture;          // taken by the analysis thread's owner
  std::optional<MusicReference> music_reference;

 private:
  struct Private;
  explicit AudioEngine(Transport t) : transport(std::move(t)) {}

  std::unique_ptr<device::HostStream> output_stream_;
  std::unique_ptr<device::HostStream> input_stream_;
  Consumer<TransportEvent> events_;
  Consumer<RtSourcePtr> retired_;
  std::shared_ptr<stream::StreamErrorChannel> stream_errors_;
  std::vector<EngineEvent> pending_;
  std::uint64_t glitches_ = 0;
  std::uint64_t last_underruns_ = 0;
  std::uint64_t last_overruns_ = 0;
  std::uint64_t last_dropped_events_ = 0;
  std::optional<std::uint32_t> configured_buffer_;
  struct LiveFlag {
    bool on = true;
    LiveFlag() = default;
    LiveFlag(LiveFlag&& o) noexcept : on(std::exchange(o.on, false)) {}
  };
  LiveFlag live_;  // off once moved from
};

}  // namespace tarlumen::audio
