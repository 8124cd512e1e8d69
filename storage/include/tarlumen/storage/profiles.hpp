// Profile records as read from the database, the name rule and the vocal-range check.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tarlumen/storage/error.hpp"

namespace tarlumen::storage {

// A pair of MIDI notes, low first.
struct NoteRange {
  std::uint8_t low = 0;
  std::uint8_t high = 0;
  friend auto operator<=>(const NoteRange&, const NoteRange&) = default;
};

// Both present and 0 <= low <= high <= 127, else none. Used for every range read back.
std::optional<NoteRange> valid_range(std::optional<std::int64_t> low, std::optional<std::int64_t> high);

struct StreakState {
  std::uint32_t days = 0;
  std::optional<std::int32_t> last_day;     // day number (days since 1970-01-01)
  std::optional<std::int32_t> freeze_week;  // as the streak rules compute it
  friend bool operator==(const StreakState&, const StreakState&) = default;
};

struct Profile {
  std::int64_t id = 0;
  std::string name;
  std::int64_t created_at = 0;
  std::optional<NoteRange> range;
  std::string settings_json;
  std::uint64_t xp_total = 0;
  StreakState streak;
};

namespace profiles {

// Trims Unicode white space at both ends; blank or more than 40 code points is
// Invalid "profile name". Returns the trimmed name.
std::expected<std::string, StorageError> check_name(std::string_view name);

}  // namespace profiles

}  // namespace tarlumen::storage
