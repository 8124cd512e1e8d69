// The in-memory song that every song file becomes: notes, phrases, tracks and the song itself,
// built only through validating factories so that an existing Song is always ordered.
//
// Invariants kept by the factories:
//  - a Phrase has at least one note; each note starts no earlier than the end of the note before
//    it less kOrderTolerance (the notes are never sorted, only checked);
//  - a Track's phrases are in time order by the same rule (first note against previous last note);
//  - a Song has at least one track; track 0 is the main vocal part.
// Per-note conditions (finite start >= 0, duration > 0, midi <= 127) are the readers' job.
// Everything here is pure and may be called from any thread; nothing logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarlumen::core {

// Slack allowed when checking that one note does not start before the previous one ends.
inline constexpr double kOrderTolerance = 1e-9;

enum class NoteKind : std::uint8_t {
  Normal = 0,     // ordinary sung note
  Golden = 1,     // sung note that scoring weighs twice
  Freestyle = 2,  // lyric shown, not scored
  Rap = 3,        // spoken, not scored
};

// Normal and Golden are sung; only they count for range and difficulty.
constexpr bool is_sung(NoteKind kind) { return static_cast<std::uint8_t>(kind) <= 1; }

// One sung or spoken syllable. Times are seconds from the start of the backing audio.
struct Note {
  std::string syllable;  // UTF-8, may be empty; leading blanks belong to it
  double start = 0.0;
  double duration = 0.0;
  NoteKind kind = NoteKind::Normal;
  std::uint8_t midi = 0;  // 60 = C4

  double end() const { return start + duration; }
  friend bool operator==(const Note&, const Note&) = default;
};

// The error of the model's checks. `kind` selects the variant; only the payload fields of that
// variant are meaningful (the others stay zero). Build one through the named factories.
struct SongError {
  enum class Kind : std::uint8_t {
    NoteStart = 0,       // value
    NoteDuration = 1,    // value
    MidiPitch = 2,       // pitch
    EmptyPhrase = 3,     //
    NotesOverlap = 4,    // index
    PhrasesOverlap = 5,  // index
    NoVocalTracks = 6,   //
    RangeInverted = 7,   // low, high
  };

  Kind kind = Kind::EmptyPhrase;
  double value = 0.0;
  std::int32_t pitch = 0;
  std::size_t index = 0;
  std::uint8_t low = 0;
  std::uint8_t high = 0;

  static SongError note_start(double value);
  static SongError note_duration(double value);
  static SongError midi_pitch(std::int32_t pitch);
  static SongError empty_phrase();
  static SongError notes_overlap(std::size_t index);
  static SongError phrases_overlap(std::size_t index);
  static SongError no_vocal_tracks();
  static SongError range_inverted(std::uint8_t low, std::uint8_t high);

  // Display text, e.g. "notes are not ordered or overlap at index 3".
  std::string message() const;

  friend bool operator==(const SongError&, const SongError&) = default;
};

// One lyric line: a non-empty list of notes in time order.
class Phrase {
 public:
  // Fails with EmptyPhrase, or NotesOverlap at the index of the later note.
  static std::expected<Phrase, SongError> create(std::vector<Note> notes);

  const std::vector<Note>& notes() const { return notes_; }
  const Note& first() const { return notes_.front(); }
  const Note& last() const { return notes_.back(); }

  friend bool operator==(const Phrase&, const Phrase&) = default;

 private:
  explicit Phrase(std::vector<Note> notes) : notes_(std::move(notes)) {}
  std::vector<Note> notes_;
};

struct VocalRange {
  std::uint8_t low = 0;
  std::uint8_t high = 0;
  friend bool operator==(const VocalRange&, const VocalRange&) = default;
};

// One vocal part: phrases in time order. A default-constructed track has no phrases.
class Track {
 public:
  Track() = default;

  // Fails with PhrasesOverlap at the index of the later phrase. The name starts as none.
  static std::expected<Track, SongError> create(std::vector<Phrase> phrases);

  const std::vector<Phrase>& phrases() const { return phrases_; }

  // End of the last note of the last phrase; 0 without phrases.
  double end_time() const;
  // Lowest and highest midi over the sung notes; none without a sung note.
  std::optional<VocalRange> vocal_range() const;
  // Estimate from 1 (easy) to 5 from range, note density and mean leap of the sung notes.
  std::uint8_t difficulty() const;

  // Singer of a duet part, MIDI track name or JSON name; none for an ordinary single track.
  // Free to set after construction: it takes no part in the ordering rules.
  std::optional<std::string> name;

  friend bool operator==(const Track&, const Track&) = default;

 private:
  explicit Track(std::vector<Phrase> phrases) : phrases_(std::move(phrases)) {}
  std::vector<Phrase> phrases_;
};

// The song's descriptive data. Paths are absolute (resolved by the readers).
struct SongMeta {
  std::string title;
  std::string artist;
  std::optional<std::string> language;
  std::optional<std::string> genre;
  std::optional<std::uint16_t> year;
  std::optional<double> bpm;  // tempo of the file's beat grid
  std::optional<std::filesystem::path> cover;
  std::optional<std::filesystem::path> background;
  std::optional<std::filesystem::path> video;
  std::optional<double> start;  // where playback should begin, seconds
  std::optional<double> end;    // where playback should stop, seconds
  double video_gap = 0.0;
  double gap = 0.0;  // time of beat 0 of the file's beat grid

  friend bool operator==(const SongMeta&, const SongMeta&) = default;
};

// A checked song. Not changed after construction; share one finished song read-only.
class Song {
 public:
  // Fails with NoVocalTracks for an empty track list (a track without phrases still counts).
  static std::expected<Song, SongError> create(SongMeta meta,
                                               std::optional<std::filesystem::path> audio,
                                               std::vector<Track> tracks);

  // The same song with both stem paths replaced (earlier values dropped).
  Song with_stems(std::optional<std::filesystem::path> instrumental,
                  std::optional<std::filesystem::path> vocals) &&;
  Song with_stems(std::optional<std::filesystem::path> instrumental,
                  std::optional<std::filesystem::path> vocals) const&;

  const SongMeta& meta() const { return meta_; }
  const std::vector<Track>& tracks() const { return tracks_; }
  const Track& main_track() const { return tracks_.front(); }
  const std::optional<std::filesystem::path>& audio() const { return audio_; }
  const std::optional<std::filesystem::path>& instrumental() const { return instrumental_; }
  const std::optional<std::filesystem::path>& vocals() const { return vocals_; }

  // Notes of every kind over all tracks and phrases.
  static std::size_t note_count(std::span<const Track> tracks);
  std::size_t note_count() const { return note_count(tracks_); }

  friend bool operator==(const Song&, const Song&) = default;

 private:
  Song(SongMeta meta, std::optional<std::filesystem::path> audio, std::vector<Track> tracks)
      : meta_(std::move(meta)), audio_(std::move(audio)), tracks_(std::move(tracks)) {}

  SongMeta meta_;
  std::optional<std::filesystem::path> audio_;
  std::vector<Track> tracks_;
  std::optional<std::filesystem::path> instrumental_;
  std::optional<std::filesystem::path> vocals_;
};

// Game difficulty chosen before singing, in this order.
enum class Difficulty : std::uint8_t { Easy = 0, Medium = 1, Hard = 2 };

// "easy", "medium", "hard": the stored form (settings, sessions table).
std::string_view difficulty_code(Difficulty difficulty);
// Exact match of the whole lower-case code; anything else is none.
std::optional<Difficulty> difficulty_from_code(std::string_view code);

// Pitch-class name (sharps only) and octave, no separator: 60 -> "C4", -1 -> "B-2".
std::string note_name(std::int32_t note);

// None stays none, a text that is only Unicode white space becomes none, any other text comes
// back unchanged (untrimmed).
std::optional<std::string> non_blank(std::optional<std::string> text);

// Days from 1970-01-01 (day 0) to a proleptic Gregorian date, negative before it; none for an
// invalid date or a result outside the signed 32-bit range.
std::optional<std::int32_t> days_from_civil(std::int32_t year, std::uint32_t month,
                                            std::uint32_t day);

}  // namespace tarlumen::core
