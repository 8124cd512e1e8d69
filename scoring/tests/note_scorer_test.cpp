// Note scoring: when frames count, when notes finish, ratios, combo, phrases, metrics, the
// cached result and the running values.
#include <gtest/gtest.h>

#include <cmath>

#include "scoring_fixtures.hpp"
#include "tarlumen/scoring/note_scorer.hpp"

namespace tarlumen::scoring {
namespace {

using testing::N;
using testing::note_row;
using testing::phrase;
using testing::sing;
using core::NoteKind;

// Keeps the order of the events. Callers that need several kinds must store the list from
// take_events() first, because that call empties the queue.
std::vector<ScoringEvent> of_kind(const std::vector<ScoringEvent>& events, ScoringEvent::Kind kind) {
  std::vector<ScoringEvent> out;
  for (const auto& e : events) {
    if (e.kind == kind) out.push_back(e);
  }
  return out;
}

// One scorer sees the cases in order, so judged_after is a running total and a case moved
// elsewhere in the table would change the later ones.
TEST(NoteScorer, TimingOfJudgingAndFinishing) {
  const std::vector<core::Phrase> track = {phrase({{1.0, 0.2}})};
  struct Case {
    double t;
    PitchGrade grade;
    std::uint32_t judged_after;
    bool finished_after;
    const char* why;
  };
  // Frames in time order against one scorer: the note sounds from 1.0 to 1.2, judged from 1.06.
  const Case cases[] = {
      {0.99, PitchGrade::NoTarget, 0, false, "before the note"},
      {1.03, PitchGrade::Pending, 0, false, "0.03 s into a 0.2-s note is the attack: not counted"},
      {1.06, PitchGrade::Hit, 1, false, "judging starts 0.06 s in"},
      {1.19, PitchGrade::Hit, 2, false, "last frame inside"},
      {1.2, PitchGrade::NoTarget, 2, false, "the end itself is outside"},
      {1.24, PitchGrade::NoTarget, 2, false, "0.04 s after the end: not finished yet"},
      {1.25, PitchGrade::NoTarget, 2, true, "finished at end + 0.05"},
  };
  NoteScorer scorer(track, {});
  for (const Case& c : cases) {
    const Judgement j = scorer.judge(c.t, 60.0F);
    EXPECT_EQ(j.grade, c.grade) << c.why;
    EXPECT_EQ(j.time_s, c.t) << c.why;
    EXPECT_EQ(scorer.targets()[0].frames.judged_frames, c.judged_after) << c.why;
    EXPECT_EQ(scorer.targets()[0].closed, c.finished_after) << c.why;
  }
  const auto events = scorer.take_events();
  ASSERT_EQ(events.size(), 2U);
  // The ratio is 1.0 from 2 hits in 2 judged frames, although a note of this length expects 13. It
  // divides by the frames that were judged, not by those expected. The note event comes before the
  // phrase event that the same frame triggers.
  EXPECT_EQ(events[0], ScoringEvent::note_finished(1.0F, 1, 0, 0));
  EXPECT_EQ(events[1], ScoringEvent::phrase_finished(PhraseGrade::Perfect, 1.0F, 0));
  EXPECT_TRUE(scorer.take_events().empty());
}

TEST(NoteScorer, JudgementNamesNoteAndTargetAndAppliesLatency) {
  const std::vector<core::Phrase> track = {phrase({{1.0, 0.5, NoteKind::Normal, 62}, {1.5, 0.5, NoteKind::Normal, 64}})};
  NoteScorer scorer(track, {.latency_s = 0.1});
  // Latency is subtracted before the note is looked up, and time_s reports the shifted time. Here
  // 1.75 - 0.1 = 1.65 falls in the second note, and 64.25 against 64 is 25 cents.
  const Judgement j = scorer.judge(1.75, 64.25F);  // judged at 1.65
  EXPECT_DOUBLE_EQ(j.time_s, 1.65);
  EXPECT_TRUE(j.has_note);
  EXPECT_EQ(j.phrase_index, 0U);
  EXPECT_EQ(j.note_index, 1U);
  EXPECT_TRUE(j.has_target);
  EXPECT_EQ(j.target_midi, 64.0F);
  EXPECT_EQ(j.grade, PitchGrade::Hit);
  EXPECT_EQ(j.cents, 25.0F);
  // A NaN time matches no note and yields a judgement without a target.
  const Judgement nan = scorer.judge(std::nan(""), 64.0F);
  EXPECT_EQ(nan.grade, PitchGrade::NoTarget);
  EXPECT_FALSE(nan.has_target);
}

// A note's weight is its duration, doubled for golden notes: 0.5 s becomes 1.0. Unscored notes
// weigh 0. The skipped attack shrinks with short notes, 15 ms of a 50 ms note, against the 60 ms
// taken from a 1 s note.
TEST(NoteScorer, WhichNotesAreScored) {
  struct Case {
    N note;
    bool scored;
    double weight;
    const char* why;
  };
  const Case cases[] = {
      {{1.0, 0.05}, true, 0.05, "50 ms: the judged part (35 ms) holds a frame"},
      {{1.0, 0.012}, false, 0.0, "12 ms: the judged part (8.4 ms) is shorter than a frame"},
      {{1.0, 0.5, NoteKind::Golden}, true, 1.0, "golden weighs twice"},
      {{1.0, 0.5, NoteKind::Freestyle}, false, 0.0, "freestyle"},
      {{1.0, 0.5, NoteKind::Rap}, false, 0.0, "rap"},
  };
  for (const Case& c : cases) {
    const std::vector<core::Phrase> track = {phrase({c.note})};
    NoteScorer scorer(track, {});
    EXPECT_EQ(scorer.targets()[0].scored, c.scored) << c.why;
    EXPECT_DOUBLE_EQ(scorer.targets()[0].weight, c.weight) << c.why;
    EXPECT_EQ(scorer.notes_scored(), c.scored ? 1U : 0U) << c.why;
  }
  // Unscored notes sound (Pending) but count nothing.
  const std::vector<core::Phrase> rap = {phrase({{1.0, 0.5, NoteKind::Rap}})};
  NoteScorer scorer(rap, {});
  // 1.2 is well past the attack, so Pending comes from the note's kind here and not from its
  // timing.
  EXPECT_EQ(scorer.judge(1.2, 60.0F).grade, PitchGrade::Pending);
  EXPECT_EQ(scorer.targets()[0].frames.judged_frames, 0U);
}

// Notes too short to be scored still get a target and keep their place in the list, so the 12 ms
// note is target 2.
TEST(NoteScorer, ExpectedFramesAndFirstTargets) {
  const std::vector<core::Phrase> track = {phrase({{1.0, 0.2}, {1.3, 1.0}}), phrase({{3.0, 0.012}}),
                                           phrase({{4.0, 0.05}})};
  NoteScorer scorer(track, {});
  const auto t = scorer.targets();
  ASSERT_EQ(t.size(), 4U);
  EXPECT_EQ(t[0].expected_frames, 13U);  // (1.2 - 1.06) / 0.01 is just below 14
  EXPECT_EQ(t[1].expected_frames, 93U);  // 0.94 / 0.01 falls just below 94
  EXPECT_EQ(t[2].expected_frames, 1U);   // never below 1
  // The judged 35 ms hold 3.5 frames, which is rounded down.
  EXPECT_EQ(t[3].expected_frames, 3U);
  EXPECT_TRUE(t[1].last_in_phrase);
  EXPECT_FALSE(t[0].last_in_phrase);
  // Phrase 0 owns targets 0 and 1, so the later phrases begin at 2 and 3. A phrase's targets run
  // from its own entry to the next one.
  EXPECT_EQ(std::vector<std::size_t>(scorer.phrase_first_targets().begin(), scorer.phrase_first_targets().end()),
            (std::vector<std::size_t>{0, 2, 3}));
}

// Silent frames count as judged but not as voiced. The hit ratio therefore divides by 94, while
// the error averages divide by the 50 voiced frames: 1000 / 50 = 20 cents, where 1000 / 94 would
// give about 10.6.
TEST(NoteScorer, SilentFramesLowerTheRatioNotTheSums) {
  const std::vector<core::Phrase> track = {phrase({{1.0, 1.0}})};
  NoteScorer scorer(track, {});
  sing(scorer, 1.06, 1.56, 60.2F);         // 50 hits at +20 cents
  sing(scorer, 1.56, 2.0, std::nullopt);   // 44 silent
  const FrameTally& f = scorer.targets()[0].frames;
  EXPECT_EQ(f.judged_frames, 94U);
  EXPECT_EQ(f.hit_frames, 50U);
  EXPECT_EQ(f.voiced_frames, 50U);
  EXPECT_NEAR(f.sum_cents, 1000.0, 1e-2);
  const SessionResult r = scorer.result();
  EXPECT_NEAR(r.accuracy, 50.0 / 94.0, 1e-6);
  EXPECT_NEAR(*r.bias_cents, 20.0F, 1e-3F);
  EXPECT_NEAR(*r.mean_abs_error_cents, 20.0F, 1e-3F);
  EXPECT_EQ(r.notes_passed, 0U);  // 0.53 < 0.7
}

// The combo step is chosen by the combo after the note is counted, so the 11th passed note in a
// row is the first at 1.5. The multiplier is the plain mean of the steps over all 30 notes.
TEST(NoteScorer, ComboStepsAndReset) {
  // 30 notes of 0.5 s; all hit except note 28 (index 27), which is silent.
  const std::vector<core::Phrase> track = note_row(30);
  NoteScorer scorer(track, {});
  for (std::size_t i = 0; i < 30; ++i) {
    const double start = 1.0 + static_cast<double>(i);
    sing(scorer, start, start + 0.5, i == 27 ? std::nullopt : std::optional<float>(60.0F));
  }
  // The last frame is at 30.49, before the last note closes at 30.55. result() closes it, so it
  // must run before take_events(), or the list would hold 29 note events.
  const SessionResult r = scorer.result();
  const auto notes = of_kind(scorer.take_events(), ScoringEvent::Kind::NoteFinished);
  ASSERT_EQ(notes.size(), 30U);
  EXPECT_EQ(notes[10].combo, 11U);
  EXPECT_EQ(notes[25].combo, 26U);
  EXPECT_EQ(notes[27].combo, 0U);
  EXPECT_EQ(notes[28].combo, 1U);
  // Notes 1 to 27 pass in a row before the silent one.
  EXPECT_EQ(r.max_combo, 27U);
  EXPECT_EQ(r.notes_passed, 29U);
  // Steps: 10 × 1.0, 15 × 1.5 (11th-25th), 2 × 2.0 (26th, 27th), the miss 1.0, then 2 × 1.0.
  EXPECT_NEAR(r.multiplier, (10 * 1.0 + 15 * 1.5 + 2 * 2.0 + 1.0 + 2 * 1.0) / 30.0, 1e-6);
  EXPECT_EQ(combo_step(10), 1.0);
  EXPECT_EQ(combo_step(11), 1.5);
  EXPECT_EQ(combo_step(25), 1.5);
  EXPECT_EQ(combo_step(26), 2.0);
}

TEST(NoteScorer, PhrasesOfFreestyleOnlyAreNotGraded) {
  const std::vector<core::Phrase> track = {phrase({{1.0, 0.5, NoteKind::Freestyle}}), phrase({{2.0, 0.5}, {2.5, 0.5}})};
  NoteScorer scorer(track, {});
  sing(scorer, 1.0, 3.0, 60.0F);
  const SessionResult r = scorer.result();
  // The freestyle phrase leaves no gap in this list, so index 0 is the grade of phrase 1. Events
  // keep the phrase's index in the track.
  EXPECT_EQ(r.phrases, (std::vector<PhraseGrade>{PhraseGrade::Perfect}));
  const auto phrase_events = of_kind(scorer.take_events(), ScoringEvent::Kind::PhraseFinished);
  ASSERT_EQ(phrase_events.size(), 1U);
  EXPECT_EQ(phrase_events[0].phrase, 1U);
  EXPECT_DOUBLE_EQ(r.phrase_part, 1000.0);  // divided by the one phrase with a scored note
  EXPECT_DOUBLE_EQ(r.note_part, 9000.0);
  EXPECT_EQ(r.score, 10000U);
  EXPECT_EQ(r.notes_scored, 2U);
  EXPECT_EQ(r.best_phrase_accuracy, 1.0F);
}

TEST(NoteScorer, PhraseRatioWeighsDurationsAndGoldenCountsTwiceForTheScore) {
  // A golden 1-s note fully hit and a normal 1-s note missed.
  const std::vector<core::Phrase> track = {phrase({{1.0, 1.0, NoteKind::Golden}, {2.0, 1.0}})};
  NoteScorer scorer(track, {});
  // The two calls meet at 2.0 without a shared frame, because sing() leaves out its end time.
  sing(scorer, 1.0, 2.0, 60.0F);
  sing(scorer, 2.0, 3.0, 65.0F);
  const SessionResult r = scorer.result();
  EXPECT_DOUBLE_EQ(r.note_part, 9000.0 * 2.0 / 3.0);  // weights 2 and 1
  EXPECT_EQ(r.phrases, (std::vector<PhraseGrade>{PhraseGrade::Ok}));  // duration ratio 0.5
  // An Ok phrase earns 0.3 of its share, and one graded phrase holds the full 1000. With the 6000
  // of the note part this makes 6300.
  EXPECT_DOUBLE_EQ(r.phrase_part, 300.0);
  EXPECT_EQ(r.score, 6300U);
  // Accuracy uses plain durations, 1 s of 2 s. The doubled golden weight shows up in note_part
  // alone.
  EXPECT_FLOAT_EQ(r.accuracy, 0.5F);
  EXPECT_FLOAT_EQ(r.best_phrase_accuracy, 0.5F);
}

TEST(NoteScorer, StabilityFromLongNotesAndDeviationPoints) {
  const std::vector<core::Phrase> track = {phrase({{1.0, 1.0}, {3.0, 0.5}})};
  NoteScorer scorer(track, {});
  // Long note: alternating +10 / -10 cents; short note: +30 cents.
  int k = 0;
  // The mean of the alternating frames is 0 and each lies 10 cents from it, so the spread is 10
  // while the note's deviation point is 0.
  for (double t = 1.06; t < 2.0; t += 0.01) scorer.judge(t, (k++ % 2) ? 59.9F : 60.1F);
  sing(scorer, 3.06, 3.5, 60.3F);
  const SessionResult r = scorer.result();
  ASSERT_TRUE(r.stability_cents);
  EXPECT_NEAR(*r.stability_cents, 10.0F, 1e-2F);  // only the long note has one
  ASSERT_EQ(r.deviations.size(), 2U);
  // Points lie at the middle of the note: 1.0 + 0.5 here and 3.0 + 0.25 for the short one.
  EXPECT_DOUBLE_EQ(r.deviations[0].time_s, 1.5);
  EXPECT_NEAR(r.deviations[0].cents, 0.0F, 1e-2F);
  EXPECT_DOUBLE_EQ(r.deviations[1].time_s, 3.25);
  EXPECT_NEAR(r.deviations[1].cents, 30.0F, 1e-2F);
}

TEST(NoteScorer, EmptyAndUnsungTracks) {
  NoteScorer empty(std::span<const core::Phrase>{}, {});
  EXPECT_EQ(empty.judge(1.0, 60.0F).grade, PitchGrade::NoTarget);
  const SessionResult r = empty.result();
  // An empty track gives the default result, whose multiplier is 1 and not 0.
  EXPECT_EQ(r, SessionResult{});
  EXPECT_EQ(r.multiplier, 1.0F);

  const std::vector<core::Phrase> track = note_row(2);
  NoteScorer silent(track, {});
  sing(silent, 0.0, 4.0, std::nullopt);
  const SessionResult s = silent.result();
  EXPECT_EQ(s.score, 0U);
  // Without a voiced frame the pitch metrics are absent. A 0 would read as perfect intonation.
  EXPECT_EQ(s.mean_abs_error_cents, std::nullopt);
  EXPECT_EQ(s.bias_cents, std::nullopt);
  EXPECT_EQ(s.stability_cents, std::nullopt);
  EXPECT_TRUE(s.deviations.empty());
  EXPECT_EQ(s.phrases, (std::vector<PhraseGrade>{PhraseGrade::Miss, PhraseGrade::Miss}));
}

TEST(NoteScorer, ResultTwiceIsEqualAndFinishesNothingAgain) {
  const std::vector<core::Phrase> track = note_row(3);
  NoteScorer scorer(track, {});
  // The first note has not closed either when singing stops at 1.5. The result() call below closes
  // all three.
  sing(scorer, 1.0, 1.5, 60.0F);  // the second and third notes are still open
  const SessionResult first = scorer.result();
  const auto events = scorer.take_events();
  EXPECT_EQ(of_kind(events, ScoringEvent::Kind::NoteFinished).size(), 3U);
  EXPECT_EQ(scorer.result(), first);
  EXPECT_TRUE(scorer.take_events().empty());
  // Frames after the result change nothing.
  sing(scorer, 2.0, 2.5, 60.0F);
  EXPECT_EQ(scorer.result(), first);
  EXPECT_EQ(first.phrases.size(), 3U);
}

// The live score may stand still but must not drop from one frame to the next, even while the last
// note is being missed.
TEST(NoteScorer, LiveClimbsToTheFinalScore) {
  const std::vector<core::Phrase> track = {phrase({{1.0, 0.5}, {1.5, 0.5}}), phrase({{3.0, 0.5}}), phrase({{4.0, 1.0}})};
  NoteScorer scorer(track, {});
  std::uint32_t last = 0;
  for (double t = 0.0; t < 6.0; t += 0.01) {
    // From 3.8 on the pitch is 100 cents off, twice the medium tolerance, so the last note gets no
    // hits.
    const bool in_tune = t < 3.8;
    scorer.judge(t, in_tune ? 60.0F : 61.0F);
    const LiveScore live = scorer.live();
    EXPECT_GE(live.score, last) << t;
    last = live.score;
  }
  // Read before result() so that the comparison shows the live value reaching the final one on its
  // own. Every note has closed by 6.0.
  const LiveScore before = scorer.live();
  const SessionResult r = scorer.result();
  EXPECT_EQ(before.score, r.score);
  // The first term is zero. What remains is 1.5 s of notes hit out of 2.5 s in total.
  EXPECT_DOUBLE_EQ(before.accuracy, static_cast<double>(3.0 / 4.0 * 0.0 + 1.5 / 2.5));
  EXPECT_EQ(before.combo, 0U);
}

}  // namespace
}  // namespace tarlumen::scoring
