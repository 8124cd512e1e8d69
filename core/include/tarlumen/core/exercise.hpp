// Vocal exercises generated from the singer's range: a held note, a major or minor scale up and
// back down, and a siren (a glide from low to high and back). Pure; keeps no state, never logs.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarlumen/core/song.hpp"

namespace tarlumen::core {

enum class ScaleMode : std::uint8_t { Major, Minor };

// Hold, Scale (with a mode) or Siren. The mode means something only for Scale; build kinds with
// the factories so that equality ignores it elsewhere.
struct ExerciseKind {
  enum class Type : std::uint8_t { Hold, Scale, Siren };

  Type type = Type::Hold;
  ScaleMode mode = ScaleMode::Major;

  static constexpr ExerciseKind hold() { return {Type::Hold, ScaleMode::Major}; }
  static constexpr ExerciseKind scale(ScaleMode mode) { return {Type::Scale, mode}; }
  static constexpr ExerciseKind siren() { return {Type::Siren, ScaleMode::Major}; }

  // "hold", "scale_major", "scale_minor", "siren".
  std::string_view code() const;
  static std::optional<ExerciseKind> from_code(std::string_view code);

  friend constexpr bool operator==(const ExerciseKind& a, const ExerciseKind& b) {
    return a.type == b.type && (a.type != Type::Scale || a.mode == b.mode);
  }
};

struct ExerciseParams {
  double tempo_bpm = 80.0;         // 40..=160; scales: the beat is 60 / tempo_bpm s
  double hold_s = 5.0;             // 2..=15; hold note length, siren glide length
  std::uint32_t repetitions = 1;   // 1..=12
  std::uint32_t shift_every = 0;   // hold and scales: +1 semitone every N repetitions, 0 = never
  ExerciseKind kind = ExerciseKind::hold();
  std::optional<std::uint8_t> tonic;  // hold and scales; none = chosen from the range
};

// One guide tone.
struct ToneEvent {
  double start_s = 0.0;
  double duration_s = 0.0;
  float midi = 0.0f;
  friend bool operator==(const ToneEvent&, const ToneEvent&) = default;
};

// One straight glide of a siren: the target pitch moves linearly from from_midi to to_midi.
struct GlideSegment {
  double start_s = 0.0;
  double duration_s = 0.0;
  float from_midi = 0.0f;
  float to_midi = 0.0f;
  friend bool operator==(const GlideSegment&, const GlideSegment&) = default;
};

// The guide track that the synth renders into one audio clip.
struct CueTrack {
  std::vector<ToneEvent> tones;
  std::vector<double> clicks;  // click times, seconds
  double length_s = 0.0;       // clip length
  friend bool operator==(const CueTrack&, const CueTrack&) = default;
};

struct ExerciseSong {
  Track track;                       // one phrase per repetition; none for a siren
  std::vector<GlideSegment> glides;  // two per repetition for a siren
  CueTrack cue_track;
  double end_s = 0.0;  // end of the last note or glide plus 1 s: the attempt ends here
  ExerciseKind kind;

  // Clicks become the single time 0.5 s; length_s and end_s become last_end + 1 s.
  static ExerciseSong create(ExerciseKind kind, Track track, std::vector<GlideSegment> glides,
                             std::vector<ToneEvent> tones, double last_end);
};

// The generator's error. `kind` selects the variant; only its payload fields are meaningful.
struct ExerciseError {
  enum class Kind : std::uint8_t { ParameterOutOfRange, RangeTooNarrow, TonicOutOfRange, Song };

  Kind kind = Kind::ParameterOutOfRange;
  std::string name;      // ParameterOutOfRange: "tempo_bpm", "hold_s" or "repetitions"
  double value = 0.0;    // ParameterOutOfRange
  std::uint8_t width = 0;     // RangeTooNarrow
  std::uint8_t required = 0;  // RangeTooNarrow
  std::uint8_t tonic = 0;     // TonicOutOfRange
  SongError song;             // Song

  static ExerciseError parameter_out_of_range(std::string name, double value);
  static ExerciseError range_too_narrow(std::uint8_t width, std::uint8_t required);
  static ExerciseError tonic_out_of_range(std::uint8_t tonic);
  static ExerciseError from_song(SongError error);

  // Display text, e.g. "parameter tempo_bpm = 39.5 is out of range".
  std::string message() const;

  friend bool operator==(const ExerciseError&, const ExerciseError&) = default;
};

// Builds the exercise for a range of low..=high (MIDI notes). A low note above the high note is
// refused with Song(RangeInverted).
std::expected<ExerciseSong, ExerciseError> generate_exercise(const ExerciseParams& params,
                                                             std::uint8_t low, std::uint8_t high);

}  // namespace tarlumen::core
