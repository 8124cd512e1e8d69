// Importing one track of a Standard MIDI file as a new song: reading the file's track list for
// the user to choose from, and the import itself, which checks the request, converts the track,
// reserves a new folder inside the songs folder and writes the backing audio's copy and the song
// file there. Both run as task-pool jobs; errors cross the thread as an ImportError.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/import_error.hpp"
#include "tarlumen/core/song.hpp"
#include "tarlumen/formats/error.hpp"
#include "tarlumen/formats/midi.hpp"

namespace tarlumen::app::library::import {

inline constexpr const char* kLogTarget = "tarlumen_app::library::import";

inline constexpr std::uint64_t kMidiSizeLimit = 10485760;    // 10 MiB, a file of this size is read
inline constexpr std::uint64_t kAudioSizeLimit = 524288000;  // 500 MiB, a file of this size is taken
inline constexpr std::array<std::string_view, 5> kAudioExtensions{"mp3", "ogg", "flac", "wav", "m4a"};
inline constexpr std::size_t kDirNameMaxChars = 80;
inline constexpr int kFirstNumberedName = 2;
inline constexpr int kLastNumberedName = 1000;

inline constexpr std::string_view kSongFileName = "song.tarlumen.json";

// What the dialog asks for; every text already trimmed.
struct MidiImportRequest {
  std::filesystem::path midi_path;
  std::filesystem::path audio_path;
  std::string title;
  std::string artist;
  std::size_t track = 0;  // the chosen MidiTrackInfo's index
  std::filesystem::path songs_dir;
};

using ImportResult = std::expected<std::filesystem::path, ImportError>;  // the written song file
using TracksResult = std::expected<std::vector<formats::midi::MidiTrackInfo>, ImportError>;

// A failed file-system step: its text for the log and whether the name was already taken.
struct FileError {
  std::string text;
  bool already_exists = false;
  const std::string& message() const { return text; }
};

// The song that write_song_file assembles, besides its folder.
struct NewSong {
  std::string title;   // trimmed
  std::string artist;  // trimmed, may be empty
  core::Track track;   // the converted track, named after the MIDI track
  std::optional<double> bpm;
  std::size_t track_index = 0;  // the MIDI track it came from, for the log
  std::filesystem::path audio_source;
  std::string audio_extension;  // canonical: lower-cased, one of kAudioExtensions
};

// The import job's body: the ten checks in order, the first failure ends it.
ImportResult import_midi(const MidiImportRequest& request);

// The read-tracks job's body: every track of the file in file order, tracks without notes too.
TracksResult read_tracks(const std::filesystem::path& midi_path);

// The whole MIDI file, at most kMidiSizeLimit bytes, regular files only.
std::expected<std::vector<std::uint8_t>, ImportError> read_midi_file(const std::filesystem::path& path);

// The canonical audio extension of the path's last component, or none when it has none that
// the import accepts.
std::optional<std::string> audio_extension(const std::filesystem::path& path);

// The song folder's name: letters and digits of any script kept, every run of other characters
// one "-", at most kDirNameMaxChars characters, "song" when empty, device names prefixed.
std::string dir_name(std::string_view artist, std::string_view title);

// Creates songs_dir/name, or the first free name-2 … name-1000; "no free directory name"
// (already exists) when all are taken.
std::expected<std::filesystem::path, FileError> free_dir(const std::filesystem::path& songs_dir,
                                                         const std::string& name);

// Copies the audio as "audio.<ext>" into the folder and writes the song file beside it;
// the song file's path, or the error.
ImportResult write_song_file(const std::filesystem::path& folder, const NewSong& song);

// Log helpers, each returning the job's error.
ImportError log_write_error(std::string_view error);
ImportError log_midi_read_error(std::string_view error);
// The converter's error as a job error.
ImportError format_error_kind(const formats::FormatError& error);

// The two task-pool jobs: the bodies, with a failure logged as "task failed".
std::move_only_function<TracksResult()> read_tracks_job(std::filesystem::path midi_path);
std::move_only_function<ImportResult()> import_midi_job(MidiImportRequest request);

}  // namespace tarlumen::app::library::import
