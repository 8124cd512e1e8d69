// The strict decimal form: the shape is checked first, then std::from_chars reads the value.
#include "tarlumen/core/decimal.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace tarlumen::text {
namespace {

// Turns a whole string into a float or double, or says whether it was malformed, too large or too
// small. parse_plain_decimal walks the text once with an index, then converts the part after the
// sign. When that conversion is out of range, significant_exponent looks at the same characters to
// tell overflow from underflow.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

template <std::floating_point F>
std::expected<F, DecimalError> parse_plain_decimal(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t number_start = i;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  // Digits before and after the point share one count, so "5." and ".5" pass while "", "+" and "."
  // fail.
  if (digits == 0) return std::unexpected(DecimalError::malformed);
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::unexpected(DecimalError::malformed);
  }
  if (i != s.size()) return std::unexpected(DecimalError::malformed);

  // from_chars takes no "+", so the sign is applied afterwards.
  F value = 0;
  const char* first = s.data() + number_start;
  const char* last = s.data() + s.size();
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports overflow and underflow with the same code. "1e999" gives 1 + 999 = 1000,
    // so too_large; "1e-999" gives 1 - 999 = -998, so too_small.
    return std::unexpected(significant_exponent(std::string_view(first, last)) > 0 ? DecimalError::too_large
                                                                                  : DecimalError::too_small);
  }
  if (ec != std::errc{} || end != last) return std::unexpected(DecimalError::malformed);
  if (!std::isfinite(value)) return std::unexpected(DecimalError::too_large);
  return negative ? -value : value;
}

// The template body is in this source file, so a further floating type needs its own instantiation
// here to link.
template std::expected<float, DecimalError> parse_plain_decimal<float>(std::string_view);
template std::expected<double, DecimalError> parse_plain_decimal<double>(std::string_view);

// Place of the first non-zero digit relative to the point, plus the written exponent: "250" gives
// 3, "0.05" gives -1, "2.5e3" gives 1 + 3 = 4.
long long significant_exponent(std::string_view s) {
  if (s.starts_with('-')) s.remove_prefix(1);
  long long integer_digits = 0;
  long long first_significant = 0;
  bool found = false;
  bool found_in_integer = false;
  bool after_point = false;
  long long fraction_index = 0;
  std::size_t k = 0;
  for (; k < s.size() && (is_digit(s[k]) || s[k] == '.'); ++k) {
    if (s[k] == '.') {
      after_point = true;
      continue;
    }
    if (after_point) ++fraction_index; else ++integer_digits;
    if (!found && s[k] != '0') {
      found = true;
      found_in_integer = !after_point;
      first_significant = after_point ? -fraction_index + 1 : integer_digits;
    }
  }
  // In the integer part the digit's place counts from the point: the first of "250" is the hundreds.
  if (found_in_integer) first_significant = integer_digits - first_significant + 1;
  long long exponent = 0;
  if (k < s.size()) {
    std::string_view e = s.substr(k + 1);
    if (!e.empty() && e.front() == '+') e.remove_prefix(1);
    const auto r = std::from_chars(e.data(), e.data() + e.size(), exponent);
    if (r.ec == std::errc::result_out_of_range) exponent = e.starts_with('-') ? -(1LL << 40) : (1LL << 40);
  }
  return first_significant + exponent;
}

}  // namespace tarlumen::text
