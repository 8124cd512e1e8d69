// Song clock interpolation, the capture-to-device clock fit and the transport timeline.
#include "tarlumen/audio/clock.hpp"

#include <algorithm>
#include <cmath>

#include "tarlumen/core/log.hpp"

namespace tarlumen::audio {

// Song time is the last published frame plus the time since this clock saw it change, less the
// output latency. The result never falls until the frame counter itself goes back, so callers must
// keep passing the same shared state.
double SongClock::now(const EngineShared& shared, std::uint32_t output_rate, Instant now) {
  const std::uint64_t frame = shared.song_frame.load(std::memory_order_relaxed);
  const double rate = output_rate == 0 ? 1.0 : static_cast<double>(output_rate);
  if (!last_change) {
    last_frame = frame;
    last_change = now;
  } else if (frame < last_frame) {
    last.reset();  // a new or rewound source: the floor starts again
    last_frame = frame;
    last_change = now;
    // With no step measured yet, nothing is interpolated until the frame next advances.
    max_step = 0;
  } else if (frame > last_frame) {
    const double step = static_cast<double>(frame - last_frame) / rate;
    // The largest jump seen limits interpolation: 480 frames at 48000 Hz allow 0.01 s past the
    // frame, so a stalled callback cannot let the time run on.
    if (!std::isnan(step)) max_step = std::min(std::max(max_step, step), max_interpolation_s);
    last_frame = frame;
    last_change = now;
  }
  const double elapsed = std::max(0.0, std::chrono::duration<double>(now - *last_change).count());
  const double interp = shared.playing.load(std::memory_order_relaxed) ? std::min(elapsed, max_step) : 0.0;
  const double latency_s = static_cast<double>(shared.output_latency_ns.load(std::memory_order_relaxed)) / 1e9;
  double t = static_cast<double>(frame) / rate + interp - latency_s;
  if (last) t = std::max(t, *last);
  last = t;
  return t;
}

TransportTimeline::TransportTimeline(std::uint32_t output_rate)
    : rate_(std::max(1.0, static_cast<double>(output_rate))) {}

// Every event closes the open segment, but only Started and Resumed open a new one. Pauses
// therefore remain as gaps between segments.
void TransportTimeline::apply(const TransportEvent& event) {
  const double d = static_cast<double>(event.device_frame) / rate_;
  if (!segments_.empty() && !segments_.back().end) {
    TimelineSegment& open = segments_.back();
    open.end = std::isnan(open.start_device_s) ? d : std::max(d, open.start_device_s);
  }
  const bool opens = event.kind == TransportEventKind::Started || event.kind == TransportEventKind::Resumed;
  if (!opens && segments_.empty()) return;
  if (opens) {
    if (segments_.size() == max_segments) segments_.pop_front();
    segments_.push_back(TimelineSegment{std::nullopt, d, static_cast<double>(event.song_frame) / rate_});
  }
  // Segments are in event order, so pruning can stop at the first one that is still open or ended
  // recently.
  while (!segments_.empty() && segments_.front().end && *segments_.front().end < d - keep_s) {
    segments_.pop_front();
  }
}

// The first finite pair becomes the anchor, and later pairs are stored relative to it, which keeps
// the sums small. A pair whose capture time goes backwards fails the spacing test too.
bool ClockSync::admit(double capture_s, double device_s) {
  if (!std::isfinite(capture_s) || !std::isfinite(device_s)) return false;
  if (!anchor_) {
    anchor_ = ClockPair{capture_s, device_s};
    last_capture_s_ = capture_s;
    push_pair(0, 0);
    return true;
  }
  if (capture_s - last_capture_s_ < min_pair_spacing_s) return false;
  push_pair(capture_s - anchor_->capture_s, device_s - anchor_->device_s);
  last_capture_s_ = capture_s;
  return true;
}

// Running sums make each fit independent of the window size, so whatever leaves window_ must also
// leave sums_.
void ClockSync::push_pair(double x, double y) {
  if (window_.size() == window_size) {
    const FitPoint old = window_.front();
    window_.pop_front();
    sums_.x -= old.x;
    sums_.y -= old.y;
    sums_.xx -= old.x * old.x;
    sums_.xy -= old.x * old.y;
    ++removals_;
  }
  window_.push_back(FitPoint{x, y});
  sums_.x += x;
  sums_.y += y;
  sums_.xx += x * x;
  sums_.xy += x * y;
  if (removals_ >= window_size) {
    // Recompute so that rounding errors of the subtractions do not build up.
    sums_ = Sums{};
    for (const FitPoint& p : window_) {
      sums_.x += p.x;
      sums_.y += p.y;
      sums_.xx += p.x * p.x;
      sums_.xy += p.x * p.y;
    }
    removals_ = 0;
  }
}

double ClockSync::slope() const {
  const std::size_t count = window_.size();
  if (count < min_fit_pairs) return 1.0;
  const double n = static_cast<double>(count);
  // Least-squares slope of device time over capture time. Points (0, 0), (1, 1.001) and (2, 2.002)
  // give (5.005 - 3.003) / (5 - 3) = 1.001.
  const double s = (sums_.xy - sums_.x * sums_.y / n) / (sums_.xx - sums_.x * sums_.x / n);
  // Equal x values divide by zero, and a bad pair can tilt the line; both fall back to clocks
  // running at the same speed.
  if (!std::isfinite(s) || std::abs(s - 1.0) > max_slope_error) return 1.0;
  return s;
}

std::optional<double> ClockSync::song_time_at(double capture_s) const {
  if (!anchor_ || window_.empty()) return std::nullopt;
  const double n = static_cast<double>(window_.size());
  const double mean_x = sums_.x / n;
  const double mean_y = sums_.y / n;
  // The fitted line passes through the mean point, and adding the anchor turns the offset back
  // into device time.
  const double d = anchor_->device_s + mean_y + (capture_s - anchor_->capture_s - mean_x) * slope();
  const auto& segs = timeline_.segments();
  for (auto it = segs.rbegin(); it != segs.rend(); ++it) {
    // The end is exclusive, so a boundary belongs to the later segment. With a segment starting at
    // device 10 and song 3, d = 12.5 gives 5.5.
    if (it->start_device_s <= d && (!it->end || d < *it->end)) return d - it->start_device_s + it->start_song_s;
  }
  // The time falls in a pause, before playback or in a segment already dropped.
  return std::nullopt;
}

std::optional<double> ClockSync::drift_ppm() const {
  if (window_.size() < min_fit_pairs) return std::nullopt;
  // A slope of 1.0001 is 100 ppm; a rejected slope reads as 0 here, not as missing.
  return (slope() - 1.0) * 1'000'000.0;
}

void report_drift(const ClockSync& sync) {
  const auto ppm = sync.drift_ppm();
  if (!ppm) return;
  constexpr const char* target = "tarlumen_app::audio::service";
  // 500 ppm is 0.5 ms per second, or 30 ms per minute.
  if (std::abs(*ppm) > 500.0) {
    log::warn(target, "clock drift is large", {{"ppm", *ppm}});
  } else {
    log::debug(target, "clock drift", {{"ppm", *ppm}});
  }
}

}  // namespace tarlumen::audio
