// Song time for the interface. SongClock: the song second being heard now, from the render
// callback's song frame, interpolated between callback blocks and corrected by the output
// latency. ClockSync: the song second that was playing when the microphone captured a sample,
// through a drift-corrected fit of capture time to device time and the timeline of playing
// intervals. Interface thread only; pure arithmetic (report_drift is the one log line).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "tarlumen/audio/rt/render.hpp"
#include "tarlumen/audio/shared.hpp"

namespace tarlumen::audio {

// Invariant: within one source the returned time never decreases; a song frame that drops
// (a new or rewound source) resets the floor once.
struct SongClock {
  using Instant = std::chrono::steady_clock::time_point;

  std::optional<double> last;         // the last value returned
  std::uint64_t last_frame = 0;       // song frame seen at the last change
  std::optional<Instant> last_change; // when the song frame was last seen to change
  double max_step = 0;                // largest jump seen between two calls, at most 0.05 s

  static constexpr double max_interpolation_s = 0.05;

  double now(const EngineShared& shared, std::uint32_t output_rate, Instant now);
  void reset() { *this = SongClock{}; }
};

// One playing interval; `end` is none while it is open.
struct TimelineSegment {
  std::optional<double> end;  // device seconds
  double start_device_s = 0;
  double start_song_s = 0;
  friend bool operator==(const TimelineSegment&, const TimelineSegment&) = default;
};

// The recent intervals in which the song played, oldest first (at most 64; closed ones that
// ended more than 30 s before the latest event are forgotten).
class TransportTimeline {
 public:
  static constexpr std::size_t max_segments = 64;
  static constexpr double keep_s = 30.0;

  explicit TransportTimeline(std::uint32_t output_rate = 48000);
  void apply(const TransportEvent& event);
  const std::deque<TimelineSegment>& segments() const { return segments_; }
  double rate() const { return rate_; }

 private:
  std::deque<TimelineSegment> segments_;
  double rate_;
};

struct ClockPair {
  double capture_s = 0;
  double device_s = 0;
};

// An accepted pair relative to the anchor: x = capture seconds, y = device seconds.
struct FitPoint {
  double x = 0;
  double y = 0;
};

class ClockSync {
 public:
  static constexpr std::size_t window_size = 600;
  static constexpr std::size_t min_fit_pairs = 50;
  static constexpr double max_slope_error = 0.002;  // 2000 ppm
  static constexpr double min_pair_spacing_s = 0.1;

  explicit ClockSync(std::uint32_t output_rate = 48000) : timeline_(output_rate) {}

  // The owner's admission rule: finite pairs only; the first becomes the anchor and (0, 0),
  // later ones are pushed relative to it when at least 0.1 s of capture time after the last
  // accepted one. Returns whether the pair was used.
  bool admit(double capture_s, double device_s);
  // Appends one relative pair to the window (the oldest leaves when it holds 600).
  void push_pair(double x, double y);
  // Fitted slope of device on capture time; 1 with fewer than 50 pairs, when not finite, or
  // when more than 2000 ppm from 1.
  double slope() const;
  // The song second playing when `capture_s` was captured; none before the anchor, outside
  // every kept playing interval, or in a pause or stall.
  std::optional<double> song_time_at(double capture_s) const;
  // Drift in ppm over a window of at least 50 pairs; none before.
  std::optional<double> drift_ppm() const;

  TransportTimeline& timeline() { return timeline_; }
  const TransportTimeline& timeline() const { return timeline_; }
  const std::optional<ClockPair>& anchor() const { return anchor_; }
  const std::deque<FitPoint>& window() const { return window_; }
  struct Sums {
    double x = 0, y = 0, xx = 0, xy = 0;
  };
  const Sums& sums() const { return sums_; }
  std::uint64_t removals() const { return removals_; }

 private:
  std::optional<ClockPair> anchor_;
  double last_capture_s_ = 0;
  std::deque<FitPoint> window_;
  Sums sums_;
  std::uint64_t removals_ = 0;
  TransportTimeline timeline_;
};

// The periodic drift line of the audio service: WARN "clock drift is large" beyond 500 ppm,
// else DEBUG "clock drift"; nothing with fewer than 50 pairs.
void report_drift(const ClockSync& sync);

}  // namespace tarlumen::audio
