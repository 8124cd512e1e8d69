// MIDI import: lists the tracks of a Standard MIDI File and turns one of them into a vocal
// track (one note at a time, lyrics from lyric or text events, phrases cut at pauses, seconds
// through the tempo map). Only metrical timing is supported; files are at most 10 MiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarlumen/core/song.hpp"
#include "tarlumen/formats/error.hpp"
#include "tarlumen/formats/text.hpp"

namespace tarlumen::formats::midi {

inline constexpr std::uint64_t kMaxFileBytes = 10485760;
inline constexpr std::uint64_t kMaxEvents = 500000;
inline constexpr std::size_t kMaxTracks = 65535;

enum class MidiEventKind : std::uint8_t { NoteOn = 0, NoteOff = 1, Lyric = 2, Text = 3, TrackName = 4 };

// One kept event. `data` views the text bytes inside the file's bytes (Lyric, Text, TrackName).
struct MidiEvent {
  std::uint64_t tick = 0;  // absolute, from the track's start
  MidiEventKind kind = MidiEventKind::NoteOn;
  std::uint8_t key = 0;  // NoteOn and NoteOff
  std::string_view data;
};

struct MidiTrack {
  std::vector<MidiEvent> events;
  std::uint64_t end_tick = 0;  // tick of the last event read, whatever its kind
};

struct TempoSegment {
  std::uint64_t tick = 0;
  double seconds = 0;
  double seconds_per_tick = 0;
};

// A parsed file. It views the bytes it was parsed from, which must outlive it.
struct MidiFile {
  std::optional<double> bpm;
  std::vector<MidiTrack> tracks;
  std::vector<TempoSegment> tempo_map;  // ordered by tick, first at tick 0 and time 0
  Encoding encoding = Encoding::Utf8;   // of every text of the file
  std::uint16_t ticks_per_beat = 1;
  bool has_lyrics = false;  // some track holds a Lyric event

  // The first TrackName event whose decoded text is not empty after trimming; that text.
  static std::optional<std::string> track_name(std::span<const MidiEvent> events, Encoding encoding);

  // Seconds at an absolute tick, through the tempo map.
  double seconds_at(std::uint64_t tick) const;
};

struct MidiTrackInfo {
  std::optional<std::string> name;
  std::size_t index = 0;
  std::size_t note_count = 0;  // NoteOn events
  std::optional<std::pair<std::uint8_t, std::uint8_t>> range;  // lowest and highest NoteOn key
  bool has_lyrics = false;

  bool operator==(const MidiTrackInfo&) const = default;
};

struct MidiImport {
  std::optional<double> bpm;
  core::Track track;
  std::vector<SongWarning> warnings;  // none carries a line
};

std::expected<MidiFile, FormatError> parse_midi(std::span<const std::uint8_t> bytes);

std::expected<std::vector<MidiTrackInfo>, FormatError> list_tracks(std::span<const std::uint8_t> bytes);

std::expected<MidiImport, FormatError> import_track(std::span<const std::uint8_t> bytes, std::size_t index);

}  // namespace tarlumen::formats::midi
