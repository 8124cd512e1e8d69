// Settings fallbacks, the tolerance table and the per-frame pitch verdict.
#include "tarlumen/scoring/pitch.hpp"

#include <cmath>

namespace tarlumen::scoring {

// Prepares what judging needs and gives the verdict on one frame. The scorers' constructors take
// their settings through `with_fallbacks`, whose positive frame length lets NoteScorer divide by
// it, and pick a tolerance from the table. That tolerance then reaches `judge_pitch` with every
// judged frame.
ScoringSettings ScoringSettings::with_fallbacks() const {
  ScoringSettings s = *this;
  if (!std::isfinite(s.latency_s)) s.latency_s = 0.0;
  if (!std::isfinite(s.frame_s) || !(s.frame_s > 0.0)) s.frame_s = 0.01;
  return s;
}

Tolerance tolerance(core::Difficulty difficulty) {
  switch (difficulty) {
    case core::Difficulty::Easy: return {100.0F, 200.0F};
    case core::Difficulty::Medium: return {50.0F, 100.0F};
    case core::Difficulty::Hard: return {25.0F, 50.0F};
  }
  return {50.0F, 100.0F};
}

std::string_view pitch_grade_code(PitchGrade grade) {
  switch (grade) {
    case PitchGrade::Silent: return "silent";
    case PitchGrade::Off: return "off";
    case PitchGrade::NoTarget: return "no_target";
    case PitchGrade::Pending: return "pending";
    case PitchGrade::Hit: return "hit";
    case PitchGrade::Near: return "near";
  }
  return "silent";
}

GradedPitch judge_pitch(float tolerance_cents, bool ignore_octave, std::optional<float> sung, float target) {
  if (!sung) return {PitchGrade::Silent, 0.0F};
  float d = *sung - target;
  if (ignore_octave) {
    // Nearest octave of the target: d lands in [-6, 6), a tritone above reads as below.
    float e = std::fmod(d + 6.0F, 12.0F);
    // fmod keeps the sign of its dividend, so a negative remainder is lifted by an octave. Sung 47
    // against 60 gives -13, then -7, then 5, and ends at -1 semitone.
    if (e < 0.0F) e += 12.0F;
    d = e - 6.0F;
  }
  const float cents = 100.0F * d;
  // A non-finite pitch counts as Silent, which keeps it out of the cent sums.
  if (!std::isfinite(cents)) return {PitchGrade::Silent, 0.0F};
  const float magnitude = std::fabs(cents);
  // Both limits are inclusive: at tolerance 50, exactly 50 cents is a Hit and exactly 100 is Near.
  if (magnitude <= tolerance_cents) return {PitchGrade::Hit, cents};
  if (magnitude <= 2.0F * tolerance_cents) return {PitchGrade::Near, cents};
  return {PitchGrade::Off, cents};
}

std::optional<float> midi_from_hz(float hz) {
  const float midi = 12.0F * std::log2(hz / 440.0F) + 69.0F;
  if (!std::isfinite(midi)) return std::nullopt;
  return midi;
}

}  // namespace tarlumen::scoring
