// Saturating conversions: every float -> integer conversion of the project goes through these,
// so an unchecked double can never be undefined behaviour.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

namespace tarlumen {

// Truncates toward zero and saturates at the target's range; NaN gives 0.
template <std::integral T, std::floating_point F>
constexpr T sat_cast(F value) {
  if (std::isnan(value)) return 0;
  // Compare in long double so the limits themselves are represented exactly enough.
  const long double v = static_cast<long double>(value);
  constexpr long double lo = static_cast<long double>(std::numeric_limits<T>::min());
  constexpr long double hi = static_cast<long double>(std::numeric_limits<T>::max());
  if (v <= lo) return std::numeric_limits<T>::min();
  if (v >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

// Integer -> integer with saturation.
template <std::integral T, std::integral U>
constexpr T sat_int(U value) {
  if (std::cmp_less(value, std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (std::cmp_greater(value, std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// Saturating add of unsigned values.
template <std::unsigned_integral T>
constexpr T sat_add(T a, T b) {
  const T sum = static_cast<T>(a + b);
  return sum < a ? std::numeric_limits<T>::max() : sum;
}

// Saturating subtraction of signed values.
template <std::signed_integral T>
constexpr T sat_sub(T a, T b) {
  if (b < 0 && a > std::numeric_limits<T>::max() + b) return std::numeric_limits<T>::max();
  if (b > 0 && a < std::numeric_limits<T>::min() + b) return std::numeric_limits<T>::min();
  return static_cast<T>(a - b);
}

// A signed 64-bit value plus an unsigned one, saturated at the int64 range (a frame count added
// to a position that may be negative).
constexpr std::int64_t sat_add(std::int64_t a, std::uint64_t b) {
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (a >= 0) {
    if (b > max - static_cast<std::uint64_t>(a)) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + b);
  }
  const std::uint64_t below = 0 - static_cast<std::uint64_t>(a);  // |a|, exact for the minimum too
  if (b >= below) return sat_int<std::int64_t>(b - below);
  const std::uint64_t rest = below - b;  // 1 .. 2^63
  return rest > max ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(rest);
}

// std::clamp with lo > hi is undefined; this one returns lo in that case.
template <typename T>
constexpr T safe_clamp(T value, T lo, T hi) {
  if (hi < lo) return lo;
  return std::clamp(value, lo, hi);
}

// Round half away from zero, then saturate.
template <std::integral T, std::floating_point F>
constexpr T sat_round(F value) {
  return sat_cast<T>(std::round(value));
}

}  // namespace tarlumen
