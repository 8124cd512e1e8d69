// The two MIDI import jobs: the track list, and the import's checks in their fixed order.
#include "library/import.hpp"

#include <system_error>
#include <utility>

#include "library/platform/files.hpp"
#include "library/task_failure.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/formats/source.hpp"

namespace tarlumen::app::library::import {
namespace {

namespace fs = std::filesystem;

// Reads a MIDI file's track list or imports one of its tracks, returning each failure as an
// ImportError. Both paths start in read_midi_file and turn the converter's errors into job errors
// through format_error_kind. The import checks the request and its input files before it creates
// any folder, so a refused request leaves nothing on disk. It then reserves a folder with free_dir
// and hands the converted track to write_song_file. The job functions at the end wrap the two
// bodies in callables that own their arguments.
std::string path_text(const fs::path& path) { return text::to_valid_utf8(path.string()); }

}  // namespace

// Logs the detail and returns the kind, so a caller can do both in one return statement.
ImportError log_write_error(std::string_view error) {
  log::warn(kLogTarget, "import cannot write song files", {{"error", error}});
  return ImportError::WriteFailed;
}

ImportError log_midi_read_error(std::string_view error) {
  log::warn(kLogTarget, "midi file cannot be read", {{"error", error}});
  return ImportError::MidiUnreadable;
}

// Three converter errors keep a kind of their own; whatever else the converter reports becomes
// MidiDamaged.
ImportError format_error_kind(const formats::FormatError& error) {
  if (error.is<formats::FormatError::Read>()) return ImportError::MidiUnreadable;
  if (error.is<formats::FormatError::NoNotes>()) return ImportError::TrackWithoutNotes;
  if (error.is<formats::FormatError::MidiTrackMissing>()) return ImportError::TrackMissing;
  return ImportError::MidiDamaged;
}

std::expected<std::vector<std::uint8_t>, ImportError> read_midi_file(const fs::path& path) {
  auto bytes = formats::source::read_file(path, kMidiSizeLimit);
  if (bytes) return std::move(*bytes);
  if (const auto* too_large = bytes.error().get<formats::FormatError::TooLarge>()) {
    log::warn(kLogTarget, "midi file is too large", {{"size", too_large->size}, {"limit", kMidiSizeLimit}});
    // An oversized file gets the same kind as a damaged one; only the log line tells them apart.
    return std::unexpected(ImportError::MidiDamaged);
  }
  return std::unexpected(log_midi_read_error(bytes.error().message()));
}

TracksResult read_tracks(const fs::path& midi_path) {
  auto bytes = read_midi_file(midi_path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto tracks = formats::midi::list_tracks(*bytes);
  if (!tracks) {
    log::warn(kLogTarget, "midi file cannot be parsed", {{"error", tracks.error().message()}});
    return std::unexpected(format_error_kind(tracks.error()));
  }
  return std::move(*tracks);
}

// Takes the text after the last dot: "take.1.MP3" gives "mp3", while "mp3" without a dot and
// ".mp3", whose only dot comes first, give none.
std::optional<std::string> audio_extension(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name == "..") return std::nullopt;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  // A file name may hold arbitrary bytes, so the extension is checked before it is lower-cased as
  // text.
  if (!text::is_valid_utf8(extension)) return std::nullopt;
  std::string lower = text::to_lower(extension);
  for (const auto accepted : kAudioExtensions) {
    if (lower == accepted) return lower;
  }
  return std::nullopt;
}

ImportResult import_midi(const MidiImportRequest& request) {
  // 1. Title and artist; nothing is touched before this.
  const std::string title(text::trim(request.title));
  const std::string artist(text::trim(request.artist));
  // A title of blanks alone is empty after trimming and ends here; an empty artist is allowed.
  if (title.empty()) return std::unexpected(ImportError::TitleEmpty);

  // 2-3. The MIDI file and its track come before anything about the audio.
  auto bytes = read_midi_file(request.midi_path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto converted = formats::midi::import_track(*bytes, request.track);
  if (!converted) {
    log::warn(kLogTarget, "midi track import failed",
              {{"error", converted.error().message()}, {"track", request.track}});
    return std::unexpected(format_error_kind(converted.error()));
  }

  // 4. The audio's type, by name.
  auto extension = audio_extension(request.audio_path);
  if (!extension) return std::unexpected(ImportError::AudioTypeUnsupported);

  // 5-6. The audio's metadata, links followed; only its size is read, never its content.
  std::error_code ec;
  const auto status = fs::status(request.audio_path, ec);
  if (ec) {
    log::warn(kLogTarget, "import audio file cannot be read", {{"error", ec.message()}});
    return std::unexpected(ImportError::AudioNotFound);
  }
  // A folder or FIFO with an audio extension passes the check by name and is stopped here; a link
  // to a regular file goes through.
  if (!fs::is_regular_file(status)) return std::unexpected(ImportError::AudioNotFound);
  const auto audio_bytes = fs::file_size(request.audio_path, ec);
  if (ec) {
    log::warn(kLogTarget, "import audio file cannot be read", {{"error", ec.message()}});
    return std::unexpected(ImportError::AudioNotFound);
  }
  // The limit itself is accepted: 524288000 bytes pass, 524288001 do not.
  if (audio_bytes > kAudioSizeLimit) {
    log::warn(kLogTarget, "import audio file is too large", {{"size", audio_bytes}, {"limit", kAudioSizeLimit}});
    return std::unexpected(ImportError::AudioTooLarge);
  }

  // 7-8. The songs folder, then a folder of our own inside it.
  fs::create_directories(request.songs_dir, ec);
  // Wrapped as a platform FileError so that its message() words the log text as for the other
  // write steps.
  if (ec) return std::unexpected(log_write_error(platform::FileError{ec.value()}.message()));
  auto folder = free_dir(request.songs_dir, dir_name(artist, title));
  if (!folder) return std::unexpected(log_write_error(folder.error().message()));

  // 9. The files; a failure leaves no half-written song behind.
  const std::size_t warnings = converted->warnings.size();
  // This moves the track out of converted and the text out of extension, so neither value may be
  // used further down. The audio path is copied, as the request is const.
  const NewSong song{title, artist, std::move(converted->track), converted->bpm, request.track, request.audio_path,
                     std::move(*extension)};
  auto written = write_song_file(*folder, song);
  if (!written) {
    // Removing the whole tree cannot touch an older song, because free_dir only returns a folder
    // it has just created. A failed clean-up is logged, and the caller still gets the write error.
    fs::remove_all(*folder, ec);
    if (ec) log::warn(kLogTarget, "partial import directory cannot be removed", {{"error", ec.message()}});
    return written;
  }

  // 10. Done. The converter's warnings are only counted.
  log::info(kLogTarget, "midi imported", {{"warnings", warnings}, {"audio_bytes", audio_bytes}});
  log::debug(kLogTarget, "imported song directory", {{"dir", path_text(*folder)}});
  return written;
}

// The closure owns the path, so it can run on another thread after the caller's variables are
// gone.
std::move_only_function<TracksResult()> read_tracks_job(fs::path midi_path) {
  return [midi_path = std::move(midi_path)]() {
    auto result = read_tracks(midi_path);
    if (!result) log_task_failure(error_words(result.error()));
    return result;
  };
}

// As above, the closure keeps the whole request alive while import_midi borrows it by reference.
std::move_only_function<ImportResult()> import_midi_job(MidiImportRequest request) {
  return [request = std::move(request)]() {
    auto result = import_midi(request);
    if (!result) log_task_failure(error_words(result.error()));
    return result;
  };
}

}  // namespace tarlumen::app::library::import
