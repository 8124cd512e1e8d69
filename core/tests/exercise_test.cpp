// Exercise generator: the worked timelines of each kind, pitch shifting and its caps, and the
// ordered parameter and range checks with their texts.
#include "tarlumen/core/exercise.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tarlumen::core {
namespace {

// Baseline that the tests override field by field. At 80 bpm a beat lasts 60 / 80 = 0.75 s, which
// the scale timelines below rely on. Tonic and shift_every keep their defaults, so without an
// override the generator picks the tonic.
ExerciseParams params(ExerciseKind kind) {
  ExerciseParams p;
  p.kind = kind;
  p.tempo_bpm = 80.0;
  p.hold_s = 5.0;
  p.repetitions = 1;
  return p;
}

// Flattens a phrase to its pitches, widened to int, so a whole melody compares with one list and a
// failure prints numbers instead of characters.
std::vector<int> midis(const Phrase& phrase) {
  std::vector<int> out;
  for (const auto& n : phrase.notes()) out.push_back(n.midi);
  return out;
}

// What every generated exercise shares, whatever its kind.
void expect_common_shape(const ExerciseSong& song, const ExerciseParams& p) {
  // The shared frame is one click at 0.5 s, one reference tone per repetition and a cue track
  // exactly as long as the song. A siren has no phrases, so the note loop below passes over it
  // without checking anything.
  EXPECT_EQ(song.kind, p.kind);
  EXPECT_EQ(song.cue_track.clicks, std::vector<double>{0.5});
  EXPECT_EQ(song.cue_track.length_s, song.end_s);
  EXPECT_EQ(song.cue_track.tones.size(), p.repetitions);
  EXPECT_EQ(song.track.name, std::nullopt);
  for (const auto& phrase : song.track.phrases()) {
    for (const auto& n : phrase.notes()) {
      EXPECT_EQ(n.kind, NoteKind::Normal);
      EXPECT_EQ(n.syllable, "");
    }
  }
}

// Each code must survive the trip to text and back. Lookup is exact: "scale" without a mode and
// "Hold" with a capital give nothing.
TEST(ExerciseKind, Codes) {
  const ExerciseKind kinds[] = {ExerciseKind::hold(), ExerciseKind::scale(ScaleMode::Major),
                                ExerciseKind::scale(ScaleMode::Minor), ExerciseKind::siren()};
  const char* codes[] = {"hold", "scale_major", "scale_minor", "siren"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(kinds[i].code(), codes[i]);
    EXPECT_EQ(ExerciseKind::from_code(codes[i]), kinds[i]);
  }
  EXPECT_EQ(ExerciseKind::from_code("scale"), std::nullopt);
  EXPECT_EQ(ExerciseKind::from_code("Hold"), std::nullopt);
}

// 64 - 57 is 7 semitones, too few for an octave, so the scale climbs five notes to the fifth and
// returns: 9 notes with the top sung once. Within these five notes major and minor differ only in
// the third, 61 against 60.
TEST(ScaleExercise, NarrowRangeUsesFiveNotesFromTheLowNote) {
  auto p = params(ExerciseKind::scale(ScaleMode::Major));
  const auto song = generate_exercise(p, 57, 64);
  ASSERT_TRUE(song.has_value()) << song.error().message();
  expect_common_shape(*song, p);
  ASSERT_EQ(song->track.phrases().size(), 1u);
  EXPECT_EQ(midis(song->track.phrases()[0]),
            (std::vector<int>{57, 59, 61, 62, 64, 62, 61, 59, 57}));

  p.kind = ExerciseKind::scale(ScaleMode::Minor);
  const auto minor = generate_exercise(p, 57, 64);
  ASSERT_TRUE(minor.has_value());
  EXPECT_EQ(midis(minor->track.phrases()[0]),
            (std::vector<int>{57, 59, 60, 62, 64, 62, 60, 59, 57}));
}

// Works through the timing in beats of 0.75 s. The tone starts at 1.0 and lasts 2 beats, 2 more
// beats pass, and the first note falls on 1.0 + 1.5 + 1.5 = 4.0. The scale has 8 notes up and 7
// back, 15 in all.
TEST(ScaleExercise, OctaveTimelineAt80Bpm) {
  const auto p = params(ExerciseKind::scale(ScaleMode::Major));
  const auto song = generate_exercise(p, 55, 79);
  ASSERT_TRUE(song.has_value()) << song.error().message();
  expect_common_shape(*song, p);
  EXPECT_EQ(song->cue_track.tones, (std::vector<ToneEvent>{{1.0, 1.5, 56.0f}}));
  ASSERT_EQ(song->track.phrases().size(), 1u);
  const auto& notes = song->track.phrases()[0].notes();
  ASSERT_EQ(notes.size(), 15u);
  EXPECT_EQ(midis(song->track.phrases()[0]),
            (std::vector<int>{56, 58, 60, 61, 63, 65, 67, 68, 67, 65, 63, 61, 60, 58, 56}));
  for (std::size_t k = 0; k < notes.size(); ++k) {
    EXPECT_DOUBLE_EQ(notes[k].start, 4.0 + 0.75 * static_cast<double>(k)) << k;
    // The closing tonic is held for 2 beats: it starts at 4.0 + 14 * 0.75 = 14.5 and ends at 16.0.
    // The song then runs on for 1 s, to 17.0.
    EXPECT_DOUBLE_EQ(notes[k].duration, k == 14 ? 1.5 : 0.75) << k;
  }
  EXPECT_DOUBLE_EQ(song->track.end_time(), 16.0);
  EXPECT_DOUBLE_EQ(song->end_s, 17.0);
  EXPECT_TRUE(song->glides.empty());
}

// The cap applies to the top note of the scale, not to its tonic. With high at 62 the tonic may
// reach 50, so the three repetitions start on 49, 50 and 50, and the highest note sung is 62.
TEST(ScaleExercise, ShiftStopsWhereTheTopNoteWouldPassHigh) {
  auto p = params(ExerciseKind::scale(ScaleMode::Major));
  p.tonic = 49;  // 49 + 12 <= 62: octave table, pitch capped at 62 - 12
  p.shift_every = 1;
  p.repetitions = 3;
  const auto song = generate_exercise(p, 48, 62);
  ASSERT_TRUE(song.has_value()) << song.error().message();
  std::vector<float> tones;
  for (const auto& t : song->cue_track.tones) tones.push_back(t.midi);
  EXPECT_EQ(tones, (std::vector<float>{49, 50, 50}));
  EXPECT_EQ(song->track.vocal_range(), (VocalRange{49, 62}));
  // Each repetition starts 2 beats after the previous last note ends.
  const auto& phrases = song->track.phrases();
  // 2 beats at 80 bpm are the 1.5 s added here.
  EXPECT_DOUBLE_EQ(song->cue_track.tones[1].start_s, phrases[0].last().end() + 1.5);
}

// A hold runs on seconds, not beats. The tone at 1.0 lasts 1 s, the note starts at 3.0 and ends at
// 8.0, and the next tone comes 1 s later, so the repetitions are 8 s apart. The last note ends at
// 24.0 and the song at 25.0.
TEST(HoldExercise, RisesEveryRepetition) {
  auto p = params(ExerciseKind::hold());
  p.hold_s = 5.0;
  p.repetitions = 3;
  p.shift_every = 1;
  const auto song = generate_exercise(p, 48, 60);
  ASSERT_TRUE(song.has_value()) << song.error().message();
  expect_common_shape(*song, p);
  EXPECT_EQ(song->cue_track.tones, (std::vector<ToneEvent>{
                                       {1.0, 1.0, 52.0f}, {9.0, 1.0, 53.0f}, {17.0, 1.0, 54.0f}}));
  ASSERT_EQ(song->track.phrases().size(), 3u);
  const double starts[] = {3.0, 11.0, 19.0};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& notes = song->track.phrases()[i].notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].start, starts[i]);
    EXPECT_EQ(notes[0].duration, 5.0);
    EXPECT_EQ(notes[0].midi, 52 + i);
  }
  EXPECT_EQ(song->end_s, 25.0);
}

// With shift_every at 2 the pitch rises after each pair of repetitions: 59, 59, 60, 60. The third
// pair would reach 61, above high, and stays on 60.
TEST(HoldExercise, ShiftStopsAtHigh) {
  auto p = params(ExerciseKind::hold());
  p.tonic = 59;
  p.shift_every = 2;
  p.repetitions = 6;
  const auto song = generate_exercise(p, 48, 60);
  ASSERT_TRUE(song.has_value()) << song.error().message();
  std::vector<int> pitches;
  for (const auto& phrase : song->track.phrases()) pitches.push_back(phrase.first().midi);
  EXPECT_EQ(pitches, (std::vector<int>{59, 59, 60, 60, 60, 60}));
}

TEST(SirenExercise, GlidesWithoutNotes) {
  auto p = params(ExerciseKind::siren());
  p.hold_s = 4.0;
  p.repetitions = 2;
  p.shift_every = 1;  // unused by a siren
  p.tonic = 200;      // unused by a siren
  const auto song = generate_exercise(p, 50, 70);
  ASSERT_TRUE(song.has_value()) << song.error().message();
  expect_common_shape(*song, p);
  EXPECT_EQ(song->cue_track.tones,
            (std::vector<ToneEvent>{{1.0, 1.0, 51.0f}, {12.0, 1.0, 51.0f}}));
  EXPECT_EQ(song->glides, (std::vector<GlideSegment>{{3.0, 4.0, 51.0f, 69.0f},
                                                     {7.0, 4.0, 69.0f, 51.0f},
                                                     {14.0, 4.0, 51.0f, 69.0f},
                                                     {18.0, 4.0, 69.0f, 51.0f}}));
  EXPECT_TRUE(song->track.phrases().empty());
  EXPECT_EQ(song->end_s, 23.0);
}

// Several rows break more than one rule, and the expected text shows which check comes first.
// Tempo 160.1 with hold 1.5 and 0 repetitions reports the tempo, hold 1.5 with 0 repetitions
// reports the hold, and 13 repetitions with the range 70 to 60 reports the repetitions. Adding or
// reordering checks in the generator can change these texts.
TEST(GenerateExercise, RefusesBadParametersAndRanges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto hold = ExerciseKind::hold();
  const auto scale = ExerciseKind::scale(ScaleMode::Major);
  const auto siren = ExerciseKind::siren();
  struct Case {
    ExerciseKind kind;
    double tempo;
    double hold_s;
    std::uint32_t repetitions;
    std::optional<std::uint8_t> tonic;
    std::uint8_t low;
    std::uint8_t high;
    const char* text;
  };
  // A scale tonic needs 7 semitones above it: 66 + 7 = 73 passes the high note 72, so 66 is
  // refused, while a hold needs only its own pitch inside the range. In the inverted rows, 60 - 70
  // kept in eight unsigned bits would be 246 and look like a wide range.
  const Case cases[] = {
      // Every numeric range is checked for every kind, in order.
      {hold, 39.9, 5, 1, {}, 48, 72, "parameter tempo_bpm = 39.9 is out of range"},
      {siren, 160.1, 1.5, 0, {}, 48, 72, "parameter tempo_bpm = 160.1 is out of range"},
      {hold, 39.5, 5, 1, {}, 48, 72, "parameter tempo_bpm = 39.5 is out of range"},
      {hold, nan, 5, 1, {}, 48, 72, "parameter tempo_bpm = NaN is out of range"},
      {scale, 40, 1.5, 0, {}, 48, 72, "parameter hold_s = 1.5 is out of range"},
      {scale, 160, 15.5, 1, {}, 48, 72, "parameter hold_s = 15.5 is out of range"},
      {siren, 80, 2, 0, {}, 48, 72, "parameter repetitions = 0 is out of range"},
      {hold, 80, 15, 13, {}, 70, 60, "parameter repetitions = 13 is out of range"},
      // Range width.
      {scale, 80, 5, 1, {}, 60, 66, "vocal range of 6 semitones is too narrow, 7 required"},
      {hold, 80, 5, 1, {}, 60, 61, "vocal range of 1 semitones is too narrow, 2 required"},
      {siren, 80, 5, 1, {}, 60, 64, "vocal range of 4 semitones is too narrow, 5 required"},
      // An inverted range is refused instead of wrapping around to a wide one.
      {siren, 80, 5, 1, {}, 70, 60, "vocal range low 70 is above high 60"},
      {hold, 80, 5, 1, {}, 255, 0, "vocal range low 255 is above high 0"},
      // Given tonics.
      {scale, 80, 5, 1, 66, 50, 72, "tonic 66 does not fit the vocal range"},
      {scale, 80, 5, 1, 49, 50, 72, "tonic 49 does not fit the vocal range"},
      {hold, 80, 5, 1, 73, 50, 72, "tonic 73 does not fit the vocal range"},
      {hold, 80, 5, 1, 49, 50, 72, "tonic 49 does not fit the vocal range"},
  };
  for (const auto& c : cases) {
    ExerciseParams p = params(c.kind);
    p.tempo_bpm = c.tempo;
    p.hold_s = c.hold_s;
    p.repetitions = c.repetitions;
    p.tonic = c.tonic;
    const auto result = generate_exercise(p, c.low, c.high);
    // Must stop the test here, since error() may only be read when there is no value.
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message(), c.text);
  }
}

// Counterpart of the refusals above: tempo 40 and 160, hold 2 and 15, and 1 and 12 repetitions are
// all still accepted. The narrowest widths are 2 semitones for a hold, 5 for a siren and 7 for a
// scale, tried at the bottom or the top of the MIDI range.
TEST(GenerateExercise, AcceptsTheEdgesOfEachRange) {
  struct Case {
    ExerciseKind kind;
    double tempo;
    double hold_s;
    std::uint32_t repetitions;
    std::optional<std::uint8_t> tonic;
    std::uint8_t low;
    std::uint8_t high;
  };
  const auto scale = ExerciseKind::scale(ScaleMode::Minor);
  const Case cases[] = {
      {scale, 40, 2, 1, 65, 50, 72},    // tonic high - 7
      {scale, 160, 15, 12, 50, 50, 72}, // tonic low
      {ExerciseKind::hold(), 80, 5, 1, 72, 50, 72},
      {ExerciseKind::hold(), 80, 5, 1, {}, 0, 2},
      {ExerciseKind::siren(), 80, 5, 1, {}, 0, 5},
      {scale, 80, 5, 1, {}, 120, 127},
  };
  for (const auto& c : cases) {
    ExerciseParams p = params(c.kind);
    p.tempo_bpm = c.tempo;
    p.hold_s = c.hold_s;
    p.repetitions = c.repetitions;
    p.tonic = c.tonic;
    const auto result = generate_exercise(p, c.low, c.high);
    // The streamed part is evaluated only when the check fails, so error() is not called on a
    // result that holds a value.
    EXPECT_TRUE(result.has_value()) << result.error().message();
  }
}

TEST(GenerateExercise, NotesAboveMidiRangeAreRefused) {
  // Only possible with a high note above 127: the hold rises 126, 127, 128.
  auto p = params(ExerciseKind::hold());
  // No tonic is given; for the range 120 to 140 the first note lands on 126, so the third
  // repetition is the first to leave 0..127.
  p.shift_every = 1;
  p.repetitions = 3;
  const auto result = generate_exercise(p, 120, 140);
  ASSERT_FALSE(result.has_value());
  // The refusal comes from the song model and is carried inside the exercise error, with its text
  // passed on unchanged.
  EXPECT_EQ(result.error(), ExerciseError::from_song(SongError::midi_pitch(128)));
  EXPECT_EQ(result.error().message(), "midi pitch 128 is out of range 0..=127");
}

}  // namespace
}  // namespace tarlumen::core
