// Read-back repairs shared by the row readers: out-of-range stored values are repaired,
// never refused.
#pragma once

#include <cstdint>
#include <optional>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen::storage {

inline std::uint32_t clamp_u32(std::int64_t value) { return sat_int<std::uint32_t>(value); }
inline std::uint64_t non_negative(std::int64_t value) { return value < 0 ? 0 : static_cast<std::uint64_t>(value); }

// None when absent or outside the signed 32-bit range.
inline std::optional<std::int32_t> opt_i32(std::optional<std::int64_t> value) {
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

inline std::optional<std::int64_t> opt_wide(std::optional<std::int32_t> value) {
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace tarlumen::storage
