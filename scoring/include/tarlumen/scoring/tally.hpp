// What scored targets collect and leave behind, alike for notes and glides: the frame counts and
// cent sums of one target, the totals over finished ones, their grades, points and events.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tarlumen/scoring/pitch.hpp"
#include "tarlumen/scoring/result.hpp"

namespace tarlumen::scoring {

// Counts of one target's judged frames (saturating) and sums over its voiced judged frames.
struct FrameTally {
  std::uint32_t judged_frames = 0;
  std::uint32_t hit_frames = 0;
  std::uint32_t voiced_frames = 0;
  double sum_cents = 0.0;
  double sum_abs_cents = 0.0;
  double sum_sq_cents = 0.0;

  // Every graded frame counts as judged, Silent included; Hit, Near and Off add their cents.
  void add(GradedPitch graded);
  // hit / judged, 0 when nothing was judged.
  double hit_ratio() const;
  friend bool operator==(const FrameTally&, const FrameTally&) = default;
};

// Sums over the voiced frames of every finished target.
struct DeviationTotals {
  std::uint32_t voiced_frames = 0;
  double sum_cents = 0.0;
  double sum_abs_cents = 0.0;
  double sum_sq_cents = 0.0;

  // Adds a finished target's frames; when it had voiced frames, appends its mean deviation at
  // `middle_s` to `points` and returns that mean.
  std::optional<double> add(const FrameTally& tally, double middle_s, std::vector<DeviationPoint>& points);
  // Σ|cents| / voiced and Σcents / voiced into the result; both absent without voiced frames.
  void write_metrics(SessionResult& result) const;
};

// Grades a judged frame into the judgement and counts it in the target's tally.
void grade_frame(Judgement& judgement, FrameTally& frames, float tolerance_cents, bool ignore_octave,
                 std::optional<float> sung, float target);

// Events between two takes are usually one or two; room for a burst is reserved up front.
inline constexpr std::size_t kEventRoom = 32;

// What finished targets leave behind, alike for notes and glides: the deviation totals and
// points, the grades with the best ratio, and the events not yet taken.
struct FinishedTargets {
  DeviationTotals totals;
  float best_phrase_accuracy = 0.0F;
  std::vector<PhraseGrade> grades;
  std::vector<DeviationPoint> deviations;
  std::vector<ScoringEvent> events;

  // Room for every grade and deviation point up front.
  void reserve(std::size_t graded, std::size_t scored);
  // Appends the grade; a NaN ratio leaves the best unchanged.
  void add_grade(PhraseGrade grade, float ratio);
  // Moves the events out, leaving the list empty.
  std::vector<ScoringEvent> take_events();
  // Replaces `into` with the events and empties the list; both keep their room, so a caller
  // that reuses its buffer allocates nothing once both have grown.
  void take_events(std::vector<ScoringEvent>& into);
  // Metrics, best phrase accuracy, grades and deviation points into the result.
  void write(SessionResult& result) const;
};

}  // namespace tarlumen::scoring
