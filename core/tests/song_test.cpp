// Song model: ordering checks of phrases, tracks and songs, error texts, and the pure queries.
#include "tarlumen/core/song.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tarlumen::core {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Defaults to a normal note on middle C, so a case names only what it is about. Nothing is checked
// here, so a NaN start or a bad order can be built on purpose.
Note note(double start, double duration, std::uint8_t midi = 60,
          NoteKind kind = NoteKind::Normal) {
  return Note{"la", start, duration, kind, midi};
}

// For lists known to be valid: value() needs a successful result. Tests of refused input call
// create themselves and look at the error.
Phrase phrase(std::vector<Note> notes) { return Phrase::create(std::move(notes)).value(); }

Track track(std::vector<Phrase> phrases) { return Track::create(std::move(phrases)).value(); }

// Sung notes back to back, one phrase each, 1/rate s long.
Track sung_track(const std::vector<std::uint8_t>& pitches, double notes_per_second) {
  std::vector<Phrase> phrases;
  // Each note lasts exactly one step, so it ends where the next phrase begins and the overlap
  // check passes. At 4 notes per second the step is 0.25 s.
  const double d = 1.0 / notes_per_second;
  for (std::size_t i = 0; i < pitches.size(); ++i) {
    phrases.push_back(phrase({note(static_cast<double>(i) * d, d, pitches[i])}));
  }
  return track(std::move(phrases));
}

TEST(SongError, DisplayTexts) {
  struct Case {
    SongError error;
    const char* text;
  };
  const Case cases[] = {
      {SongError::note_start(-3.0), "note start -3 is not a finite non-negative number"},
      {SongError::note_start(kNaN), "note start NaN is not a finite non-negative number"},
      {SongError::note_duration(1e-7), "note duration 0.0000001 is not a finite positive number"},
      {SongError::note_duration(-kInf), "note duration -inf is not a finite positive number"},
      {SongError::note_duration(2.5), "note duration 2.5 is not a finite positive number"},
      {SongError::midi_pitch(-1), "midi pitch -1 is out of range 0..=127"},
      {SongError::midi_pitch(128), "midi pitch 128 is out of range 0..=127"},
      {SongError::empty_phrase(), "phrase has no notes"},
      {SongError::notes_overlap(3), "notes are not ordered or overlap at index 3"},
      {SongError::phrases_overlap(2), "phrases are not ordered or overlap at index 2"},
      {SongError::no_vocal_tracks(), "song has no vocal tracks"},
      {SongError::range_inverted(70, 60), "vocal range low 70 is above high 60"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

// A note may begin slightly before the previous one ends, to absorb rounding when times are
// computed. The rows place the limit between 0.5e-9 s and 2e-9 s. The reported index is that of
// the later note of the first bad pair.
TEST(Phrase, NotesMustNotOverlapBeyondTolerance) {
  struct Case {
    std::vector<Note> notes;
    std::optional<SongError> error;
    const char* why;
  };
  // In the NaN row neither neighbouring pair fails, as a comparison with NaN is false, so the
  // notes pass although 0.0 comes after 5.0. In the row 0.0, 0.5, 0.0 both pairs are wrong, and
  // index 1 is reported, not 2.
  const std::vector<Case> cases = {
      {{note(1.0, 0.5), note(1.5 - 0.5e-9, 1.0)}, std::nullopt, "0.5e-9 early is tolerated"},
      {{note(1.0, 0.5), note(1.5 - 2e-9, 1.0)}, SongError::notes_overlap(1), "2e-9 early fails"},
      {{note(1.0, 0.5), note(1.5, 1.0)}, std::nullopt, "starting exactly at the end"},
      {{note(1.0, 0.5), note(2.0, 1.0), note(1.9, 0.05)},
       SongError::notes_overlap(2),
       "before the previous start fails at its own index"},
      {{note(5.0, 1.0), note(kNaN, 1.0), note(0.0, 1.0)}, std::nullopt,
       "a NaN time never fails the plain greater-than"},
      {{note(0.0, 1.0), note(0.5, 1.0), note(0.0, 1.0)},
       SongError::notes_overlap(1),
       "the first violation from the front is reported"},
      {{}, SongError::empty_phrase(), "empty list"},
  };
  for (const auto& c : cases) {
    const auto result = Phrase::create(c.notes);
    if (c.error) {
      ASSERT_FALSE(result.has_value()) << c.why;
      EXPECT_EQ(result.error(), *c.error) << c.why;
    } else {
      ASSERT_TRUE(result.has_value()) << c.why << ": " << result.error().message();
      // Kept as given, not sorted (compared by start bits: NaN is not equal to itself).
      ASSERT_EQ(result->notes().size(), c.notes.size()) << c.why;
      // Reads the bits because an ordinary comparison would fail on the NaN row even when the
      // start was kept.
      for (std::size_t i = 0; i < c.notes.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(result->notes()[i].start),
                  std::bit_cast<std::uint64_t>(c.notes[i].start))
            << c.why;
      }
    }
  }
}

TEST(Track, PhrasesMustNotOverlapBeyondTolerance) {
  struct Case {
    std::vector<Phrase> phrases;
    std::optional<SongError> error;
    const char* why;
  };
  const std::vector<Case> cases = {
      {{}, std::nullopt, "no phrases"},
      {{phrase({note(3.0, 1.0)})}, std::nullopt, "one phrase"},
      {{phrase({note(0.0, 1.0)}), phrase({note(1.0 - 0.5e-9, 1.0)})}, std::nullopt,
       "0.5e-9 early is tolerated"},
      {{phrase({note(0.0, 1.0)}), phrase({note(1.0 - 2e-9, 1.0)})},
       SongError::phrases_overlap(1),
       "2e-9 early fails"},
      {{phrase({note(0.0, 1.0)}), phrase({note(2.0, 1.0), note(4.0, 2.0)}),
        phrase({note(5.0, 1.0)})},
       SongError::phrases_overlap(2),
       "third phrase starts inside the second's last note"},
  };
  for (const auto& c : cases) {
    const auto result = Track::create(c.phrases);
    if (c.error) {
      ASSERT_FALSE(result.has_value()) << c.why;
      EXPECT_EQ(result.error(), *c.error) << c.why;
    } else {
      ASSERT_TRUE(result.has_value()) << c.why << ": " << result.error().message();
      EXPECT_EQ(result->phrases().size(), c.phrases.size());
      EXPECT_EQ(result->name, std::nullopt);
    }
  }
}

// Only an empty list of tracks is refused. Stems are unset after create and are added through
// with_stems, which leaves the main audio path as it was.
TEST(Song, NeedsATrackAndKeepsItsParts) {
  const auto empty = Song::create({}, std::nullopt, {});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message(), "song has no vocal tracks");

  SongMeta meta;
  meta.title = "Title";
  meta.gap = 1.5;
  auto song = Song::create(meta, "/songs/a/audio.ogg", {Track{}});
  ASSERT_TRUE(song.has_value()) << "a track without phrases still counts";
  EXPECT_EQ(song->meta(), meta);
  EXPECT_EQ(song->audio(), std::filesystem::path("/songs/a/audio.ogg"));
  EXPECT_EQ(song->instrumental(), std::nullopt);
  EXPECT_EQ(song->vocals(), std::nullopt);

  const Song stems = song->with_stems("/songs/a/inst.ogg", "/songs/a/voc.ogg");
  EXPECT_EQ(stems.instrumental(), std::filesystem::path("/songs/a/inst.ogg"));
  EXPECT_EQ(stems.vocals(), std::filesystem::path("/songs/a/voc.ogg"));
  // Both stems are set together: passing nullopt for the instrumental clears the earlier path
  // instead of keeping it. The copy leaves stems itself unchanged.
  const Song replaced = Song(stems).with_stems(std::nullopt, "/songs/a/v2.ogg");
  EXPECT_EQ(replaced.instrumental(), std::nullopt) << "earlier values are dropped";
  EXPECT_EQ(replaced.vocals(), std::filesystem::path("/songs/a/v2.ogg"));
  EXPECT_EQ(replaced.audio(), song->audio());
}

TEST(Song, NoteCountCountsEveryKindOnEveryTrack) {
  // Rap, freestyle and golden notes, so the total below is 2 + 0 + 3 = 5 only if unscored kinds
  // count too.
  Track duet = track({phrase({note(0, 1, 60, NoteKind::Rap), note(1, 1, 60, NoteKind::Freestyle)}),
                      phrase({note(3, 1, 60, NoteKind::Golden)})});
  duet.name = "Anna";
  const auto song = Song::create({}, std::nullopt, {sung_track({60, 62}, 1.0), Track{}, duet});
  ASSERT_TRUE(song.has_value());
  EXPECT_EQ(song->note_count(), 5u);
  EXPECT_EQ(Song::note_count({}), 0u);
  EXPECT_EQ(song->tracks()[2].name, "Anna");
}

// The end is that of the last note, 3.5 + 0.25 = 3.75, and 0.0 for a track without phrases.
TEST(Track, EndTime) {
  EXPECT_EQ(Track{}.end_time(), 0.0);
  EXPECT_EQ(track({phrase({note(0.0, 1.0)}), phrase({note(2.0, 1.0), note(3.5, 0.25)})}).end_time(),
            3.75);
}

// Rap and freestyle notes are left out of the range and the leaps. If nothing else remains there
// is no range, and the difficulty falls to its lowest value, 1.
TEST(Track, VocalRangeAndDifficulty) {
  struct Case {
    Track track;
    std::optional<VocalRange> range;
    int difficulty;
    const char* why;
  };
  // The rows agree with 1 + round(4 * (0.4 * range + 0.3 * leaps + 0.3 * density)), each part
  // between 0 and 1, with two octaves as the full range and 4 notes per second as the full
  // density. For the last row that is 0.4 * 0.5 + 0.3 * 1 + 0.3 * 0.25 = 0.575, so 1 + round(2.3)
  // = 3.
  const std::vector<Case> cases = {
      {Track{}, std::nullopt, 1, "no notes"},
      {track({phrase({note(0, 1, 50, NoteKind::Freestyle), note(1, 1, 80, NoteKind::Rap)})}),
       std::nullopt, 1, "only unscored notes"},
      {track({phrase({note(0, 1, 64, NoteKind::Golden), note(1, 1, 90, NoteKind::Rap)})}),
       VocalRange{64, 64}, 1, "one sung note"},
      {sung_track({48, 53, 58, 63, 68, 73, 68, 63}, 4.0), VocalRange{48, 73}, 5,
       "two octaves, 4 notes per second, leaps of 5"},
      {sung_track({60, 60, 60, 60}, 1.0), VocalRange{60, 60}, 1,
       "equal pitches at 1 note per second: 1 + round(4 x 0.3 x 0.25)"},
      // range 0.5, leaps 1; density from summed durations (2 / 0.5 s x 0.25 = 1), not from the
      // 100 s between the notes: round(4 x 0.8) + 1 = 4.
      {track({phrase({note(0, 0.25, 60)}), phrase({note(100, 0.25, 72)})}), VocalRange{60, 72}, 4,
       "density uses the summed note durations"},
      // The previous kept note lies in the earlier phrase; the rap note in between is skipped.
      {track({phrase({note(0, 1, 60)}), phrase({note(1, 1, 90, NoteKind::Rap), note(2, 1, 72)})}),
       VocalRange{60, 72}, 3, "leap across phrases over an unscored note"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.track.vocal_range(), c.range) << c.why;
    EXPECT_EQ(c.track.difficulty(), c.difficulty) << c.why;
  }
}

// The octave is n / 12 rounded down, minus 1, which puts 60 at C4. The dash in a name is the minus
// sign of the octave.
TEST(NoteName, SharpsAndFlooredOctave) {
  struct Case {
    std::int32_t n;
    const char* name;
  };
  // Below zero the rounding matters: -1 belongs to octave -2 as its last note, B, while C++
  // division would give 0 with remainder -1. The smallest 32-bit value is 12 * -178956971 + 4,
  // hence E in octave -178956972, and intermediate steps must not overflow on the way.
  const Case cases[] = {
      {60, "C4"},   {61, "C#4"},  {69, "A4"},   {0, "C-1"},   {127, "G9"},  {-1, "B-2"},
      {-12, "C-2"}, {-13, "B-3"}, {11, "B-1"},  {12, "C0"},   {70, "A#4"},
      {std::numeric_limits<std::int32_t>::max(), "G178956969"},
      {std::numeric_limits<std::int32_t>::min(), "E-178956972"},
  };
  for (const auto& c : cases) EXPECT_EQ(note_name(c.n), c.name) << c.n;
}

// Blank includes Unicode spaces such as the ideographic and the no-break space, not only ASCII
// ones. A text with anything else in it comes back whole, with its outer spaces untrimmed.
TEST(NonBlank, DropsOnlyAllBlankTexts) {
  EXPECT_EQ(non_blank(std::nullopt), std::nullopt);
  EXPECT_EQ(non_blank(""), std::nullopt);
  EXPECT_EQ(non_blank("  "), std::nullopt);
  EXPECT_EQ(non_blank("\u3000\t\u00a0"), std::nullopt);
  EXPECT_EQ(non_blank(" Anna "), " Anna ");
}

TEST(DifficultyCode, ExactLowerCaseCodes) {
  // Writing a code and reading it back must give the same value for the three difficulties listed.
  for (const auto d : {Difficulty::Easy, Difficulty::Medium, Difficulty::Hard}) {
    EXPECT_EQ(difficulty_from_code(difficulty_code(d)), d);
  }
  EXPECT_EQ(difficulty_code(Difficulty::Medium), "medium");
  // No folding of case, trimming or matching by prefix takes place: each of these is refused.
  for (const char* bad : {"Easy", "HARD", "easy ", "", "med"}) {
    EXPECT_EQ(difficulty_from_code(bad), std::nullopt) << bad;
  }
}

// Days are counted from 1970-01-01, which is 0, so earlier dates are negative. An impossible date
// gives nullopt instead of rolling over into the next month.
TEST(DaysFromCivil, KnownDatesAndInvalidOnes) {
  struct Case {
    std::int32_t year;
    std::uint32_t month;
    std::uint32_t day;
    std::optional<std::int32_t> days;
  };
  // 2000 and 1600 are leap years because 400 divides them, and 1900 is not. The end of February
  // 2000 is 11016 and the first of March 11017, so the leap day is counted once.
  const Case cases[] = {
      {1970, 1, 1, 0},
      {2000, 3, 1, 11017},
      {1969, 12, 31, -1},
      {2024, 2, 29, 19782},
      {2000, 2, 29, 11016},
      {2000, 12, 31, 11322},
      {1600, 2, 29, -135081},
      {2023, 2, 29, std::nullopt},
      {1900, 2, 29, std::nullopt},
      {2021, 4, 31, std::nullopt},
      {2021, 1, 32, std::nullopt},
      {2021, 13, 1, std::nullopt},
      {2021, 0, 1, std::nullopt},
      {2021, 1, 0, std::nullopt},
      // Dates whose day number does not fit 32 bits.
      {std::numeric_limits<std::int32_t>::max(), 12, 31, std::nullopt},
      {std::numeric_limits<std::int32_t>::min(), 1, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(days_from_civil(c.year, c.month, c.day), c.days)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(DaysFromCivil, ConsecutiveDatesGiveConsecutiveNumbers) {
  // Walks every valid date of 1896..2104 (leap rules of 1900, 2000 and 2100 included).
  std::int32_t expected = *days_from_civil(1896, 1, 1);
  for (std::int32_t year = 1896; year <= 2104; ++year) {
    for (std::uint32_t month = 1; month <= 12; ++month) {
      // Tries 31 days in every month and leaves it to the function to refuse those that do not
      // exist.
      for (std::uint32_t day = 1; day <= 31; ++day) {
        const auto days = days_from_civil(year, month, day);
        // A refused date does not advance the count. If a real date were refused, or an impossible
        // one accepted, the numbers would no longer line up at the next date checked.
        if (!days) continue;
        ASSERT_EQ(*days, expected) << year << "-" << month << "-" << day;
        ++expected;
      }
    }
  }
  // Closes the walk: a real date wrongly refused at the very end, such as 2104-12-31, has no later
  // date in the loop to expose it.
  EXPECT_EQ(expected, *days_from_civil(2105, 1, 1));
}

}  // namespace
}  // namespace tarlumen::core
