// a * b / c for 64-bit integers with the product held exactly (128 bits), the quotient rounded
// as asked and saturated at the result's range. Compilers with a 128-bit integer type divide
// with it; the others (MSVC) use a portable long multiplication and division. Both paths are
// built where the wide type exists and tested against each other.
#pragma once

#include <cstdint>

namespace tarlumen {

enum class Rounding {
  down,     // toward minus infinity
  up,       // toward plus infinity
  nearest,  // to the nearest integer, halves toward plus infinity
};

// A zero divisor gives the saturated value of the product's sign (0 for a zero product).
std::uint64_t mul_div(std::uint64_t a, std::uint64_t b, std::uint64_t c, Rounding rounding = Rounding::down);
std::int64_t mul_div(std::int64_t a, std::int64_t b, std::int64_t c, Rounding rounding = Rounding::down);

namespace detail {

// a * b = quotient * c + remainder, for c > 0; `overflow` when the quotient needs more than
// 64 bits (then quotient and remainder are not meaningful).
struct WideQuotient {
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;
  bool overflow = false;
};

WideQuotient mul_divmod_portable(std::uint64_t a, std::uint64_t b, std::uint64_t c);
#if defined(__SIZEOF_INT128__)
#define TARLUMEN_HAS_INT128 1
WideQuotient mul_divmod_int128(std::uint64_t a, std::uint64_t b, std::uint64_t c);
#endif

}  // namespace detail
}  // namespace tarlumen
