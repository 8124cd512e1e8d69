// State the audio engine shares with its real-time callbacks and worker threads: the mix
// buses and their gains, the counters the callbacks publish, the in-memory clip, and the
// indices of the three click clips. Every field is one atomic with relaxed loads and stores;
// no reader relies on an order between two fields.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarlumen::audio {

// The mix bus of a source or clip.
enum class Bus : std::uint8_t { Music = 0, Voice = 1, Metronome = 2, Effects = 3 };

inline constexpr std::size_t bus_count = 4;
inline constexpr float max_bus_gain = 1.5f;

std::string_view bus_name(Bus bus);  // "Music", "Voice", "Metronome", "Effects"
float default_bus_gain(Bus bus);     // 1.0, 0.5, 1.0, 1.0
inline constexpr bool is_valid_bus(Bus bus) { return static_cast<std::uint8_t>(bus) < bus_count; }

// A gain as stored: not finite -> 0, else clamped to 0 .. 1.5.
float sanitize_gain(float gain);

// A 32-bit float stored atomically as its bit pattern.
class AtomicF32 {
 public:
  explicit AtomicF32(float v = 0.0f) : bits_(std::bit_cast<std::uint32_t>(v)) {}
  float load() const { return std::bit_cast<float>(bits_.load(std::memory_order_relaxed)); }
  void store(float v) { bits_.store(std::bit_cast<std::uint32_t>(v), std::memory_order_relaxed); }

 private:
  std::atomic<std::uint32_t> bits_;
};

// Written by the interface thread, read by the render and capture callbacks once per pass.
struct BusGains {
  AtomicF32 music{1.0f};
  AtomicF32 voice{0.5f};
  AtomicF32 metronome{1.0f};
  AtomicF32 effects{1.0f};
  std::atomic<bool> monitor{false};

  // Stores the sanitised gain and returns the value stored.
  float set(Bus bus, float gain);
  float get(Bus bus) const;  // 0 for a bus outside the four
  std::array<float, bus_count> all() const;
  void set_monitor(bool on) { monitor.store(on, std::memory_order_relaxed); }
  bool monitor_on() const { return monitor.load(std::memory_order_relaxed); }
};

// Written only by the render callback (output_latency_ns by the output callback).
struct EngineShared {
  std::atomic<std::uint64_t> song_frame{0};
  std::atomic<std::uint64_t> device_frame{0};
  std::atomic<std::uint64_t> underruns{0};
  std::atomic<std::uint64_t> dropped_events{0};
  std::atomic<std::uint64_t> output_latency_ns{0};
  std::atomic<bool> playing{false};
  std::atomic<bool> finished{false};
};

// Written only by the capture callback.
struct CaptureStats {
  std::atomic<std::uint64_t> captured{0};
  std::atomic<std::uint64_t> overrun_frames{0};
  AtomicF32 peak{0.0f};
};

// In-memory audio: interleaved samples.
struct AudioClip {
  std::vector<float> samples;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
};

// The three mono click clips the engine renders at the output rate at start, by index.
enum class ClickClip : std::size_t {
  Tone880 = 0,   // 880 Hz, 0.08 s
  Tone1320 = 1,  // 1320 Hz, 0.12 s
  Click = 2,     // the metronome click
};
inline constexpr std::size_t click_clip_count = 3;
inline constexpr std::size_t clip_index(ClickClip c) { return static_cast<std::size_t>(c); }

}  // namespace tarlumen::audio
