// The render side of the engine: the commands the interface thread queues for the output
// callback, the source it plays, the transport events it reports, and RenderState, which
// fills one output buffer per call without locking, allocating, freeing or logging.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarlumen/audio/rt/ring.hpp"
#include "tarlumen/audio/shared.hpp"

namespace tarlumen::audio {

// The render side of a loaded source; owned by the render state until it is retired.
struct RtSource {
  Consumer<float> samples;                  // interleaved stereo at the output rate
  std::uint64_t start_frame = 0;            // song frame of the first sample in the ring
  Bus bus = Bus::Music;
  std::shared_ptr<std::atomic<bool>> eof;   // set by the feeder after its last sample
};
using RtSourcePtr = std::unique_ptr<RtSource>;

// The item of the command ring.
struct RenderCommand {
  struct SetSource {
    RtSourcePtr source;
  };
  struct ClearSource {};
  struct Play {};
  struct Pause {};
  struct TriggerClip {
    std::size_t clip = 0;
    Bus bus = Bus::Effects;
  };
  struct ScheduleClip {
    std::size_t clip = 0;
    Bus bus = Bus::Effects;
    std::uint64_t song_frame = 0;
  };
  using Value = std::variant<SetSource, ClearSource, Play, Pause, TriggerClip, ScheduleClip>;

  Value value;

  RenderCommand() : value(ClearSource{}) {}
  template <typename C>
    requires std::is_constructible_v<Value, C&&>
  RenderCommand(C&& c) : value(std::forward<C>(c)) {}  // NOLINT: implicit on purpose

  // Diagnostic form, e.g. "ScheduleClip { clip: 2, bus: Effects, song_frame: 48000 }".
  std::string debug_string() const;
};

enum class TransportEventKind : std::uint8_t { Started = 0, Stopped = 1, Finished = 2, Stalled = 3, Resumed = 4 };
std::string_view transport_event_kind_name(TransportEventKind kind);

struct TransportEvent {
  TransportEventKind kind = TransportEventKind::Stopped;
  std::uint64_t device_frame = 0;  // output frame at which it happened
  std::uint64_t song_frame = 0;    // song frame at that moment

  std::string debug_string() const;
  friend bool operator==(const TransportEvent&, const TransportEvent&) = default;
};

// One frame of the music reference.
struct StereoFrame {
  float l = 0.0f;
  float r = 0.0f;
};

// The click clips by index: immutable mono buffers shared between the engine and the callback.
using ClipList = std::shared_ptr<const std::vector<std::vector<float>>>;

// What RenderState::new takes besides the block size.
struct RenderParts {
  ClipList clips;
  Consumer<RenderCommand> commands;
  Producer<RtSourcePtr> retired;  // capacity 16
  Producer<TransportEvent> events;  // capacity 64
  std::shared_ptr<EngineShared> shared;
  std::shared_ptr<BusGains> gains;
  std::optional<Consumer<float>> monitor;
  std::optional<Producer<StereoFrame>> music_reference;
};

inline constexpr std::size_t render_schedule_slots = 8;
inline constexpr std::size_t render_voices = 4;
inline constexpr std::uint8_t free_bus_marker = 255;
inline constexpr std::size_t max_render_block = 1'048'576;
inline constexpr std::size_t engine_render_block = 8192;

class RenderState {
 public:
  struct ScheduleSlot {
    std::size_t clip = 0;
    std::uint64_t song_frame = 0;
    std::uint8_t bus = free_bus_marker;  // 255 marks a free slot
  };
  struct Voice {
    std::size_t clip = 0;
    std::uint64_t position = 0;  // frames played
    std::uint64_t delay = 0;     // frames still to wait
    std::uint8_t bus = free_bus_marker;  // 255 marks a free voice
  };

  // block is clamped to 1 .. 1 048 576 frames (the engine passes 8192). All scratch memory is
  // allocated here; render() never allocates.
  RenderState(RenderParts parts, std::size_t block);
  RenderState(RenderState&&) noexcept = default;
  RenderState& operator=(RenderState&&) noexcept = default;

  // Fills the whole interleaved output buffer of `channels` channels.
  void render(std::span<float> out, std::size_t channels);

  // Read-only views for diagnostics and tests.
  std::uint64_t song_frame() const { return song_frame_; }
  std::uint64_t device_frame() const { return device_frame_; }
  bool playing() const { return playing_; }
  bool finished() const { return finished_; }
  bool stalled() const { return stalled_; }
  bool has_source() const { return source_ != nullptr; }
  bool has_parked() const { return parked_ != nullptr; }
  std::size_t block() const { return block_; }
  const std::array<float, bus_count>& applied_gains() const { return applied_gains_; }
  const std::array<Voice, render_voices>& voices() const { return voices_; }
  const std::array<ScheduleSlot, render_schedule_slots>& schedule() const { return schedule_; }

 private:
  void render_pass(float* out, std::size_t samples, std::size_t channels);
  void apply_commands(std::uint64_t d0);
  void apply(RenderCommand& command, std::uint64_t d0);
  void retire_source();
  void start_voice(std::size_t clip, std::uint8_t bus, std::uint64_t delay);
  void push_event(TransportEventKind kind, std::uint64_t device_frame, std::uint64_t song_frame);
  void free_schedule();
  std::size_t clip_count() const { return clips_ ? clips_->size() : 0; }
  // Gain of bus b at frame k of the current pass.
  float gain_at(std::size_t b, std::size_t k) const {
    return pass_start_gain_[b] + static_cast<float>(k + 1) * pass_inc_[b];
  }

  ClipList clips_;
  Consumer<RenderCommand> commands_;
  Producer<RtSourcePtr> retired_;
  Producer<TransportEvent> events_;
  std::shared_ptr<EngineShared> shared_;
  std::shared_ptr<BusGains> gains_;
  std::optional<Consumer<float>> monitor_;
  std::vector<float> mix_;      // 2 x block, stereo mix
  std::vector<float> scratch_;  // 2 x block, source and monitor reads
  std::array<ScheduleSlot, render_schedule_slots> schedule_{};
  std::array<Voice, render_voices> voices_{};
  std::optional<Producer<StereoFrame>> music_reference_;
  RtSourcePtr source_;
  RtSourcePtr parked_;
  std::uint64_t song_frame_ = 0;
  std::uint64_t device_frame_ = 0;
  std::array<float, bus_count> applied_gains_{};
  std::array<float, bus_count> pass_start_gain_{};
  std::array<float, bus_count> pass_inc_{};
  std::size_t block_ = 1;
  bool playing_ = false;
  bool finished_ = false;
  bool stalled_ = false;
};

// The analysis thread's reader of the music reference ring.
struct MusicReference {
  std::optional<Consumer<StereoFrame>> ring;  // none without input
  std::uint32_t output_rate = 0;

  // Hands every queued frame to `callback(std::span<const StereoFrame>, std::uint32_t rate)`:
  // twice, with the first run and then the second (possibly empty), then takes them.
  template <typename F>
  void drain(F&& callback) {
    if (!ring) return;
    const std::size_t n = ring->queued();
    if (n == ring->capacity()) log_full(n);
    if (n == 0) return;
    const auto runs = *ring->read_chunk(n);
    callback(runs.first, output_rate);
    callback(runs.second, output_rate);
    ring->commit_read(n);
  }

 private:
  static void log_full(std::size_t available);
};

}  // namespace tarlumen::audio
