// Glide scoring for the siren and the Scorer wrapper.
#include <gtest/gtest.h>

#include <cmath>

#include "scoring_fixtures.hpp"
#include "tarlumen/scoring/scorer.hpp"

namespace tarlumen::scoring {
namespace {

using testing::sing;

// The target moves in a straight line from the start pitch to the end pitch. At 1.1, 0.1 s into a
// 2 s glide, it has covered a twentieth of the 10 semitones, which gives 50.5. At 2.0 it is
// halfway, at 55.0, so singing 55.5 reads as 50 cents.
TEST(GlideScorer, TargetFollowsTheGlide) {
  const std::vector<core::GlideSegment> glides = {{1.0, 2.0, 50.0F, 60.0F}};
  GlideScorer scorer(glides, {});
  const Judgement pending = scorer.judge(1.1, 50.0F);
  EXPECT_EQ(pending.grade, PitchGrade::Pending);  // the first 0.2 s
  EXPECT_FLOAT_EQ(pending.target_midi, 50.5F);
  EXPECT_FALSE(pending.has_note);
  const Judgement mid = scorer.judge(2.0, 55.5F);
  EXPECT_TRUE(mid.has_target);
  EXPECT_FLOAT_EQ(mid.target_midi, 55.0F);
  EXPECT_EQ(mid.grade, PitchGrade::Hit);  // medium glides: 100 cents
  EXPECT_FLOAT_EQ(mid.cents, 50.0F);
  // The glide covers the half-open span from 1.0 to 3.0, so its end time already has no target.
  EXPECT_EQ(scorer.judge(3.0, 60.0F).grade, PitchGrade::NoTarget);
  EXPECT_EQ(scorer.tolerance_cents(), 100.0F);
}

// Glide 2 lasts 0.205 s. Once the 0.2 s lead-in is taken off, 5 ms remain, less than one 10 ms
// frame.
TEST(GlideScorer, SegmentsGradedAndScored) {
  // Out of order on purpose: sorted by start, events name the list position.
  const std::vector<core::GlideSegment> glides = {{3.0, 1.0, 60.0F, 50.0F}, {1.0, 1.0, 50.0F, 60.0F},
                                                  {5.0, 0.205, 50.0F, 50.0F}};
  GlideScorer scorer(glides, {.difficulty = core::Difficulty::Hard});
  for (double t = 0.0; t < 6.0; t += 0.01) {
    const Judgement j = scorer.judge(t, std::nullopt);
    // Sing exactly on the target in the first glide only.
    if (j.has_target && t < 2.0) scorer.judge(t + 0.001, j.target_midi);
  }
  const SessionResult r = scorer.result();
  const auto events = scorer.take_events();
  ASSERT_EQ(events.size(), 2U);  // the third glide is too short to be scored
  EXPECT_EQ(events[0].phrase, 1U);
  EXPECT_EQ(events[1].phrase, 0U);
  EXPECT_EQ(r.phrases.size(), 2U);
  // Grades are stored in time order while events carry list positions. Index 1 here is the silent
  // glide that starts at 3.0, which the events call phrase 0.
  EXPECT_EQ(r.phrases[1], PhraseGrade::Miss);
  EXPECT_GT(r.score, 0U);
  // A siren's whole score is its note part. Phrase points, combo, multiplier and stability keep
  // their neutral values.
  EXPECT_EQ(r.note_part, static_cast<double>(r.score));
  EXPECT_EQ(r.phrase_part, 0.0);
  EXPECT_EQ(r.max_combo, 0U);
  EXPECT_EQ(r.notes_scored, 0U);
  EXPECT_EQ(r.multiplier, 1.0F);
  EXPECT_EQ(r.stability_cents, std::nullopt);
  EXPECT_EQ(scorer.result(), r);
}

// Two glides meet at 3.0, and the sung pitch is computed with the same straight line as the
// target, for example 54 at 2.0. The 48 sung outside the glides meets no target and costs nothing.
TEST(GlideScorer, PerfectSirenScoresFullMarks) {
  const std::vector<core::GlideSegment> glides = {{1.0, 2.0, 48.0F, 60.0F}, {3.0, 2.0, 60.0F, 48.0F}};
  GlideScorer scorer(glides, {});
  for (double t = 0.0; t < 6.0; t += 0.01) {
    const double x = t;
    float midi = 48.0F;
    if (x >= 1.0 && x < 3.0) midi = 48.0F + 12.0F * static_cast<float>((x - 1.0) / 2.0);
    if (x >= 3.0 && x < 5.0) midi = 60.0F - 12.0F * static_cast<float>((x - 3.0) / 2.0);
    scorer.judge(t, midi);
  }
  // The loop runs to 6.0, past the end of both glides, so the live score is complete before
  // result() is called.
  EXPECT_EQ(scorer.live().score, 10000U);
  const SessionResult r = scorer.result();
  EXPECT_EQ(r.score, 10000U);
  EXPECT_EQ(r.accuracy, 1.0F);
  EXPECT_EQ(r.phrases, (std::vector<PhraseGrade>{PhraseGrade::Perfect, PhraseGrade::Perfect}));
  EXPECT_EQ(r.deviations.size(), 2U);
  // A deviation point sits at the middle of its glide: 1.0 + 2.0 / 2.
  EXPECT_DOUBLE_EQ(r.deviations[0].time_s, 2.0);
  EXPECT_EQ(r.best_phrase_accuracy, 1.0F);
}

// Each glide breaks one rule: the start must be a number, the duration positive and finite, and
// both pitches finite. Such glides get no target at all.
TEST(GlideScorer, AllInvalidGlidesScoreZero) {
  const double nan = std::nan("");
  const std::vector<core::GlideSegment> glides = {
      {nan, 1.0, 50.0F, 60.0F}, {1.0, 0.0, 50.0F, 60.0F}, {1.0, -1.0, 50.0F, 60.0F},
      {1.0, INFINITY, 50.0F, 60.0F}, {1.0, 1.0, NAN, 60.0F}, {1.0, 1.0, 50.0F, INFINITY}};
  GlideScorer scorer(glides, {});
  EXPECT_TRUE(scorer.targets().empty());
  EXPECT_EQ(scorer.judge(1.5, 55.0F).grade, PitchGrade::NoTarget);
  const SessionResult r = scorer.result();
  EXPECT_EQ(r.score, 0U);
  // With nothing to divide by, accuracy is 0 instead of NaN, and the mean error is absent.
  EXPECT_EQ(r.accuracy, 0.0F);
  EXPECT_TRUE(r.phrases.empty());
  EXPECT_EQ(r.mean_abs_error_cents, std::nullopt);
  EXPECT_EQ(scorer.live(), LiveScore{});
}

TEST(Scorer, PassesThroughToTheScorerItHolds) {
  const std::vector<core::Phrase> track = testing::note_row(2);
  Scorer notes{NoteScorer(track, {})};
  ASSERT_NE(notes.notes(), nullptr);
  EXPECT_EQ(notes.glides(), nullptr);
  sing(notes, 1.0, 3.0, 60.0F);
  EXPECT_EQ(notes.live().combo, 2U);
  // Each note is its own phrase, so two notes give two note events and two phrase events.
  EXPECT_EQ(notes.take_events().size(), 4U);
  EXPECT_EQ(notes.result().score, 10000U);

  const std::vector<core::GlideSegment> glides = {{1.0, 1.0, 50.0F, 50.0F}};
  Scorer siren{GlideScorer(glides, {})};
  EXPECT_EQ(siren.notes(), nullptr);
  ASSERT_NE(siren.glides(), nullptr);
  // Singing on to 2.1 lets the glide that ends at 2.0 close by itself, as take_events() is read
  // before result().
  sing(siren, 1.0, 2.1, 50.0F);
  EXPECT_EQ(siren.take_events().size(), 1U);
  EXPECT_EQ(siren.live().combo, 0U);
  EXPECT_EQ(siren.result().score, 10000U);
}

}  // namespace
}  // namespace tarlumen::scoring
