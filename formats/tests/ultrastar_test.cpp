// UltraStar reader: timing, header rules, note-line checks, repairs, duets, relative mode,
// fatal errors and the warnings with their lines.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "tarlumen/formats/ultrastar.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::formats {
namespace {

using testing::UltraStarText;
using ultrastar::parse_ultrastar;

// Media names from the headers are expected under this folder, so "song.mp3" must come back as
// /songs/one/song.mp3.
const std::filesystem::path kFolder = "/songs/one";

// For texts that are expected to parse; tests of fatal errors call parse_ultrastar themselves and
// inspect its error. The parsed song is moved out, so a test holds it without the result wrapper.
ultrastar::ParsedUltraStar parse_ok(const UltraStarText& text) {
  auto result = parse_ultrastar(text.bytes(), kFolder);
  if (!result) ADD_FAILURE() << result.error().message();
  return std::move(*result);
}

// Flattens a track into one list in phrase order, so tests can index notes without caring where
// phrases break. The notes are copies and stay valid on their own.
std::vector<core::Note> all_notes(const core::Track& track) {
  std::vector<core::Note> out;
  for (const auto& p : track.phrases()) out.insert(out.end(), p.notes().begin(), p.notes().end());
  return out;
}

// Looks for one exact pair of line and full message and ignores other entries and their order.
// Tests that must rule out extra warnings compare the whole vector instead.
bool has_warning(const std::vector<SongWarning>& warnings, std::optional<std::size_t> line, std::string_view text) {
  return std::find(warnings.begin(), warnings.end(), SongWarning{line, std::string(text)}) != warnings.end();
}

TEST(UltraStar, BeatGridGapAndPitch) {
  // BPM 120: one file beat is 60 / (4 * 120) = 0.125 s; GAP is in milliseconds.
  const auto parsed = parse_ok(UltraStarText::song().header("GAP", "1000").note(':', 8, 4, 0, "la"));
  const auto notes = all_notes(parsed.song.main_track());
  ASSERT_EQ(notes.size(), 1u);
  // 1 s of gap plus 8 beats of 0.125 s gives 2.0 s; the length is 4 * 0.125 = 0.5 s.
  EXPECT_DOUBLE_EQ(notes[0].start, 2.0);
  EXPECT_DOUBLE_EQ(notes[0].duration, 0.5);
  // File pitch 0 stands for MIDI 60, so a file pitch p becomes 60 + p before any octave repair.
  EXPECT_EQ(notes[0].midi, 60);
  EXPECT_EQ(notes[0].syllable, "la");
  // The gap is stored in seconds, though the header gives milliseconds.
  EXPECT_EQ(parsed.song.meta().gap, 1.0);
  EXPECT_EQ(parsed.song.meta().bpm, 120.0);
  EXPECT_EQ(parsed.song.audio(), kFolder / "song.mp3");
  EXPECT_EQ(parsed.encoding, "UTF-8");
  EXPECT_TRUE(parsed.warnings.empty());
}

// Each case must make the whole parse fail, and the text of the message is pinned together with
// the offending value. Lesser problems only add warnings, as the tests further down show.
TEST(UltraStar, FatalErrors) {
  const auto error_of = [](const UltraStarText& t) {
    const auto r = parse_ultrastar(t.bytes(), kFolder);
    // The placeholder turns an unexpected success into a readable mismatch, rather than asking a
    // successful result for its error.
    return r ? std::string("(no error)") : r.error().message();
  };
  EXPECT_EQ(error_of(UltraStarText::song()), "song has no notes");
  // The E line ends reading before the note is reached, so this song counts as empty.
  EXPECT_EQ(error_of(UltraStarText::song().line("E").note(':', 0, 4, 0)), "song has no notes");
  EXPECT_EQ(error_of(UltraStarText().header("TITLE", "x").note(':', 0, 4, 0)), "missing required header #BPM");
  // BPM must be a positive number, and 2000.5 is already too high. An empty value is reported as
  // invalid, not as a missing header, and the message repeats the raw text.
  for (const std::string bpm : {"0", "-5", "2000.5", "abc", ""}) {
    EXPECT_EQ(error_of(UltraStarText().header("BPM", bpm).note(':', 0, 4, 0)), "invalid value of #BPM: " + bpm);
  }
  // An unsafe audio path stops the parse, whereas the same kind of path in #COVER only costs that
  // header and a warning.
  EXPECT_EQ(error_of(UltraStarText::song().header("AUDIO", "../x.mp3").note(':', 0, 4, 0)),
            "unsafe path in song file: ../x.mp3");
  // One byte over the limit. The content is blank, without BPM or notes, so the size error has to
  // win over the errors those would cause.
  const std::string big(ultrastar::kMaxFileBytes + 1, ' ');
  EXPECT_EQ(parse_ultrastar(testing::bytes_of(big), kFolder).error().message(),
            "file is too large: 2097153 bytes, limit 2097152");
}

// Both note lines are dropped, one for zero length and one for having two numbers instead of
// three. A song left without notes after such skips fails just like one that never had any.
TEST(UltraStar, SkippedNoteLinesOnlyGiveNoNotes) {
  const auto r = parse_ultrastar(UltraStarText::song().note(':', 0, 0, 0).line(": 1 2").bytes(), kFolder);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is<FormatError::NoNotes>());
}

// A comma works as the decimal point, so "120,5" reads as 120.5. The text starts from an empty
// builder because song() already brings its own BPM.
TEST(UltraStar, BpmWithDecimalComma) {
  const auto parsed = parse_ok(UltraStarText().header("BPM", "120,5").header("TITLE", "t").header("ARTIST", "a")
                                   .header("MP3", "a.mp3").note(':', 0, 4, 0));
  EXPECT_EQ(parsed.song.meta().bpm, 120.5);
}

// Each bad line must be skipped with exactly one warning, without stopping the parse or harming
// the note after it.
TEST(UltraStar, NoteLineWarningsTable) {
  struct Case {
    std::string line;
    std::string warning;
  };
  // Some rows sit on a limit. At 0.125 s per beat, beat 172800 is exactly 21600 s, so a note of
  // one beat there ends past six hours. Beat -1 starts at -0.125 s. The largest 64-bit beat plus a
  // length of 1, or the largest pitch plus 60, would overflow. In "0la" the text touches the
  // pitch, so it does not count as a third integer, and a leading space before the colon makes the
  // line unrecognized.
  const std::vector<Case> cases = {
      {": 0 4 0la", "в строке ноты нет трёх целых чисел, нота пропущена"},
      {": 0 4", "в строке ноты нет трёх целых чисел, нота пропущена"},
      {": 0 x 4 la", "в строке ноты нет трёх целых чисел, нота пропущена"},
      {": 0 0 0 la", "длительность ноты не положительна, нота пропущена"},
      {": 0 -2 0 la", "длительность ноты не положительна, нота пропущена"},
      {": 9223372036854775807 1 0 la", "номер бита слишком велик, нота пропущена"},
      {": -1 4 0 la", "нота начинается раньше начала аудио, нота пропущена"},
      {": 172800 1 0 la", "нота заканчивается позже шести часов, нота пропущена"},
      {": 0 4 9223372036854775807 la", "высота ноты слишком велика, нота пропущена"},
      {"hello", "нераспознанная строка пропущена"},
      {" : 0 4 0 la", "нераспознанная строка пропущена"},
      {"P4", "неизвестный маркер дорожки пропущен"},
      {"P+", "неизвестный маркер дорожки пропущен"},
      {"P0", "неизвестный маркер дорожки пропущен"},
  };
  for (const auto& c : cases) {
    // Line 5 is the tested line; a valid note follows so the file has notes.
    const auto parsed = parse_ok(UltraStarText::song().line(c.line).note(':', 100, 4, 0));
    // Comparing the whole vector also proves that the valid note after the tested line raised
    // nothing.
    EXPECT_EQ(parsed.warnings, (std::vector<SongWarning>{{5, c.warning}})) << c.line;
    EXPECT_EQ(parsed.song.note_count(), 1u) << c.line;
  }
}

// One blank or tab after the pitch is a separator and is removed; anything further belongs to the
// syllable. So two spaces before "la" leave " la", and a line that ends at the pitch gives an
// empty syllable.
TEST(UltraStar, SyllableRules) {
  const auto parsed = parse_ok(UltraStarText::song().line(": 0 4 0").line(": 4 4 0  la").line("* 8 4 0\tti"));
  const auto notes = all_notes(parsed.song.main_track());
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].syllable, "");
  EXPECT_EQ(notes[1].syllable, " la");
  EXPECT_EQ(notes[2].syllable, "ti");
  EXPECT_EQ(notes[2].kind, core::NoteKind::Golden);
}

// R and G both map to Rap. The notes are one beat long on successive beats, so none overlap and
// the order in the file is kept for the comparison by index.
TEST(UltraStar, NoteKindsByFirstCharacter) {
  const auto parsed = parse_ok(UltraStarText::song().note(':', 0, 1, 0).note('*', 1, 1, 0).note('F', 2, 1, 0)
                                   .note('R', 3, 1, 0).note('G', 4, 1, 0));
  const auto notes = all_notes(parsed.song.main_track());
  ASSERT_EQ(notes.size(), 5u);
  const core::NoteKind kinds[] = {core::NoteKind::Normal, core::NoteKind::Golden, core::NoteKind::Freestyle,
                                  core::NoteKind::Rap, core::NoteKind::Rap};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(notes[i].kind, kinds[i]);
}

TEST(UltraStar, SortingAndOverlapRepair) {
  // Out of order within a phrase: sorted. Same beat: only the later in file order is kept.
  const auto sorted = parse_ok(UltraStarText::song().note(':', 8, 2, 0, "c").note(':', 0, 2, 0, "a")
                                   .note(':', 4, 2, 0, "b1").note(':', 4, 2, 0, "b2"));
  const auto notes = all_notes(sorted.song.main_track());
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].syllable, "a");
  EXPECT_EQ(notes[1].syllable, "b2");
  EXPECT_EQ(notes[2].syllable, "c");
  EXPECT_EQ(sorted.warnings, (std::vector<SongWarning>{{7, "нота целиком перекрыта следующей, нота удалена"}}));

  // A note of length 8 at beat 0 followed by one at beat 4 is cut to 4 beats.
  const auto cut = parse_ok(UltraStarText::song().note(':', 0, 8, 0).note(':', 4, 4, 0));
  // The first note would last 8 * 0.125 = 1.0 s; cut at beat 4 it lasts 0.5 s. Notes that merely
  // touch, such as beats 0 to 4 and 4 to 8, are not an overlap.
  EXPECT_DOUBLE_EQ(all_notes(cut.song.main_track())[0].duration, 0.5);
  EXPECT_EQ(cut.warnings, (std::vector<SongWarning>{{5, "нота перекрывает следующую, длительность уменьшена"}}));
}

// The whole track moves by full octaves when the median of its sung notes lies out of range.
// Medians of MIDI 24 and 96 still stay put.
TEST(UltraStar, OctaveShiftByMedian) {
  struct Case {
    long long file_pitch;
    int expected_midi;
    std::optional<std::string> warning;
  };
  // File pitch -40 is MIDI 20. Three octaves up gives 56, although one octave would already reach
  // 32, so the shift aims near 60 and not at the edge of the range. In the same way 40 is MIDI 100
  // and drops to 64. The huge values check that the arithmetic holds near the 64-bit limits:
  // 9000000000000000000 / 12 is 750000000000000000 octaves, which leaves exactly 60.
  const std::vector<Case> cases = {
      {-40, 56, "высоты дорожки вне певческого диапазона, дорожка перенесена вверх на 3 окт."},
      {40, 64, "высоты дорожки вне певческого диапазона, дорожка перенесена вниз на 3 окт."},
      {-36, 24, std::nullopt},
      {36, 96, std::nullopt},
      {9000000000000000000, 60,
       "высоты дорожки вне певческого диапазона, дорожка перенесена вниз на 750000000000000000 окт."},
      {-9000000000000000000, 60,
       "высоты дорожки вне певческого диапазона, дорожка перенесена вверх на 750000000000000000 окт."},
  };
  for (const auto& c : cases) {
    // Both notes share the pitch, so the median is that pitch.
    const auto parsed = parse_ok(UltraStarText::song().note(':', 0, 4, c.file_pitch).note(':', 4, 4, c.file_pitch));
    EXPECT_EQ(all_notes(parsed.song.main_track())[0].midi, c.expected_midi) << c.file_pitch;
    if (c.warning) {
      EXPECT_EQ(parsed.warnings, (std::vector<SongWarning>{{std::nullopt, *c.warning}}));
    } else {
      EXPECT_TRUE(parsed.warnings.empty());
    }
  }
  // Only sung notes decide the median: freestyle notes far below move nothing.
  const auto mixed = parse_ok(UltraStarText::song().note('F', 0, 4, -60).note('F', 4, 4, -60).note(':', 8, 4, 0));
  // The only sung note is MIDI 60, so no shift happens and the freestyle note stays at 60 - 60 =
  // 0. Had freestyle notes counted, the median would be 0 and the track would move.
  EXPECT_EQ(all_notes(mixed.song.main_track())[0].midi, 0);
}

// The pitches become MIDI 60, 140, 60 and -10. Their median is 60, so the track as a whole stays
// and only the two outliers are folded, each with a warning on its own line.
TEST(UltraStar, PitchFoldingKeepsPitchClass) {
  const auto parsed = parse_ok(UltraStarText::song().note(':', 0, 4, 0).note(':', 4, 4, 80).note(':', 8, 4, 0)
                                   .note(':', 12, 4, -70));
  const auto notes = all_notes(parsed.song.main_track());
  // 140 and 116 both leave 8 when divided by 12, so the note keeps its name and only the octave
  // changes.
  EXPECT_EQ(notes[1].midi, 116);  // 140 -> 116 + (24 mod 12)
  EXPECT_EQ(notes[3].midi, 2);    // -10 -> -10 mod 12
  EXPECT_EQ(parsed.warnings, (std::vector<SongWarning>{{6, "высота вне диапазона MIDI, нота перенесена на октавы"},
                                                       {8, "высота вне диапазона MIDI, нота перенесена на октавы"}}));
}

// P1 and P2 choose a track and P3 writes to both. The marker number may follow a space or carry a
// leading zero, as in "P 2" and "P03".
TEST(UltraStar, DuetTracksNamesAndBothMarker) {
  const auto parsed = parse_ok(UltraStarText::song().header("P1", "Anna").header("P2", " ")
                                   .line("P1").note(':', 0, 4, 0, "a").line("- 6").note(':', 8, 4, 0, "b")
                                   .line("P 2").note(':', 2, 4, 0, "c")
                                   .line("P03").note(':', 20, 4, 0, "both"));
  ASSERT_EQ(parsed.song.tracks().size(), 2u);
  const auto& first = parsed.song.tracks()[0];
  const auto& second = parsed.song.tracks()[1];
  EXPECT_EQ(first.name, "Anna");
  EXPECT_EQ(second.name, std::nullopt);  // a blank P2 names nothing
  // "a" and "b" are split by the break, and "both" comes after a change of marker, which also
  // starts a new phrase.
  EXPECT_EQ(first.phrases().size(), 3u);
  EXPECT_EQ(all_notes(first).back().syllable, "both");
  EXPECT_EQ(all_notes(second).size(), 2u);
  EXPECT_EQ(all_notes(second).back().syllable, "both");
}

// The limit counts stored notes, not lines in the file. Under P3, 10000 lines make 20000 notes and
// pass, and one more line goes over. On a single track the same edge lies between 20000 and 20001
// lines. All notes end within about 2500 s, so the six-hour check does not interfere.
TEST(UltraStar, NotesForBothTracksCountTwiceTowardsTheLimit) {
  UltraStarText ten_thousand = UltraStarText::song();
  ten_thousand.line("P3");
  for (int i = 0; i < 10000; ++i) ten_thousand.note(':', i, 1, 0);
  EXPECT_TRUE(parse_ultrastar(ten_thousand.bytes(), kFolder).has_value());
  ten_thousand.note(':', 10000, 1, 0);
  EXPECT_EQ(parse_ultrastar(ten_thousand.bytes(), kFolder).error().message(), "too many notes: limit 20000");

  UltraStarText single = UltraStarText::song();
  for (int i = 0; i < 20000; ++i) single.note(':', i, 1, 0);
  EXPECT_TRUE(parse_ultrastar(single.bytes(), kFolder).has_value());
  single.note(':', 20000, 1, 0);
  EXPECT_TRUE(parse_ultrastar(single.bytes(), kFolder).error().is<FormatError::TooManyNotes>());
}

// Beats count from an offset that each break moves forward. With two numbers the second is added,
// with one number that one: "- 10 20" sets the offset to 20, and "- 10" then makes it 30. The
// value of RELATIVE is matched without regard to case.
TEST(UltraStar, RelativeMode) {
  const auto parsed = parse_ok(UltraStarText::song().header("RELATIVE", "YeS")
                                   .note(':', 0, 4, 0, "a").line("- 10 20").note(':', 0, 4, 0, "b")
                                   .line("- 10").note(':', 0, 4, 0, "c").line("- x").note(':', 4, 4, 0, "d")
                                   .line("P1").note(':', 100, 4, 0, "e"));
  const auto notes = all_notes(parsed.song.main_track());
  ASSERT_EQ(notes.size(), 5u);
  const double beat = 0.125;
  EXPECT_DOUBLE_EQ(notes[1].start, 20 * beat);
  EXPECT_DOUBLE_EQ(notes[2].start, 30 * beat);
  EXPECT_DOUBLE_EQ(notes[3].start, 34 * beat);  // the broken break changed nothing
  EXPECT_DOUBLE_EQ(notes[4].start, 100 * beat);  // P resets the offset
  EXPECT_EQ(parsed.warnings,
            (std::vector<SongWarning>{{11, "разрыв фразы без допустимого числа, смещение не изменено"}}));

  // Outside relative mode a break with numbers only ends the phrase.
  const auto plain = parse_ok(UltraStarText::song().note(':', 0, 4, 0).line("- 10 20").note(':', 8, 4, 0));
  EXPECT_EQ(plain.song.main_track().phrases().size(), 2u);
  // 8 * 0.125 = 1.0 s. If the break had shifted the offset by 20, the note would start at beat 28,
  // or 3.5 s.
  EXPECT_DOUBLE_EQ(all_notes(plain.song.main_track())[1].start, 1.0);
}

// The line after E would raise a warning and the last note would raise the count to two, so the
// two checks show that neither was read.
TEST(UltraStar, EndStopsReading) {
  const auto parsed = parse_ok(UltraStarText::song().note(':', 0, 4, 0).line("E").line("garbage").note(':', 8, 4, 0));
  EXPECT_EQ(parsed.song.note_count(), 1u);
  EXPECT_TRUE(parsed.warnings.empty());
}

// Header names are trimmed and matched without regard to case, and the value starts after the
// first colon, so "a:b" survives whole. A blank line does not end the header, but the first note
// does: the later "#TITLE:Body" leaves the title alone.
TEST(UltraStar, HeaderRules) {
  // The capture has to exist before the parse whose log entries it is asked for below.
  tarlumen::testing::LogCapture capture;
  const auto parsed = parse_ok(UltraStarText()
                                   .header(" title ", "First")   // 1
                                   .line("#no colon here")        // 2
                                   .header("ARTIST", "a:b")        // 3
                                   .header("Title", "Second")      // 4
                                   .header("BPM", "120")           // 5
                                   .line("")                       // 6
                                   .header("Weird", "x")           // 7
                                   .header("AUDIO", "")            // 8
                                   .header("MP3", "sub\\song.mp3") // 9
                                   .note(':', 0, 4, 0)             // 10
                                   .line("#TITLE:Body"));          // 11: an ordinary body line now
  EXPECT_EQ(parsed.song.meta().title, "Second");
  EXPECT_EQ(parsed.song.meta().artist, "a:b");
  // The empty #AUDIO does not hide #MP3, and the backslash is turned into a forward slash.
  EXPECT_EQ(parsed.song.audio(), kFolder / "sub/song.mp3");
  EXPECT_EQ(parsed.warnings, (std::vector<SongWarning>{{2, "заголовок без двоеточия пропущен"},
                                                       {4, "заголовок #TITLE повторяется, взято последнее значение"},
                                                       {11, "нераспознанная строка пропущена"}}));
  // An unknown header is only logged, under its upper-case name. It adds no warning, which is why
  // the count logged at the end is 3.
  const auto ignored = capture.once("ultrastar header ignored");
  EXPECT_EQ(ignored.field("header"), "WEIRD");
  EXPECT_EQ(ignored.field("line"), "7");
  const auto done = capture.once("ultrastar parsed");
  EXPECT_EQ(done.field("notes"), "1");
  EXPECT_EQ(done.field("encoding"), "UTF-8");
  EXPECT_EQ(done.field("warnings"), "3");
}

// Optional metadata never stops the parse here: a bad value is dropped with a warning, and an
// empty #VIDEO is dropped silently. Missing audio, title and artist are warnings without a line.
TEST(UltraStar, MetadataValuesAndWarnings) {
  const auto parsed = parse_ok(UltraStarText()
                                   .header("BPM", "300")            // 1
                                   .header("YEAR", "1999-2000")     // 2
                                   .header("COVER", "../x.jpg")     // 3
                                   .header("BACKGROUND", "bg.jpg")  // 4
                                   .header("VIDEO", "")             // 5
                                   .header("VIDEOGAP", "0,5")       // 6
                                   .header("START", "12.5")         // 7
                                   .header("END", "90000")          // 8
                                   .header("LANGUAGE", "Russian")   // 9
                                   .header("GAP", "abc")            // 10
                                   .note(':', 0, 4, 0));
  const auto& meta = parsed.song.meta();
  // The first four digits in a row are taken from "1999-2000".
  EXPECT_EQ(meta.year, 1999);
  EXPECT_EQ(meta.cover, std::nullopt);
  EXPECT_EQ(meta.background, kFolder / "bg.jpg");
  EXPECT_EQ(meta.video, std::nullopt);
  EXPECT_EQ(meta.video_gap, 0.5);
  // START is read in seconds but END in milliseconds, so 12.5 stays 12.5 while 90000 becomes 90.0.
  EXPECT_EQ(meta.start, 12.5);
  EXPECT_EQ(meta.end, 90.0);
  EXPECT_EQ(meta.language, "Russian");
  EXPECT_EQ(meta.genre, std::nullopt);
  EXPECT_EQ(meta.gap, 0.0);
  EXPECT_EQ(parsed.song.audio(), std::nullopt);
  EXPECT_EQ(parsed.warnings, (std::vector<SongWarning>{
                                 {10, "значение #GAP не является числом, заголовок пропущен"},
                                 {std::nullopt, "нет заголовка #AUDIO/#MP3"},
                                 {std::nullopt, "нет заголовка #TITLE"},
                                 {std::nullopt, "нет заголовка #ARTIST"},
                                 {3, "небезопасный путь в #COVER, заголовок пропущен"},
                             }));

  const auto negative = parse_ok(UltraStarText::song().header("END", "-5").header("START", "-1").header("YEAR", "12")
                                     .header("YEAR", "12345").note(':', 0, 4, 0));
  EXPECT_EQ(negative.song.meta().end, std::nullopt);
  EXPECT_EQ(negative.song.meta().start, std::nullopt);
  // The last #YEAR wins, and "12345" is cut to its first four digits.
  EXPECT_EQ(negative.song.meta().year, 1234);
  EXPECT_TRUE(has_warning(negative.warnings, 5, "значение #END отрицательно, заголовок пропущен"));
  EXPECT_TRUE(has_warning(negative.warnings, 6, "значение #START отрицательно, заголовок пропущен"));

  // "19x9" has digit runs of two and one, so no year can be taken from it.
  const auto no_digits = parse_ok(UltraStarText::song().header("YEAR", "19x9").note(':', 0, 4, 0));
  EXPECT_EQ(no_digits.warnings, (std::vector<SongWarning>{{5, "в #YEAR нет четырёх цифр подряд, заголовок пропущен"}}));
}

// song() alone yields song.mp3, so getting a.ogg shows that #AUDIO wins when both names are
// present.
TEST(UltraStar, AudioTakesPrecedenceOverMp3) {
  const auto parsed = parse_ok(UltraStarText::song().header("AUDIO", "a.ogg").note(':', 0, 4, 0));
  EXPECT_EQ(parsed.song.audio(), kFolder / "a.ogg");
}

// The bytes are Windows-1251 but the expected strings are UTF-8, so the reader has to detect the
// encoding and convert titles, paths and syllables alike. A carriage return left on a line would
// show up at the end of these values, for example in "лин".
TEST(UltraStar, CrLfLinesAndRussianWindows1251Song) {
  const std::string utf8 =
      "#TITLE:Калинка\r\n#ARTIST:Народная\r\n#MP3:калинка.mp3\r\n#BPM:200\r\n"
      ": 0 4 5 Ка\r\n: 4 4 5 лин\r\n: 8 4 7 ка\r\n- 14\r\n: 16 4 5  мо\r\n: 20 8 4 я!\r\nE\r\n";
  const std::string cp1251 = testing::encode_as(utf8, "WINDOWS-1251");
  const auto result = parse_ultrastar(testing::bytes_of(cp1251), kFolder);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->encoding, "windows-1251");
  EXPECT_EQ(result->song.meta().title, "Калинка");
  EXPECT_EQ(result->song.audio(), kFolder / "калинка.mp3");
  const auto notes = all_notes(result->song.main_track());
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_EQ(notes[1].syllable, "лин");
  EXPECT_EQ(notes[3].syllable, " мо");
  EXPECT_EQ(result->song.main_track().phrases().size(), 2u);
  EXPECT_TRUE(result->warnings.empty());
}

// Skips leading spaces and tabs, takes an optional sign and digits, and hands back the text after
// them. Unlike a note line, the token may be followed directly by letters.
TEST(UltraStar, IntToken) {
  const auto t = ultrastar::parse_int_token(" \t12abc");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->value, 12);
  EXPECT_EQ(t->rest, "abc");
  // The lowest 64-bit value has no positive counterpart, so reading the digits as a positive
  // number and then negating them would fail here.
  EXPECT_EQ(ultrastar::parse_int_token("-9223372036854775808")->value, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(ultrastar::parse_int_token("+7")->value, 7);
  // One above the largest 64-bit value gives no token, rather than a clamped or wrapped number.
  EXPECT_FALSE(ultrastar::parse_int_token("9223372036854775808"));
  EXPECT_FALSE(ultrastar::parse_int_token("-"));
  EXPECT_FALSE(ultrastar::parse_int_token(" x1"));
}

// Of 250 warnings the first 200 are kept and one summary entry counts the other 50, which makes
// 201. The valid note at the end keeps the song from failing for lack of notes.
TEST(UltraStar, WarningFloodIsCappedWithSummary) {
  UltraStarText t = UltraStarText::song();
  for (int i = 0; i < 250; ++i) t.line("junk");
  t.note(':', 0, 4, 0);
  const auto parsed = parse_ok(t);
  ASSERT_EQ(parsed.warnings.size(), 201u);
  EXPECT_EQ(parsed.warnings.back().message, "ещё 50 предупреждений не показано");
}

}  // namespace
}  // namespace tarlumen::formats

namespace tarlumen::formats {
namespace {

TEST(UltraStar, StoredEndMayNotRoundPastSixHours) {
  // At 97 BPM beat 139680 lies exactly at 21600 s on the grid, but start + duration of a note
  // from beat 139676 of 4 beats rounds to 21600.000000000004: it is skipped like a late note.
  const auto parsed = parse_ok(UltraStarText().header("BPM", "97").header("TITLE", "t").header("ARTIST", "a")
                                   .header("MP3", "a.mp3").note(':', 0, 4, 0).note(':', 139676, 4, 0));
  EXPECT_EQ(parsed.song.note_count(), 1u);
  EXPECT_EQ(parsed.warnings, (std::vector<SongWarning>{{6, "нота заканчивается позже шести часов, нота пропущена"}}));
}

}  // namespace
}  // namespace tarlumen::formats

namespace tarlumen::formats {
namespace {

TEST(UltraStar, TagsUseFullUnicodeUpperCase) {
  // "ı" (dotless i) upper-cases to "I", so this is the TITLE header; Cyrillic tags are unknown.
  tarlumen::testing::LogCapture capture;
  const auto parsed = parse_ok(UltraStarText::song().header("tıtle", "Dotless").header("название", "x").note(':', 0, 4, 0));
  // song() already sets a title, so "Dotless" appears only if the tag was recognized as a repeated
  // #TITLE, where the last value wins. Upper-casing ASCII letters alone would leave the "ı" and
  // miss it.
  EXPECT_EQ(parsed.song.meta().title, "Dotless");
  EXPECT_EQ(capture.once("ultrastar header ignored").field("header"), "НАЗВАНИЕ");
}

}  // namespace
}  // namespace tarlumen::formats
