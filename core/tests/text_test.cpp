/*
 * Pins the exact output of the UTF-8 text helpers, the saturating number helpers and the
 * thread-name helper. Most tests walk a table of inputs and expected texts; one instead checks two
 * helpers against each other, first on chosen samples and then on generated bytes. The expected
 * texts are compared byte for byte, so the narrow literals must be compiled as UTF-8. The tests
 * share no variables and can run in any order.
 */
#include "tarlumen/core/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tarlumen/core/numeric.hpp"
#include "tarlumen/core/thread.hpp"

namespace tarlumen {
namespace {

TEST(FormatF64, ShortestRoundTripWithoutExponent) {
  struct Case {
    double value;
    const char* text;
  };
  // The extremes rule out both exponent form and a fixed number of decimals: 1e16 must show all 17
  // digits, and 21600.000000001 would lose its tail at six decimals.
  const Case cases[] = {
      {2.5, "2.5"},
      {200.0, "200"},
      {1e-7, "0.0000001"},
      {-3.0, "-3"},
      {0.1, "0.1"},
      {1e16, "10000000000000000"},
      {21600.000000001, "21600.000000001"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {0.0, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::format_f64(c.value), c.text) << c.text;
}

TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(text::trim("\u3000 Анна\t\u00a0"), "Анна");
  EXPECT_EQ(text::trim("\u2028x y\u0085"), "x y");
  EXPECT_EQ(text::trim(" \t "), "");
  // Zero-width space is not White_Space and stays.
  EXPECT_EQ(text::trim("\u200bx"), "\u200bx");
  // Invalid bytes are kept.
  EXPECT_EQ(text::trim(" \xff "), "\xff");
}

TEST(SplitWhiteSpace, CutsAtEveryUnicodeWhiteSpace) {
  using Pieces = std::vector<std::string_view>;
  EXPECT_EQ(text::split_white_space("  ABBA  waterloo "), (Pieces{"ABBA", "waterloo"}));
  EXPECT_EQ(text::split_white_space("a\u00a0b\u3000c\u2028d\u0085e\tf"), (Pieces{"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(text::split_white_space("a\u200bb"), (Pieces{"a\u200bb"}));  // zero-width space is not White_Space
  EXPECT_EQ(text::split_white_space("\xff x"), (Pieces{"\xff", "x"}));
  EXPECT_TRUE(text::split_white_space(" \t\u2003 ").empty());
}

TEST(Utf8, ValidityReplacementAndCounting) {
  EXPECT_TRUE(text::is_valid_utf8("Привет"));
  EXPECT_FALSE(text::is_valid_utf8("a\xc3"));
  EXPECT_EQ(text::to_valid_utf8("a\xffz"), "a\uFFFDz");
  // After ED only 80 to 9F may follow, so ED fails alone and A0 and 80 are then stray bytes: three
  // replacements, not one.
  EXPECT_EQ(text::to_valid_utf8("\xed\xa0\x80"), "\uFFFD\uFFFD\uFFFD");  // a surrogate is not UTF-8
  EXPECT_EQ(text::code_point_count("Ёжик"), 4u);
  EXPECT_EQ(text::take_code_points("Ёжик", 2), "Ёж");
  // The position counts bytes: "Ё" takes two (0 to 2), and the bad byte is consumed as one (2 to
  // 3), so a loop over broken text still advances.
  std::size_t at = 0;
  EXPECT_EQ(text::next_char("Ё\xff", at), U'Ё');
  EXPECT_EQ(text::next_char("Ё\xff", at), U'\uFFFD');
  EXPECT_EQ(at, 3u);
}

TEST(Utf8, LettersAndDigitsOfEveryScript) {
  // Numbers count beyond decimal digits: the Roman numeral and the fraction must pass too.
  for (const char32_t cp : {U'a', U'Z', U'7', U'Ж', U'é', U'漢', U'٣', U'Ⅻ', U'½'}) {
    EXPECT_TRUE(text::is_alphanumeric(cp)) << static_cast<std::uint32_t>(cp);
  }
  for (const char32_t cp : {U' ', U'/', U'-', U'_', U'!', U'€', U'\u2014', U'\uFFFD'}) {
    EXPECT_FALSE(text::is_alphanumeric(cp)) << static_cast<std::uint32_t>(cp);
  }
}

// The word-at-a-time validator must accept exactly what the decoder behind to_valid_utf8 reads
// without a replacement, on every kind of sequence and at every position around a word.
TEST(Utf8, ValidatorAgreesWithTheDecoder) {
  // A replacement puts valid UTF-8 where invalid bytes stood, so the text comes back equal only if
  // nothing was replaced.
  const auto decodes_whole = [](const std::string& s) { return text::to_valid_utf8(s) == s; };
  // Covers overlong forms, a surrogate, a value above U+10FFFF, and sequences cut short at the
  // eighth byte or just after it.
  const std::vector<std::string> samples = {
      "", "plain ascii text", "Ёжик в тумане", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
      "\xF0\x9F\x8E\xA4 mic", "abcdefg\xC3", "\xC3\xA9", "12345678\xE2\x82", "\xFF", "\x80",
  };
  for (const auto& s : samples) EXPECT_EQ(text::is_valid_utf8(s), decodes_whole(s)) << s;
  // The fixed seed repeats the same strings on each run, so the index printed on failure
  // identifies the input.
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::string s(rng() % 24, '\0');
    for (char& c : s) {
      const unsigned r = rng() % 4;
      // Weighted towards ASCII letters, continuation bytes (80 to BF) and bytes from C0 up, since
      // uniform bytes would seldom form a multi-byte sequence.
      c = static_cast<char>(r == 0 ? 'a' + rng() % 26 : r == 1 ? 0x80 + rng() % 64 : r == 2 ? 0xC0 + rng() % 64 : rng() % 256);
    }
    ASSERT_EQ(text::is_valid_utf8(s), decodes_whole(s)) << i;
  }
}

TEST(JsonString, QuotesAndEscapes) {
  // The control-character row gives its length because a plain literal would end at the NUL. DEL
  // stays raw here, whereas `escape_controls` escapes it.
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"", R"("")"},
      {"plain Ёж", R"("plain Ёж")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string_view("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"/", R"("/")"},
  };
  for (const auto& c : cases) {
    // Starts non-empty to show that the call appends and keeps what is there.
    std::string out = "x";
    text::append_json_string(out, c.in);
    EXPECT_EQ(out, std::string("x").append(c.out)) << c.in;
  }
}

// A terminal line keeps its backslashes and letters; controls become escapes, bad UTF-8 U+FFFD.
TEST(TerminalText, ControlsEscapedAndInvalidUtf8Replaced) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"C:\\Music\\Ёж", "C:\\Music\\Ёж"},
      {"\x1b]0;T\x07\x1b[2J\rx\n\t", R"(\u001b]0;T\u0007\u001b[2J\rx\n\t)"},
      {std::string_view("\0\x7f", 2), R"(\u0000\u007f)"},
      {"mic\xFF\x1b", "mic\xEF\xBF\xBD\\u001b"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::escape_controls(c.in), c.out) << c.in;
}

TEST(SatCast, SaturatesAndMapsNanToZero) {
  EXPECT_EQ(sat_cast<std::uint8_t>(300.0), 255);
  EXPECT_EQ(sat_cast<std::uint8_t>(-1.0), 0);
  EXPECT_EQ(sat_cast<std::int32_t>(std::nan("")), 0);
  EXPECT_EQ(sat_cast<std::int64_t>(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(sat_cast<std::int64_t>(-1e300), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(sat_cast<std::uint64_t>(std::numeric_limits<double>::infinity()),
            std::numeric_limits<std::uint64_t>::max());
  // The cast drops the fraction towards zero, while `sat_round` takes a half away from zero.
  EXPECT_EQ(sat_cast<std::int32_t>(-2.9), -2);
  EXPECT_EQ(sat_round<std::int32_t>(-2.5), -3);
  // The bounds are reversed, which `std::clamp` leaves undefined; here the lower bound wins.
  EXPECT_EQ(safe_clamp(5, 10, 1), 10);
  // Plain 32-bit addition would wrap to 0x10.
  EXPECT_EQ(sat_add<std::uint32_t>(0xFFFFFFF0u, 0x20u), 0xFFFFFFFFu);
}

TEST(CaseMapping, FullMappingInTheRootLocale) {
  // Mapping can change the byte length: "İ" is two bytes, its lower case three.
  const struct {
    std::string_view in;
    std::string_view lower;
    std::string_view upper;
    const char* why;
  } cases[] = {
      {"ABBA Gold", "abba gold", "ABBA GOLD", "ASCII short path"},
      {"КИНО Группа", "кино группа", "КИНО ГРУППА", "Cyrillic"},
      {"ΟΔΟΣ", "οδος", "ΟΔΟΣ", "a capital sigma ending a word lowers to the final sigma"},
      {"Straße", "straße", "STRASSE", "one character may map to two"},
      {"İ", "i̇", "İ", "no Turkish rule: the root locale keeps the dot as a combining mark"},
      {"a\xff", "a\xff", "A\xff", "invalid bytes pass through, the rest is mapped"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::to_lower(c.in), c.lower) << c.why;
    EXPECT_EQ(text::to_upper(c.in), c.upper) << c.why;
  }
}

TEST(ThreadName, CutsToFifteenBytes) {
  // Linux allows 16 bytes including the terminator, so the 17-byte name loses its last two.
  EXPECT_EQ(os_thread_name("tarlumen-analysis"), "tarlumen-analys");
  EXPECT_EQ(os_thread_name("tarlumen-db"), "tarlumen-db");
  EXPECT_TRUE(set_current_thread_name("tarlumen-analysis"));
}

}  // namespace
}  // namespace tarlumen
