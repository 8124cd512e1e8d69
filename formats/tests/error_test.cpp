// Shared reader helpers: error texts, the warning cap, shorten, media path checks, decimal
// numbers, encodings and file labels.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/formats/error.hpp"
#include "tarlumen/formats/source.hpp"
#include "tarlumen/formats/text.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::formats {
namespace {

using testing::bytes_of;
using testing::encode_as;

// Pins the exact wording, since message() is compared as a whole string. TooLarge takes the actual
// size first and the limit second. The Song variant passes the core error's own text through
// without adding a prefix.
TEST(FormatErrorText, EveryVariantHasItsText) {
  const std::vector<std::pair<FormatError, std::string>> cases = {
      {FormatError::Read{"a.txt: No such file or directory"}, "file cannot be read: a.txt: No such file or directory"},
      {FormatError::TooLarge{2097153, 2097152}, "file is too large: 2097153 bytes, limit 2097152"},
      {FormatError::UnsupportedFileType{"song.json"}, "unsupported file type: song.json"},
      {FormatError::MissingHeader{"BPM"}, "missing required header #BPM"},
      {FormatError::InvalidValue{"BPM", "abc"}, "invalid value of #BPM: abc"},
      {FormatError::UnsafePath{"../x.mp3"}, "unsafe path in song file: ../x.mp3"},
      {FormatError::NoNotes{}, "song has no notes"},
      {FormatError::TooManyNotes{20000}, "too many notes: limit 20000"},
      {FormatError::InvalidMidi{"too many events"}, "invalid MIDI file: too many events"},
      {FormatError::MidiTrackMissing{3}, "MIDI track 3 does not exist"},
      {FormatError::InvalidJson{"not a tarlumen file"}, "invalid song JSON: not a tarlumen file"},
      {FormatError::UnsupportedVersion{2}, "unsupported song format version 2"},
      {FormatError::Song{core::SongError::notes_overlap(1)}, "notes are not ordered or overlap at index 1"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.message(), text);
}

// The cap is 200 warnings plus one summary: of 250 pushed, 200 are kept and the last entry, which
// has no line number, reports the other 50. raised() still counts all 250.
TEST(WarningCollector, KeepsTwoHundredAndSummarisesTheRest) {
  WarningCollector many;
  for (int i = 0; i < 250; ++i) many.push_str(static_cast<std::size_t>(i + 1), "w");
  EXPECT_EQ(many.raised(), 250u);
  // finish() is called on an rvalue and uses the collector up, so raised() has to be read before
  // it.
  const auto kept = std::move(many).finish();
  ASSERT_EQ(kept.size(), 201u);
  EXPECT_EQ(kept[199], (SongWarning{200, "w"}));
  EXPECT_EQ(kept[200], (SongWarning{std::nullopt, "ещё 50 предупреждений не показано"}));

  // Exactly at the cap nothing was dropped, so no summary entry is added and the size stays 200,
  // not 201.
  WarningCollector exact;
  for (int i = 0; i < 200; ++i) exact.push(std::nullopt, "w");
  EXPECT_EQ(std::move(exact).finish().size(), 200u);
}

TEST(WarningCollector, LogsEachKeptWarningAtDebug) {
  // The capture has to exist before the first push, because entries are logged as warnings are
  // pushed; this test never calls finish().
  tarlumen::testing::LogCapture capture;
  WarningCollector c;
  c.push_str(7, "нераспознанная строка пропущена");
  for (int i = 0; i < 300; ++i) c.push_str(std::nullopt, "x");
  // 301 warnings were pushed, yet only the 200 kept ones reach the log, so a badly broken file
  // cannot flood it.
  EXPECT_EQ(capture.count("song file warning"), 200u);
  const auto first = capture.with_message("song file warning").front();
  EXPECT_EQ(first.level, log::Level::Debug);
  EXPECT_EQ(first.target, "tarlumen_formats::error");
  EXPECT_EQ(first.field("line"), "7");
  EXPECT_EQ(first.field("message"), "нераспознанная строка пропущена");
}

TEST(Shorten, CutsAtOneHundredTwentyCharacters) {
  const std::string ascii120(120, 'a');
  EXPECT_EQ(shorten(ascii120), ascii120);
  // The ellipsis comes on top of the 120 kept characters, so a shortened text is 121 characters
  // long.
  EXPECT_EQ(shorten(ascii120 + "b"), ascii120 + "…");
  std::string cyrillic120;
  for (int i = 0; i < 120; ++i) cyrillic120 += "ж";
  EXPECT_EQ(shorten(cyrillic120), cyrillic120);  // 240 bytes, 120 characters
  EXPECT_EQ(shorten(cyrillic120 + "ж"), cyrillic120 + "…");
}

// Accepted paths come back normalised: outer whitespace trimmed, backslashes turned into slashes,
// "." and empty components dropped. A colon is refused as the second character, where a drive
// letter would put it, so "a:b" fails and "ab:c" passes. Any ".." component is refused, even when
// the path would end up inside the folder, as in "a/../b.mp3". The input with a NUL passes its
// length, 7, because the string would otherwise end at the NUL and become plain "a".
TEST(SafeRelativePath, AcceptsCleanRelativePathsAndRefusesTheRest) {
  struct Case {
    std::string input;
    std::optional<std::string> expected;  // none: refused
  };
  const std::vector<Case> cases = {
      {"audio\\song.mp3", "audio/song.mp3"},
      {"./a//b.ogg", "a/b.ogg"},
      {" cover.jpg\t", "cover.jpg"},
      {"ab:c", "ab:c"},
      {"/x.mp3", std::nullopt},
      {"C:\\x.mp3", std::nullopt},
      {"c:x.mp3", std::nullopt},
      {"a:b", std::nullopt},
      {"я:b", std::nullopt},  // the second character, not byte
      {"a/../b.mp3", std::nullopt},
      {"..", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\\\\server\\share\\x.mp3", std::nullopt},
      {std::string("a\0b.mp3", 7), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = safe_relative_path(c.input);
    if (c.expected) {
      // ASSERT stops the test here, so the next line never dereferences a refused result.
      ASSERT_TRUE(result.has_value()) << c.input;
      EXPECT_EQ(*result, *c.expected) << c.input;
    } else {
      ASSERT_FALSE(result.has_value()) << c.input;
      EXPECT_TRUE(result.error().is<FormatError::UnsafePath>());
    }
  }
  // The refusal quotes the trimmed text before the separator change.
  EXPECT_EQ(safe_relative_path("  ..\\x.mp3 ").error().message(), "unsafe path in song file: ..\\x.mp3");
}

// Comma and point both work as the decimal mark, but only once, so "1,2,3" is refused. The range
// ends differ: "1e-400" underflows to 0.0 and is accepted, while "1e400" overflows and is refused
// like "inf".
TEST(ParseDecimal, ReadsDecimalCommaAndRefusesNonFinite) {
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {" 120,5 ", 120.5}, {"-3", -3.0}, {"+2.5", 2.5}, {".5", 0.5}, {"5.", 5.0}, {"1e3", 1000.0}, {"2,5E-1", 0.25},
      {"1e-400", 0.0},    {"abc", {}},  {"", {}},      {"inf", {}}, {"NaN", {}}, {"1e400", {}},   {"1,2,3", {}},
      {"0x10", {}},       {"1e", {}},   {"-", {}},     {".", {}},   {"1 2", {}},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(parse_decimal(input), expected) << input;
}

// A realistic Russian song as it comes from older tools: windows-1251, not valid UTF-8.
constexpr std::string_view kKalinka =
    "#TITLE:Калинка\n#ARTIST:Народная песня\n#LANGUAGE:Русский\n#BPM:200\n"
    ": 0 4 5 Ка\n: 4 4 5 лин\n: 8 4 7 ка,\n: 12 4 5  ка\n: 16 4 4 лин\n: 20 4 2 ка,\n"
    "- 26\n: 28 4 0 ка\n: 32 4 2 лин\n: 36 8 4 ка\n: 44 4 5  мо\n: 48 8 7 я!\n"
    "- 60\n: 62 4 7 В са\n: 66 4 5 ду\n: 70 4 4  я\n: 74 4 2 го\n: 78 4 0 да\n: 82 4 2  ма\n: 86 4 4 лин\n: 90 8 5 ка\n";

TEST(Encoding, DetectsAndDecodesWindows1251Russian) {
  const std::string cp1251 = encode_as(kKalinka, "WINDOWS-1251");
  // If the bytes happened to be valid UTF-8, the detection below would prove nothing about
  // windows-1251, so this is checked first.
  ASSERT_FALSE(tarlumen::text::is_valid_utf8(cp1251));
  EXPECT_EQ(detect_encoding(cp1251), Encoding::Windows1251);
  EXPECT_EQ(decode_text(cp1251, Encoding::Windows1251), kKalinka);
  EXPECT_EQ(encoding_name(Encoding::Windows1251), "windows-1251");
}

TEST(Encoding, Utf8WithByteOrderMarkAndWindows1252) {
  const std::string bom = "\xEF\xBB\xBF#TITLE:Ёж";
  EXPECT_EQ(detect_encoding(bom), Encoding::Utf8);
  // The three mark bytes are removed in decoding; left in, they would stand before "#TITLE" and
  // hide the first tag.
  EXPECT_EQ(decode_text(bom, Encoding::Utf8), "#TITLE:Ёж");
  EXPECT_EQ(detect_encoding(std::string_view("")), Encoding::Utf8);
  // A mark followed by broken UTF-8 is still UTF-8; the broken byte becomes U+FFFD.
  EXPECT_EQ(decode_text(std::string_view("\xEF\xBB\xBF" "a\xFF"), Encoding::Utf8), "a\xEF\xBF\xBD");

  const std::string french = encode_as("#TITLE:Ça été déjà vu à Noël, café crème\n#ARTIST:Éloïse\n", "WINDOWS-1252");
  // Validity alone cannot settle this case: byte 0xE9 is é in windows-1252 and й in windows-1251,
  // so the detector has to weigh which reading is the likelier text.
  EXPECT_EQ(detect_encoding(french), Encoding::Windows1252);
  EXPECT_EQ(decode_text(french, Encoding::Windows1252), "#TITLE:Ça été déjà vu à Noël, café crème\n#ARTIST:Éloïse\n");
  // Bytes the code page leaves undefined become U+FFFD.
  EXPECT_EQ(decode_text(std::string_view("a\x81" "b"), Encoding::Windows1252), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(decode_text(std::string_view("\x98"), Encoding::Windows1251), "\xEF\xBF\xBD");
  // The expected letter is the Cyrillic А (U+0410), not the Latin A that looks the same. The input
  // is a byte vector here, where the calls above pass strings.
  EXPECT_EQ(decode_text(bytes_of("\xC0"), Encoding::Windows1251), "А");
}

// The label is what follows the last slash, so a path ending in a slash gives an empty label. Bad
// bytes become U+FFFD, which keeps the label valid UTF-8 for messages, and the length limit is
// that of shorten: 130 letters become 120 and an ellipsis.
TEST(FileLabel, FinalComponentShortenedWithReplacementForBadBytes) {
  EXPECT_EQ(source::file_label("/songs/a/Song.txt"), "Song.txt");
  EXPECT_EQ(source::file_label("/songs/a/"), "");
  EXPECT_EQ(source::file_label(""), "");
  EXPECT_EQ(source::file_label("/songs/bad\xFFname.txt"), "bad\xEF\xBF\xBDname.txt");
  EXPECT_EQ(source::file_label("/x/" + std::string(130, 'n')), std::string(120, 'n') + "…");
}

}  // namespace
}  // namespace tarlumen::formats
