// Exact a * b / c: both wide paths produce quotient and remainder; the rounding and the
// saturation are shared.
#include "tarlumen/core/mul_div.hpp"

#include <limits>

namespace tarlumen {
namespace detail {

WideQuotient mul_divmod_portable(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  // The product from 32-bit halves: hi:lo = a * b.
  constexpr std::uint64_t low32 = 0xFFFFFFFFu;
  const std::uint64_t a_lo = a & low32, a_hi = a >> 32, b_lo = b & low32, b_hi = b >> 32;
  const std::uint64_t p0 = a_lo * b_lo, p1 = a_lo * b_hi, p2 = a_hi * b_lo, p3 = a_hi * b_hi;
  const std::uint64_t mid = (p0 >> 32) + (p1 & low32) + (p2 & low32);
  const std::uint64_t lo = (p0 & low32) | (mid << 32);
  const std::uint64_t hi = p3 + (p1 >> 32) + (p2 >> 32) + (mid >> 32);
  if (hi >= c) return {std::numeric_limits<std::uint64_t>::max(), 0, true};
  // Long division one bit at a time; the remainder stays below c, so the quotient fits.
  std::uint64_t rem = hi, q = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const bool carry = (rem >> 63) != 0;  // rem * 2 leaves 64 bits, so it certainly exceeds c
    rem = (rem << 1) | ((lo >> bit) & 1u);
    q <<= 1;
    if (carry || rem >= c) {
      rem -= c;  // modulo 2^64, exact because the true difference is below c
      q |= 1u;
    }
  }
  return {q, rem, false};
}

#if defined(TARLUMEN_HAS_INT128)
WideQuotient mul_divmod_int128(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  __extension__ using u128 = unsigned __int128;
  const u128 p = static_cast<u128>(a) * b;
  const u128 q = p / c;
  if (q > std::numeric_limits<std::uint64_t>::max()) return {std::numeric_limits<std::uint64_t>::max(), 0, true};
  return {static_cast<std::uint64_t>(q), static_cast<std::uint64_t>(p % c), false};
}
#endif

}  // namespace detail

namespace {

detail::WideQuotient mul_divmod(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
#if defined(TARLUMEN_HAS_INT128)
  return detail::mul_divmod_int128(a, b, c);
#else
  return detail::mul_divmod_portable(a, b, c);
#endif
}

// |v| as unsigned, exact for the most negative value too.
std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// Magnitude of the rounded quotient; `negative` is the sign of the exact quotient. Returns
// false when it does not fit in 64 bits.
bool rounded_magnitude(const detail::WideQuotient& d, std::uint64_t c, bool negative, Rounding rounding,
                       std::uint64_t& out) {
  if (d.overflow) return false;
  bool bump = false;  // one more in magnitude
  if (d.remainder != 0) {
    const std::uint64_t rest = c - d.remainder;  // compare 2 * remainder with c without overflow
    switch (rounding) {
      case Rounding::down: bump = negative; break;
      case Rounding::up: bump = !negative; break;
      case Rounding::nearest: bump = negative ? d.remainder > rest : d.remainder >= rest; break;
    }
  }
  if (bump && d.quotient == std::numeric_limits<std::uint64_t>::max()) return false;
  out = d.quotient + (bump ? 1 : 0);
  return true;
}

}  // namespace

std::uint64_t mul_div(std::uint64_t a, std::uint64_t b, std::uint64_t c, Rounding rounding) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  if (c == 0) return a == 0 || b == 0 ? 0 : max;
  std::uint64_t m = 0;
  return rounded_magnitude(mul_divmod(a, b, c), c, false, rounding, m) ? m : max;
}

std::int64_t mul_div(std::int64_t a, std::int64_t b, std::int64_t c, Rounding rounding) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const bool product_negative = (a < 0) != (b < 0);
  if (a == 0 || b == 0) return 0;
  if (c == 0) return product_negative ? min : max;
  const bool negative = product_negative != (c < 0);
  const std::uint64_t divisor = magnitude(c);
  std::uint64_t m = 0;
  if (!rounded_magnitude(mul_divmod(magnitude(a), magnitude(b), divisor), divisor, negative, rounding, m)) {
    return negative ? min : max;
  }
  if (!negative) return m > static_cast<std::uint64_t>(max) ? max : static_cast<std::int64_t>(m);
  if (m > magnitude(min)) return min;
  return m == magnitude(min) ? min : -static_cast<std::int64_t>(m);
}

}  // namespace tarlumen
