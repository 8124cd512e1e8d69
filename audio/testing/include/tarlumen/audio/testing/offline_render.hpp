// Offline render harness for tests and benchmarks: owns the rings around one RenderState,
// drives RenderState::render with commands and fake sources as the output callback would,
// collects the transport events, and can write what was rendered to a WAV file for listening.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tarlumen/audio/rt/render.hpp"

namespace tarlumen::audio::testing {

// The feeder's end of a source: write samples, then mark the end.
struct FakeSource {
  Producer<float> writer;
  std::shared_ptr<std::atomic<bool>> eof;

  // Writes `frames` stereo frames of (left, right); returns the frames that fit.
  std::size_t push_frames(std::size_t frames, float left, float right);
  // Writes frames whose left sample is the frame number since the source start (a ramp that
  // makes positions visible in the output) and right = -left; values count from `first`.
  std::size_t push_numbered(std::size_t frames, float first, float scale);
  void finish() { eof->store(true, std::memory_order_release); }
};

struct OfflineOptions {
  std::size_t block = engine_render_block;
  std::uint32_t rate = 48000;
  std::size_t commands_capacity = 64;
  std::size_t events_capacity = 64;
  std::size_t retired_capacity = 16;
  std::size_t monitor_capacity = 0;          // 0: no monitor ring
  std::size_t music_reference_capacity = 0;  // 0: no music reference
  ClipList clips;                            // none: no clips
};

class OfflineRender {
 public:
  explicit OfflineRender(OfflineOptions options = {});

  // Queues a command for the next render; false when the command ring is full.
  bool send(RenderCommand command);
  // Makes a source ring of `capacity_samples` floats and sends SetSource for it.
  FakeSource load_source(std::size_t capacity_samples, std::uint64_t start_frame = 0, Bus bus = Bus::Music);

  // Renders `frames` frames of `channels` channels, as one device buffer.
  std::vector<float> render(std::size_t frames, std::size_t channels = 2);
  // Renders into a caller's buffer (no allocation here: for the allocation check).
  void render_into(std::span<float> out, std::size_t channels);

  // Transport events reported since the last call.
  std::vector<TransportEvent> take_events();
  // Pops and destroys retired sources (as the engine's poll does); returns how many.
  std::size_t free_retired();

  Producer<float>& monitor_input() { return *monitor_input_; }
  Consumer<StereoFrame>& music_reference() { return *music_reference_; }
  EngineShared& shared() { return *shared_; }
  BusGains& gains() { return *gains_; }
  RenderState& state() { return state_; }

  // Everything render() produced, interleaved with the channel count of the last call.
  const std::vector<float>& recorded() const { return recorded_; }
  std::size_t recorded_channels() const { return recorded_channels_; }
  std::uint32_t rate() const { return rate_; }

 private:
  std::uint32_t rate_;
  std::shared_ptr<EngineShared> shared_;
  std::shared_ptr<BusGains> gains_;
  Producer<RenderCommand> commands_;
  Consumer<TransportEvent> events_;
  Consumer<RtSourcePtr> retired_;
  std::optional<Producer<float>> monitor_input_;
  std::optional<Consumer<StereoFrame>> music_reference_;
  RenderState state_;
  std::vector<float> recorded_;
  std::size_t recorded_channels_ = 2;
};

// Writes 32-bit float samples as 16-bit PCM WAV; false on an I/O failure.
bool write_wav(const std::filesystem::path& path, std::span<const float> samples, std::size_t channels,
               std::uint32_t rate);

}  // namespace tarlumen::audio::testing
