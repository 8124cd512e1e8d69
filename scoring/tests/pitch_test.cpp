// The per-frame verdict, the tolerance table, the pitch conversion and the grade tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarlumen/scoring/pitch.hpp"
#include "tarlumen/scoring/result.hpp"

namespace tarlumen::scoring {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The sung pitches are quarters of a semitone, which a float holds exactly, so the tolerance edges
// can be compared with plain equality. Cents are sung minus target, times 100, and positive means
// too high.
TEST(JudgePitch, GradesByToleranceAndFoldsOctaves) {
  struct Case {
    float tolerance;
    // Folding shifts the difference by whole octaves into the range from -600 up to but not
    // including 600. For 36.25 against 60, -2375 + 2400 gives 25. A tritone above is exactly 600
    // and wraps to -600.
    bool fold;
    // No pitch, NaN and infinity all end as Silent with 0 cents, so no invalid number can reach
    // the sums.
    std::optional<float> sung;
    float target;
    GradedPitch expected;
    const char* why;
  };
  const Case cases[] = {
      {50, false, 60.5F, 60, {PitchGrade::Hit, 50}, "exactly the tolerance is a hit"},
      {50, false, 59.5F, 60, {PitchGrade::Hit, -50}, "below by the tolerance"},
      {50, false, 60.75F, 60, {PitchGrade::Near, 75}, "inside twice the tolerance"},
      {50, false, 61.0F, 60, {PitchGrade::Near, 100}, "exactly twice the tolerance is near"},
      {50, false, 61.25F, 60, {PitchGrade::Off, 125}, "beyond twice the tolerance"},
      {25, false, 60.25F, 60, {PitchGrade::Hit, 25}, "hard tolerance edge"},
      {50, false, 72, 60, {PitchGrade::Off, 1200}, "an octave off without folding"},
      {50, true, 72, 60, {PitchGrade::Hit, 0}, "an octave above folds to 0 cents"},
      {50, true, 36.25F, 60, {PitchGrade::Hit, 25}, "two octaves below folds too"},
      {50, true, 66, 60, {PitchGrade::Off, -600}, "a tritone above reads as below"},
      {50, true, 54, 60, {PitchGrade::Off, -600}, "a tritone below stays below"},
      {50, false, std::nullopt, 60, {PitchGrade::Silent, 0}, "unvoiced"},
      {50, false, kNaN, 60, {PitchGrade::Silent, 0}, "NaN pitch"},
      {50, true, kInf, 60, {PitchGrade::Silent, 0}, "infinite pitch, folded"},
      {50, false, -kInf, 60, {PitchGrade::Silent, 0}, "infinite pitch"},
  };
  for (const Case& c : cases) EXPECT_EQ(judge_pitch(c.tolerance, c.fold, c.sung, c.target), c.expected) << c.why;
}

// Each harder level halves the tolerance, and glides get twice the room of notes.
TEST(JudgePitch, ToleranceTable) {
  EXPECT_EQ(tolerance(core::Difficulty::Easy).notes, 100.0F);
  EXPECT_EQ(tolerance(core::Difficulty::Easy).glides, 200.0F);
  EXPECT_EQ(tolerance(core::Difficulty::Medium).notes, 50.0F);
  EXPECT_EQ(tolerance(core::Difficulty::Medium).glides, 100.0F);
  EXPECT_EQ(tolerance(core::Difficulty::Hard).notes, 25.0F);
  EXPECT_EQ(tolerance(core::Difficulty::Hard).glides, 50.0F);
}

// Pitch is logarithmic: 440 Hz is note 69, and doubling the frequency adds 12.
TEST(JudgePitch, MidiFromHz) {
  EXPECT_EQ(midi_from_hz(440.0F), 69.0F);
  EXPECT_EQ(midi_from_hz(880.0F), 81.0F);
  EXPECT_NEAR(*midi_from_hz(261.6256F), 60.0F, 1e-4F);
  // Zero and negative frequencies have no usable logarithm. They give no pitch, as do NaN and
  // infinity.
  for (const float hz : {0.0F, -5.0F, kNaN, kInf}) EXPECT_EQ(midi_from_hz(hz), std::nullopt) << hz;
}

// Each bad field is replaced on its own, and valid ones pass through. The frame length must be
// positive and finite because durations are divided by it to get the expected frame count.
TEST(JudgePitch, SettingsFallbacks) {
  const ScoringSettings bad{.latency_s = std::nan(""), .frame_s = 0.0};
  EXPECT_EQ(bad.with_fallbacks().latency_s, 0.0);
  EXPECT_EQ(bad.with_fallbacks().frame_s, 0.01);
  EXPECT_EQ((ScoringSettings{.frame_s = -1.0}).with_fallbacks().frame_s, 0.01);
  EXPECT_EQ((ScoringSettings{.frame_s = INFINITY}).with_fallbacks().frame_s, 0.01);
  EXPECT_EQ((ScoringSettings{.latency_s = 0.12, .frame_s = 0.02}).with_fallbacks().frame_s, 0.02);
  EXPECT_EQ((ScoringSettings{.latency_s = 0.12}).with_fallbacks().latency_s, 0.12);
}

// Each threshold belongs to the better grade. 0.9499999 lies 1e-7 under 0.95, more than the float
// spacing of about 6e-8 there, so it is still below after rounding to float. NaN gets the lowest
// grade.
TEST(Grades, PhraseThresholdsInSinglePrecision) {
  const std::pair<double, PhraseGrade> cases[] = {
      {1.0, PhraseGrade::Perfect}, {0.95, PhraseGrade::Perfect},   {0.9499999, PhraseGrade::Great},
      {0.85, PhraseGrade::Great},  {0.8499, PhraseGrade::Good},    {0.7, PhraseGrade::Good},
      {0.5, PhraseGrade::Ok},      {0.4999, PhraseGrade::Miss},    {0.0, PhraseGrade::Miss},
      {std::nan(""), PhraseGrade::Miss},
  };
  for (const auto& [ratio, grade] : cases) EXPECT_EQ(phrase_grade(ratio), grade) << ratio;
  // Points are the fraction of a phrase's share of the score, so they do not equal the ratio that
  // earned the grade.
  EXPECT_EQ(phrase_points(PhraseGrade::Great), 0.8);
  EXPECT_EQ(phrase_points(PhraseGrade::Ok), 0.3);
  EXPECT_EQ(phrase_grade_code(PhraseGrade::Ok), "ok");
}

// Every letter is tested on both sides of its lower bound, which belongs to the better letter. The
// index counts up from the best grade, so a smaller one is better.
TEST(Grades, LetterBoundaries) {
  const std::tuple<std::uint32_t, const char*, int> cases[] = {
      {10000, "S", 0}, {9000, "S", 0}, {8999, "A", 1}, {8000, "A", 1}, {7999, "B", 2},
      {6500, "B", 2},  {6499, "C", 3}, {5000, "C", 3}, {4999, "D", 4}, {0, "D", 4},
  };
  for (const auto& [score, letter, index] : cases) {
    EXPECT_EQ(grade_letter(score), letter) << score;
    EXPECT_EQ(grade_index(score), index) << score;
  }
}

// Rounds to the nearest whole number, with a half going up, and keeps the result within 0 to
// 10000.
TEST(Grades, ScoreClamp) {
  EXPECT_EQ(clamp_score(4999.5), 5000U);
  EXPECT_EQ(clamp_score(4999.49), 4999U);
  EXPECT_EQ(clamp_score(10000.4), 10000U);
  EXPECT_EQ(clamp_score(1e12), 10000U);
  EXPECT_EQ(clamp_score(-3.0), 0U);
  EXPECT_EQ(clamp_score(std::nan("")), 0U);
  // Infinity counts as invalid and gives 0, while a huge finite value such as 1e12 is capped at
  // 10000.
  EXPECT_EQ(clamp_score(INFINITY), 0U);
}

}  // namespace
}  // namespace tarlumen::scoring
