// The JSON song format: one UTF-8 JSON document holding a whole Song, media paths relative to
// the file's folder. Files are named "*.tarlumen.json"; the MIDI import writes
// "song.tarlumen.json". Records may be objects or positional arrays; the writer always writes
// objects in a fixed layout.
#pragma once

#include <cstddef>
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

namespace tarlumen::formats::json {

inline constexpr std::uint64_t kMaxFileBytes = 20971520;
// Deepest nesting of arrays and objects a file may have, unknown values included.
inline constexpr std::size_t kMaxDepth = 128;
inline constexpr double kMaxEndSeconds = 21600;

// One note as written in the file, before its checks.
struct NoteDto {
  double start = 0;
  double duration = 0;
  std::uint8_t midi = 0;
  std::string kind;
  std::string syllable;
};

// `folder` holds the file (empty when it has none). Every problem is fatal except an unsafe
// cover or background path, which is dropped.
std::expected<core::Song, FormatError> read_song(std::span<const std::uint8_t> bytes,
                                                 const std::filesystem::path& folder);

// The file's text, to be stored byte for byte. Every media path must lie inside `folder`.
std::expected<std::string, FormatError> write_song(const core::Song& song, const std::filesystem::path& folder);

// Checks the notes of one phrase in order: kind text, end time, start, duration, pitch.
std::expected<std::vector<core::Note>, FormatError> notes_from_dto(std::vector<NoteDto> notes);

// Backing audio and stems: an unsafe text fails.
std::expected<std::optional<std::filesystem::path>, FormatError> stem_path(const std::filesystem::path& folder,
                                                                           const std::optional<std::string>& text);

// Pictures: an unsafe text is dropped (logged at DEBUG with the key).
std::optional<std::filesystem::path> image_path(const std::filesystem::path& folder,
                                                const std::optional<std::string>& text, std::string_view key);

// The path relative to `folder` with "/" separators; `UnsafePath` (the file's label) when it
// is not inside the folder or is the folder itself.
std::expected<std::string, FormatError> relative_media_path(const std::filesystem::path& media,
                                                            const std::filesystem::path& folder);

// The text form of a number in the written file: "0.0", "120.0", "0.25", "1e-6", "1e+16": the
// shortest digits that read back to the same value, a whole value keeps ".0", a value that is
// not finite is "null". The float form gives the shortest digits in single precision (0.1F is
// "0.1", not the digits of its double).
std::string number_text(double value);
std::string number_text(float value);
// The same text appended to `out`.
void append_number_text(std::string& out, double value);
void append_number_text(std::string& out, float value);

// A note kind as the file names it: "normal", "golden", "freestyle", "rap"; and back.
std::string_view kind_name(core::NoteKind kind);
std::optional<core::NoteKind> kind_from_name(std::string_view name);

}  // namespace tarlumen::formats::json
