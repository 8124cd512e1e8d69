// What the song-file readers share: the error type with its texts, the warnings with their
// collector (at most 200 kept per file), and the two text checks for values taken from files:
// `shorten` for values quoted in messages and `safe_relative_path` for media paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tarlumen/core/song.hpp"

namespace tarlumen::formats {

// Error of the song-file readers, the JSON writer and loading. `message()` is the English
// display text.
struct FormatError {
  struct Read { std::string detail; };  // the file label, ": " and the system's text
  struct TooLarge { std::uint64_t size; std::uint64_t limit; };
  struct UnsupportedFileType { std::string label; };
  struct MissingHeader { std::string header; };  // without "#"
  struct InvalidValue { std::string header; std::string value; };
  struct UnsafePath { std::string path; };
  struct NoNotes {};
  struct TooManyNotes { std::uint64_t limit; };
  struct InvalidMidi { std::string detail; };
  struct MidiTrackMissing { std::uint64_t index; };
  struct InvalidJson { std::string detail; };
  struct UnsupportedVersion { std::uint32_t version; };
  struct Song { core::SongError error; };

  using Detail = std::variant<Read, TooLarge, UnsupportedFileType, MissingHeader, InvalidValue, UnsafePath,
                              NoNotes, TooManyNotes, InvalidMidi, MidiTrackMissing, InvalidJson,
                              UnsupportedVersion, Song>;
  Detail detail;

  // Implicit from any variant: `return FormatError::NoNotes{};`.
  template <typename T>
    requires std::is_constructible_v<Detail, T> && (!std::is_same_v<std::remove_cvref_t<T>, FormatError>)
  FormatError(T value) : detail(std::move(value)) {}

  std::string message() const;

  template <typename T>
  bool is() const { return std::holds_alternative<T>(detail); }
  template <typename T>
  const T* get() const { return std::get_if<T>(&detail); }
};

// The most notes a song file may hold.
inline constexpr std::uint64_t kMaxNotes = 20000;

// One non-fatal problem found by a reader; `line` is 1-based, none when it belongs to no line.
struct SongWarning {
  std::optional<std::size_t> line;
  std::string message;

  bool operator==(const SongWarning&) const = default;
};

// Gathers one reader run's warnings. The first 200 are kept (and logged at DEBUG); later ones
// are only counted, and `finish` appends one summary entry for them.
class WarningCollector {
 public:
  static constexpr std::size_t kLimit = 200;

  void push(std::optional<std::size_t> line, std::string message);
  void push_str(std::optional<std::size_t> line, std::string_view message);

  const std::vector<SongWarning>& warnings() const { return warnings_; }
  std::size_t dropped() const { return dropped_; }
  // Warnings raised so far, kept or not.
  std::size_t raised() const { return warnings_.size() + dropped_; }

  std::vector<SongWarning> finish() &&;

 private:
  bool full();
  std::vector<SongWarning> warnings_;
  std::size_t dropped_ = 0;
};

// A text of at most 120 characters (Unicode scalar values) unchanged; a longer one cut to its
// first 120 characters followed by "…".
std::string shorten(std::string_view text);

// Checks a media path written inside a song file and returns it relative, with "/" separators:
// no absolute path, no drive letter, no NUL and no ".." component. Refusals are `UnsafePath`
// carrying the trimmed text, shortened.
std::expected<std::string, FormatError> safe_relative_path(std::string_view text);

}  // namespace tarlumen::formats
