/*
 * Checks integer arithmetic that must not wrap: mul_div, which computes a * b / c with a chosen
 * rounding, and the saturating sat_sub and sat_add. Tables of worked cases cover the unsigned and
 * the signed form, mostly around the ends of the 64-bit range. Where a 128-bit integer exists, a
 * random comparison also holds the portable division against the wide one, so both builds give the
 * same results.
 */
#include "tarlumen/core/mul_div.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen {
namespace {

constexpr std::uint64_t u_max = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t i_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i_min = std::numeric_limits<std::int64_t>::min();

// One row for a * b / c, shared by the signed and unsigned tables; why is printed when the row
// fails.
template <typename T>
struct Case {
  T a, b, c;
  Rounding rounding;
  T expected;
  const char* why;
};

// The product has to be kept in full before dividing: u_max * 2 / 3 fits 64 bits although u_max *
// 2 does not. The row just above 64 bits is u_max * u_max / (u_max - 1), slightly more than u_max
// + 1. In the last row the remainder is u_max - 1, and doubling it to compare with the divisor
// would itself overflow.
TEST(MulDiv, UnsignedRoundsAndSaturates) {
  const std::vector<Case<std::uint64_t>> cases = {
      {7, 3, 2, Rounding::down, 10, "21 / 2 floored"},
      {7, 3, 2, Rounding::up, 11, "21 / 2 raised"},
      {7, 3, 2, Rounding::nearest, 11, "a half goes up"},
      {10, 1, 3, Rounding::nearest, 3, "a third goes down"},
      {20, 1, 3, Rounding::nearest, 7, "two thirds go up"},
      {12, 1, 4, Rounding::up, 3, "exact stays exact"},
      {u_max, u_max, u_max, Rounding::down, u_max, "the product needs 128 bits"},
      {u_max, 2, 3, Rounding::down, 12297829382473034410u, "2^65 - 2 over 3"},
      {u_max, 2, 1, Rounding::down, u_max, "quotient beyond 64 bits saturates"},
      {u_max, 1, 1, Rounding::up, u_max, "largest exact value"},
      {u_max, u_max, u_max - 1, Rounding::down, u_max, "just above 64 bits saturates"},
      {5, 7, 0, Rounding::down, u_max, "a zero divisor saturates"},
      {0, 7, 0, Rounding::down, 0, "a zero product over zero is zero"},
      {3, u_max, u_max, Rounding::nearest, 3, "remainder zero with the largest divisor"},
      {1, u_max - 1, u_max, Rounding::nearest, 1, "a remainder above half of the largest divisor"},
  };
  for (const auto& c : cases) EXPECT_EQ(mul_div(c.a, c.b, c.c, c.rounding), c.expected) << c.why;
}

// Down means toward minus infinity and up toward plus infinity, whatever the signs: -21 / 2 gives
// -11 and -10. Nearest sends a half upward, so -10.5 becomes -10 and not -11. Division in C++
// truncates toward zero, which matches down only for quotients that are exact or not negative.
// Over a zero divisor the sign of the product picks the end of the range.
TEST(MulDiv, SignedRoundsTowardTheRightSide) {
  const std::vector<Case<std::int64_t>> cases = {
      {-7, 3, 2, Rounding::down, -11, "-10.5 floored"},
      {-7, 3, 2, Rounding::up, -10, "-10.5 raised"},
      {-7, 3, 2, Rounding::nearest, -10, "a negative half goes up too"},
      {-20, 1, 3, Rounding::nearest, -7, "-6.67 to the nearest"},
      {-10, 1, 3, Rounding::nearest, -3, "-3.33 to the nearest"},
      {7, 3, -2, Rounding::down, -11, "a negative divisor"},
      {-7, -3, -2, Rounding::up, -10, "three signs"},
      {-7, -3, 2, Rounding::down, 10, "two signs cancel"},
      {-1, 1, 12, Rounding::down, -1, "floor of a small negative"},
      {i_min, 1, 1, Rounding::down, i_min, "the most negative value is exact"},
      {i_min, -1, 1, Rounding::down, i_max, "its negation saturates"},
      {i_min, 1, -1, Rounding::down, i_max, "also through the divisor"},
      {i_min, i_min, i_min, Rounding::down, i_min, "2^126 / -2^63"},
      {i_max, i_max, 1, Rounding::down, i_max, "large positive saturates"},
      {i_max, -i_max, 1, Rounding::down, i_min, "large negative saturates"},
      {i_min, 3, 2, Rounding::down, i_min, "beyond the minimum by rounding"},
      {-5, 7, 0, Rounding::down, i_min, "a zero divisor saturates by sign"},
      {0, -7, 0, Rounding::down, 0, "a zero product is zero"},
  };
  for (const auto& c : cases) EXPECT_EQ(mul_div(c.a, c.b, c.c, c.rounding), c.expected) << c.why;
}

TEST(SatSub, SaturatesBothWays) {
  EXPECT_EQ(sat_sub(std::int64_t{5}, std::int64_t{8}), -3);
  EXPECT_EQ(sat_sub(i_max, std::int64_t{-1}), i_max);
  EXPECT_EQ(sat_sub(i_min, std::int64_t{1}), i_min);
  // The true result is 2^63, one more than i_max. Negating the second operand first would
  // overflow, since i_min has no positive counterpart.
  EXPECT_EQ(sat_sub(std::int64_t{0}, i_min), i_max);
  // Here and in the next line the result is exact and just fits: -1 + 2^63 is i_max, and -1 -
  // i_max is i_min. Saturating too early would not show in these two values, but wrapping would.
  EXPECT_EQ(sat_sub(std::int64_t{-1}, i_min), i_max);
  EXPECT_EQ(sat_sub(std::int64_t{-1}, i_max), i_min);
}

TEST(SatAdd, SignedPlusUnsignedSaturates) {
  EXPECT_EQ(sat_add(std::int64_t{-5}, std::uint64_t{3}), -2);
  EXPECT_EQ(sat_add(std::int64_t{-5}, std::uint64_t{8}), 3);
  // Exact, not saturated: -2^63 + 2^64 - 1 = 2^63 - 1.
  EXPECT_EQ(sat_add(i_min, u_max), i_max);
  EXPECT_EQ(sat_add(i_min, std::uint64_t{0}), i_min);
  // 2^63 does not fit the signed type, so converting the second operand before adding would lose
  // the sum, which is 0.
  EXPECT_EQ(sat_add(i_min, std::uint64_t{1} << 63), 0);
  EXPECT_EQ(sat_add(i_max, std::uint64_t{1}), i_max);
  EXPECT_EQ(sat_add(std::int64_t{0}, u_max), i_max);
  EXPECT_EQ(sat_add(std::int64_t{1}, std::uint64_t{i_max - 1}), i_max);
}

#if defined(TARLUMEN_HAS_INT128)
// The portable path must give what the 128-bit integer gives, on random and edge operands.
TEST(MulDiv, PortablePathAgreesWithTheWideInteger) {
  // A constant seed gives the same operands on each run, so a failure can be repeated.
  std::mt19937_64 rng(19);
  const std::uint64_t edges[] = {0, 1, 2, 3, 0xFFFFFFFFu, 0x100000000u, u_max / 2, u_max / 2 + 1, u_max - 1, u_max};
  // A quarter of the draws are edge values, a quarter are shifted right by 0 to 63 bits so that
  // small numbers turn up, and the rest are full width. Uniform draws alone would almost never be
  // small or sit on an edge.
  auto pick = [&]() -> std::uint64_t {
    switch (rng() % 4) {
      case 0: return edges[rng() % std::size(edges)];
      case 1: return rng() >> (rng() % 64);  // every magnitude
      default: return rng();
    }
  };
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t a = pick(), b = pick();
    std::uint64_t c = pick();
    // The tables above cover the zero divisor; here it is replaced so that both paths get a valid
    // division.
    if (c == 0) c = 1;
    const auto wide = detail::mul_divmod_int128(a, b, c);
    const auto portable = detail::mul_divmod_portable(a, b, c);
    ASSERT_EQ(portable.overflow, wide.overflow) << a << " * " << b << " / " << c;
    // After an overflow only the flag is compared, not the quotient or the remainder.
    if (wide.overflow) continue;
    ASSERT_EQ(portable.quotient, wide.quotient) << a << " * " << b << " / " << c;
    ASSERT_EQ(portable.remainder, wide.remainder) << a << " * " << b << " / " << c;
  }
}
#endif

}  // namespace
}  // namespace tarlumen
