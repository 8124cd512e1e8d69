// Frame counting for one target and the deviation totals over finished targets.
#include "tarlumen/scoring/tally.hpp"

#include <algorithm>
#include <cmath>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen::scoring {

// Gathers frame verdicts into per-target tallies and folds finished tallies into attempt-wide
// totals. `grade_frame` feeds a tally while its target is open; once it is finished, the scorer
// adds it to DeviationTotals and records its grades and events in FinishedTargets. Silent frames
// lower the hit ratio but never enter the cent sums.
void FrameTally::add(GradedPitch graded) {
  judged_frames = sat_add(judged_frames, 1U);
  if (graded.grade == PitchGrade::Hit) hit_frames = sat_add(hit_frames, 1U);
  if (graded.grade == PitchGrade::Hit || graded.grade == PitchGrade::Near || graded.grade == PitchGrade::Off) {
    const auto c = static_cast<double>(graded.cents);
    sum_cents += c;
    sum_abs_cents += c < 0.0 ? -c : c;
    sum_sq_cents += c * c;
    voiced_frames = sat_add(voiced_frames, 1U);
  }
}

double FrameTally::hit_ratio() const {
  return judged_frames == 0 ? 0.0 : static_cast<double>(hit_frames) / static_cast<double>(judged_frames);
}

// Call once per finished target, since a second call would count its frames twice.
std::optional<double> DeviationTotals::add(const FrameTally& tally, double middle_s,
                                           std::vector<DeviationPoint>& points) {
  voiced_frames = sat_add(voiced_frames, tally.voiced_frames);
  sum_cents += tally.sum_cents;
  sum_abs_cents += tally.sum_abs_cents;
  sum_sq_cents += tally.sum_sq_cents;
  if (tally.voiced_frames == 0) return std::nullopt;
  const double mean = tally.sum_cents / static_cast<double>(tally.voiced_frames);
  points.push_back({middle_s, static_cast<float>(mean)});
  return mean;
}

void DeviationTotals::write_metrics(SessionResult& result) const {
  if (voiced_frames == 0) return;
  const auto voiced = static_cast<double>(voiced_frames);
  // Averages run over frames, not targets: 10 frames at +20 cents and 30 at -20 give a mean error
  // of 20 and a bias of -10.
  result.mean_abs_error_cents = static_cast<float>(sum_abs_cents / voiced);
  result.bias_cents = static_cast<float>(sum_cents / voiced);
}

void grade_frame(Judgement& judgement, FrameTally& frames, float tolerance_cents, bool ignore_octave,
                 std::optional<float> sung, float target) {
  const GradedPitch graded = judge_pitch(tolerance_cents, ignore_octave, sung, target);
  frames.add(graded);
  judgement.grade = graded.grade;
  judgement.cents = graded.cents;
}

void FinishedTargets::reserve(std::size_t graded, std::size_t scored) {
  grades.reserve(graded);
  deviations.reserve(scored);
  events.reserve(kEventRoom);
}

void FinishedTargets::add_grade(PhraseGrade grade, float ratio) {
  grades.push_back(grade);
  if (!std::isnan(ratio)) best_phrase_accuracy = std::max(best_phrase_accuracy, ratio);
}

std::vector<ScoringEvent> FinishedTargets::take_events() {
  std::vector<ScoringEvent> out;
  // The swap hands over the buffer itself, so the reserved room leaves with it.
  out.swap(events);
  return out;
}

void FinishedTargets::take_events(std::vector<ScoringEvent>& into) {
  // Copies rather than swaps, so `events` keeps its room when cleared.
  into.assign(events.begin(), events.end());
  events.clear();
}

void FinishedTargets::write(SessionResult& result) const {
  totals.write_metrics(result);
  result.best_phrase_accuracy = best_phrase_accuracy;
  result.phrases = grades;
  result.deviations = deviations;
}

}  // namespace tarlumen::scoring
