// The files of an imported song: the backing audio's copy and the song file beside it.
#include <utility>

#include "library/import.hpp"
#include "library/platform/files.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/formats/json.hpp"

namespace tarlumen::app::library::import {
namespace {

namespace fs = std::filesystem;

// The song through the model's own checks, so that a file we write is one the library can load.
std::expected<core::Song, ImportError> build_song(const fs::path& audio, const NewSong& song) {
  core::SongMeta meta;
  meta.title = song.title;
  meta.artist = song.artist;
  meta.bpm = song.bpm;
  auto built = core::Song::create(std::move(meta), audio, {song.track});
  if (!built) {
    const formats::FormatError error = formats::FormatError::Song{built.error()};
    log::warn(kLogTarget, "midi track import failed", {{"error", error.message()}, {"track", song.track_index}});
    return std::unexpected(ImportError::MidiDamaged);
  }
  return std::move(*built);
}

}  // namespace

ImportResult write_song_file(const fs::path& folder, const NewSong& song) {
  const fs::path audio = folder / ("audio." + song.audio_extension);
  if (auto copied = platform::copy_new_file(song.audio_source, audio); !copied) {
    return std::unexpected(log_write_error(copied.error().message()));
  }

  auto built = build_song(audio, song);
  if (!built) return std::unexpected(std::move(built.error()));
  auto json = formats::json::write_song(*built, folder);
  if (!json) {
    log::warn(kLogTarget, "imported song cannot be serialized", {{"error", json.error().message()}});
    return std::unexpected(ImportError::WriteFailed);
  }

  // Written exactly as returned: the file ends with the object's closing brace.
  const fs::path file = folder / kSongFileName;
  if (auto written = platform::write_new_file(file, *json); !written) {
    return std::unexpected(
        log_write_error("writing " + text::to_valid_utf8(file.string()) + " failed: " + written.error().message()));
  }
  return file;
}

}  // namespace tarlumen::app::library::import
