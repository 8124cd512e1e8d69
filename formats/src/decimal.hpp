// Helper for decimal texts whose value lies outside the range of a 64-bit float.
#pragma once

#include <string_view>

namespace tarlumen::formats {

// Where the first significant digit of a decimal number (digits, optional point, optional
// exponent; a leading "-" is skipped) stands: 1 for the units digit, 2 for tens, 0 for tenths.
// A value that overflows has it above 0, one that underflows below 0.
long long significant_exponent(std::string_view number);

}  // namespace tarlumen::formats
