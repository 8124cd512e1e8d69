// Song file loading: format from the name, size limit per format, reading, and the reader.
#include "tarlumen/formats/source.hpp"

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/formats/json.hpp"
#include "tarlumen/formats/ultrastar.hpp"

namespace tarlumen::formats {
namespace {

// Loads one song file from disk into a core::Song. The format is decided from the file name alone,
// then load_song_file reads the bytes under that format's size limit and hands them, with the
// file's folder, to the JSON or UltraStar reader. The first failure ends the load and its error
// goes back to the caller. load_song chains detection and loading for callers that want only the
// song.
constexpr std::string_view kLogTarget = "tarlumen_formats::source";

// The final component as the OS gives it; "." and ".." name no file.
std::string final_component(const std::filesystem::path& path) {
  std::filesystem::path name = path.filename();
  // A path such as "songs/a/." has "." as its last component, so the name is taken one level up
  // and gives "a". A path that ends in a separator gives an empty name, which detect_format
  // refuses.
  if (name == ".") name = path.parent_path().filename();
  if (name == "..") return {};
  return name.string();
}

}  // namespace

std::string_view format_name(SongFormat format) {
  return format == SongFormat::Json ? "tarlumen_json" : "ultrastar";
}

namespace source {

std::string file_label(const std::filesystem::path& path) {
  return shorten(text::to_valid_utf8(final_component(path)));
}

std::optional<SongFormat> detect_format(const std::filesystem::path& path) {
  const std::string name = final_component(path);
  if (name.empty() || !text::is_valid_utf8(name)) return std::nullopt;
  const std::string lower = text::to_lower(name);
  if (lower.ends_with(".tarlumen.json")) return SongFormat::Json;
  const std::size_t dot = lower.rfind('.');
  // A leading dot starts a hidden name and not an extension: "Song.TXT" is UltraStar, but ".txt"
  // and "song.json" have no format.
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  if (std::string_view(lower).substr(dot + 1) == "txt") return SongFormat::UltraStar;
  return std::nullopt;
}

std::expected<LoadedSong, FormatError> load_song_file(const std::filesystem::path& path, SongFormat format) {
  const std::string label = file_label(path);
  const std::uint64_t limit = format == SongFormat::Json ? kJsonLimit : kUltraStarLimit;
  auto bytes = read_file(path, limit);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  const std::filesystem::path folder = path.parent_path();

  std::vector<SongWarning> warnings;
  std::optional<core::Song> song;
  if (format == SongFormat::Json) {
    auto read = json::read_song(*bytes, folder);
    if (!read) return std::unexpected(std::move(read.error()));
    song.emplace(std::move(*read));
  } else {
    auto parsed = ultrastar::parse_ultrastar(*bytes, folder);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    song.emplace(std::move(parsed->song));
    warnings = std::move(parsed->warnings);
  }
  if (log::enabled(log::Level::Debug, kLogTarget)) {
    log::debug(kLogTarget, "song loaded",
               {{"format", format_name(format)},
                {"file", label},
                {"path", text::to_valid_utf8(path.string())},
                {"notes", song->note_count()},
                {"warnings", warnings.size()}});
  }
  return LoadedSong{std::move(*song), std::move(warnings), std::move(*bytes), format};
}

std::expected<core::Song, FormatError> load_song(const std::filesystem::path& path) {
  const auto format = detect_format(path);
  if (!format) return std::unexpected(FormatError(FormatError::UnsupportedFileType{file_label(path)}));
  auto loaded = load_song_file(path, *format);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  // Only the song survives here; the warnings and raw bytes are dropped, so a caller that needs
  // them uses load_song_file.
  return std::move(loaded->song);
}

}  // namespace source
}  // namespace tarlumen::formats
