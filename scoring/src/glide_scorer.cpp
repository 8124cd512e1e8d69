// Glide scoring for the siren: the target pitch interpolated along the segment, each scored
// segment graded as it is finished, the score the duration-weighted hit ratio.
#include "tarlumen/scoring/glide_scorer.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "tarlumen/core/numeric.hpp"
#include "tarlumen/scoring/note_scorer.hpp"

namespace tarlumen::scoring {

// Scores a sung glide against a pitch interpolated along each segment. The constructor keeps the
// usable segments, sorts them by start and builds the parallel list of starts that `judge`
// searches. `judge` first finishes segments the judged time has passed, then grades the frame into
// the tally of the latest-started one; `finish_segment` folds that tally into the sums read by
// `live` and `result`. Song times must not decrease, since `next_to_close_` never moves back and a
// closed segment takes no more frames.
GlideScorer::GlideScorer(std::span<const core::GlideSegment> glides, const ScoringSettings& raw_settings) {
  const ScoringSettings settings = raw_settings.with_fallbacks();
  tolerance_cents_ = tolerance(settings.difficulty).glides;
  latency_s_ = settings.latency_s;

  targets_.reserve(glides.size());
  for (std::size_t i = 0; i < glides.size(); ++i) {
    const core::GlideSegment& g = glides[i];
    // The duration must be above 0 because `judge` divides by it to find the position along the
    // segment.
    if (!std::isfinite(g.start_s) || !std::isfinite(g.duration_s) || !(g.duration_s > 0.0) ||
        !std::isfinite(g.from_midi) || !std::isfinite(g.to_midi)) {
      continue;
    }
    GlideTarget t;
    // The index in the caller's list is kept because skipping and sorting change positions, and
    // events report this one.
    t.list_index = sat_int<std::uint32_t>(i);
    t.start_s = g.start_s;
    t.duration_s = g.duration_s;
    t.from_midi = g.from_midi;
    t.to_midi = g.to_midi;
    t.scored = g.duration_s - kGlideAttackS >= settings.frame_s;
    targets_.push_back(t);
  }
  // Starts are finite here, so < is a total order.
  std::stable_sort(targets_.begin(), targets_.end(),
                   [](const GlideTarget& a, const GlideTarget& b) { return a.start_s < b.start_s; });
  starts_.reserve(targets_.size());
  std::size_t scored = 0;
  // Filled only after the sort, so that an index into `starts_` names the same segment in
  // `targets_`.
  for (const GlideTarget& t : targets_) {
    starts_.push_back(t.start_s);
    if (t.scored) {
      total_duration_ += t.duration_s;
      ++scored;
    }
  }
  finished_.reserve(scored, scored);
}

Judgement GlideScorer::judge(double song_time_s, std::optional<float> sung_midi) {
  Judgement j;
  const double x = song_time_s - latency_s_;
  j.time_s = x;
  if (!std::isfinite(x)) return j;

  while (next_to_close_ < targets_.size() &&
         x >= targets_[next_to_close_].start_s + targets_[next_to_close_].duration_s + kCloseAfterS) {
    finish_segment(next_to_close_);
    ++next_to_close_;
  }

  // The element before the first later start is the latest segment begun by x: with starts 1.0 and
  // 2.0, x = 2.0 selects the second. Among equal starts the last one wins.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), x);
  if (after == starts_.begin()) return j;
  GlideTarget& t = targets_[static_cast<std::size_t>(after - starts_.begin()) - 1];
  if (x >= t.start_s + t.duration_s) return j;

  // A glide from 60 to 72 over 4 s has fraction 0.25 after 1 s, so its target is 63.
  const auto fraction = static_cast<float>((x - t.start_s) / t.duration_s);
  const float target = t.from_midi + (t.to_midi - t.from_midi) * fraction;
  j.has_target = true;
  j.target_midi = target;
  j.grade = PitchGrade::Pending;
  if (t.closed || x < t.start_s + kGlideAttackS || !t.scored) return j;

  grade_frame(j, t.frames, tolerance_cents_, false, sung_midi, target);
  return j;
}

void GlideScorer::finish_segment(std::size_t index) {
  assert(index < targets_.size());
  GlideTarget& t = targets_[index];
  t.closed = true;
  if (!t.scored) return;
  // A scored segment that got no frames has ratio 0 and is graded Miss.
  const double r = t.frames.hit_ratio();
  sum_duration_ratio_ += t.duration_s * r;
  sum_duration_ += t.duration_s;
  const PhraseGrade grade = phrase_grade(r);
  finished_.add_grade(grade, static_cast<float>(r));
  finished_.events.push_back(ScoringEvent::phrase_finished(grade, static_cast<float>(r), t.list_index));
  finished_.totals.add(t.frames, t.start_s + t.duration_s / 2.0, finished_.deviations);
}

SessionResult GlideScorer::result() {
  if (result_) return *result_;
  while (next_to_close_ < targets_.size()) {
    finish_segment(next_to_close_);
    ++next_to_close_;
  }
  SessionResult r;
  const double ratio = total_duration_ > 0.0 ? sum_duration_ratio_ / total_duration_ : 0.0;
  r.score = clamp_score(10000.0 * ratio);
  r.accuracy = static_cast<float>(ratio);
  r.note_part = static_cast<double>(r.score);
  r.phrase_part = 0.0;
  finished_.write(r);
  result_ = r;
  return r;
}

LiveScore GlideScorer::live() const {
  LiveScore live;
  // The score divides by the whole track's duration, the accuracy by the finished part. With two 4
  // s segments and the first finished at 0.5, the score is 2500 and the accuracy 0.5.
  live.score = total_duration_ > 0.0 ? clamp_score(10000.0 * sum_duration_ratio_ / total_duration_) : 0;
  live.accuracy = sum_duration_ > 0.0 ? sum_duration_ratio_ / sum_duration_ : 0.0;
  return live;
}

std::vector<ScoringEvent> GlideScorer::take_events() { return finished_.take_events(); }
void GlideScorer::take_events(std::vector<ScoringEvent>& into) { finished_.take_events(into); }

}  // namespace tarlumen::scoring
