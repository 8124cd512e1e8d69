/*
 * Pins down which texts parse_plain_decimal takes and where significant_exponent places a number's
 * first digit. The parser is asked for a double or a float and returns the value or an error:
 * malformed, too_large or too_small. The cases move from the form of the text, to the range of the
 * type, to the bare decimal exponent, which is given even for numbers no double can hold.
 */
#include "tarlumen/core/decimal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tarlumen {
namespace {

using text::DecimalError;
using text::parse_plain_decimal;

TEST(PlainDecimal, AcceptsOnlyTheStrictForm) {
  struct Case {
    std::string_view text;
    std::expected<double, DecimalError> expected;
  };
  const auto bad = std::unexpected(DecimalError::malformed);
  const std::vector<Case> cases = {
      {"5", 5.0},     {"+2.5", 2.5},   {"-3", -3.0},  {".5", 0.5},     {"5.", 5.0},     {"1e3", 1000.0},
      {"2.5E-1", 0.25}, {"007", 7.0},  {"", bad},     {"+", bad},      {".", bad},      {"e1", bad},
      {"1e", bad},    {"1e+", bad},    {"inf", bad},  {"nan", bad},    {"0x10", bad},   {" 1", bad},
      {"1 ", bad},    {"1,5", bad},    {"--1", bad},  {"1.5f", bad},   {"1'000", bad},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_plain_decimal<double>(c.text), c.expected) << c.text;
}

// Out of range is told apart by direction, in the range of the type asked for.
TEST(PlainDecimal, RangeErrorsFollowTheType) {
  EXPECT_EQ(parse_plain_decimal<double>("1e400"), std::unexpected(DecimalError::too_large));
  EXPECT_EQ(parse_plain_decimal<double>("-1e400"), std::unexpected(DecimalError::too_large));
  EXPECT_EQ(parse_plain_decimal<double>("1e-400"), std::unexpected(DecimalError::too_small));
  // An exponent of 20 digits does not fit a 64-bit integer, so it must neither wrap nor be called
  // malformed; its sign still decides the direction.
  EXPECT_EQ(parse_plain_decimal<double>("1e99999999999999999999"), std::unexpected(DecimalError::too_large));
  EXPECT_EQ(parse_plain_decimal<double>("1e-99999999999999999999"), std::unexpected(DecimalError::too_small));
  // The largest float is about 3.4e38, so this text fails as a float, while the same text parses
  // as a double below.
  EXPECT_EQ(parse_plain_decimal<float>("1e39"), std::unexpected(DecimalError::too_large));
  EXPECT_EQ(parse_plain_decimal<float>("1e-50"), std::unexpected(DecimalError::too_small));
  // Many integer digits against a negative exponent: 10^800 * 10^-400 overflows.
  const std::string big = "1" + std::string(800, '0') + "e-400";
  EXPECT_EQ(parse_plain_decimal<double>(big), std::unexpected(DecimalError::too_large));
  // The mirror case: 10^300 * 10^-800 is 10^-500, below the smallest double.
  const std::string tiny = "1" + std::string(300, '0') + "e-800";
  EXPECT_EQ(parse_plain_decimal<double>(tiny), std::unexpected(DecimalError::too_small));
  EXPECT_EQ(parse_plain_decimal<double>("1e39"), 1e39);
  EXPECT_EQ(parse_plain_decimal<float>("1.25"), 1.25f);
  // -0.0 compares equal to 0.0, so only the sign bit shows that the minus was kept.
  const auto negative_zero = parse_plain_decimal<double>("-0.0");
  ASSERT_TRUE(negative_zero);
  EXPECT_TRUE(std::signbit(*negative_zero));
}

// The result is the e in 0.d... * 10^e: -250 is -0.250 * 10^3 and gives 3, 0.05 is 0.5 * 10^-1 and
// gives -1. Sign and leading zeros do not count, and a written exponent is added: 00120.5e-3 is
// 0.1205, which gives 0.
TEST(SignificantExponent, PlacesTheFirstSignificantDigit) {
  EXPECT_EQ(text::significant_exponent("5"), 1);
  EXPECT_EQ(text::significant_exponent("-250"), 3);
  EXPECT_EQ(text::significant_exponent("0.05"), -1);
  EXPECT_EQ(text::significant_exponent("1e400"), 401);
  EXPECT_EQ(text::significant_exponent("0.001e-400"), -402);
  EXPECT_EQ(text::significant_exponent("00120.5e-3"), 0);
}

}  // namespace
}  // namespace tarlumen
