// The strict decimal number form shared by the command line and the song-file readers: an
// optional sign, digits with an optional fraction ("5", "2.5", ".5", "5.") and an optional
// exponent ("1e3", "2.5E-2"). Nothing else is a number here: no white space, no "inf", "nan",
// hex or digit separators, which std::from_chars alone would partly take.
#pragma once

#include <concepts>
#include <expected>
#include <string_view>

namespace tarlumen::text {

enum class DecimalError {
  malformed,  // not in the form above
  too_large,  // beyond the type's range
  too_small,  // nearer to zero than the type can hold (callers may read it as a signed zero)
};

// The value of a text in the strict decimal form, rounded to the nearest F.
template <std::floating_point F>
std::expected<F, DecimalError> parse_plain_decimal(std::string_view text);

extern template std::expected<float, DecimalError> parse_plain_decimal<float>(std::string_view);
extern template std::expected<double, DecimalError> parse_plain_decimal<double>(std::string_view);

// Where the first significant digit of a decimal number (digits, optional point, optional
// exponent; a leading "-" is skipped) stands: 1 for the units digit, 2 for tens, 0 for tenths.
// A value out of a float's range has it above 0 when it overflows, below 0 when it underflows.
long long significant_exponent(std::string_view number);

}  // namespace tarlumen::text
