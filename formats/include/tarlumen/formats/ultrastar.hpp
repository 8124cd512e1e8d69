// UltraStar song files: "#TAG:value" header lines, then one line per note, phrase break or
// track marker. The reader is forgiving: most problems become warnings (with their 1-based
// line) and the line is skipped; unsorted and overlapping notes, tracks an octave or more off
// and pitches outside the MIDI range are repaired with a warning. Duets and the relative-beat
// variant are supported.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarlumen/core/song.hpp"
#include "tarlumen/formats/error.hpp"

namespace tarlumen::formats::ultrastar {

inline constexpr std::uint64_t kMaxFileBytes = 2097152;
inline constexpr double kMaxBpm = 2000;
inline constexpr double kMaxEndSeconds = 21600;

struct ParsedUltraStar {
  core::Song song;
  std::vector<SongWarning> warnings;
  std::string encoding;  // "UTF-8", "windows-1251", "windows-1252", "UTF-16LE", "CP865", ...
};

// `folder` is the song folder (the file's parent); media paths are placed under it.
std::expected<ParsedUltraStar, FormatError> parse_ultrastar(std::span<const std::uint8_t> bytes,
                                                            const std::filesystem::path& folder);

struct IntToken {
  std::int64_t value;
  std::string_view rest;  // the text right after the token
};

// Skips blanks and tabs, then reads an optional sign and the longest run of ASCII digits as a
// signed 64-bit integer ("12abc" gives 12 and "abc"); none for a lone sign, no digits or overflow.
std::optional<IntToken> parse_int_token(std::string_view text);

}  // namespace tarlumen::formats::ultrastar
