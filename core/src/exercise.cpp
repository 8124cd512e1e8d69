// Exercise generator: turns a singer's range and the exercise parameters into the notes to sing,
// the siren glides and the guide-tone track. Times start with the first guide tone at 1.0 s.
#include "tarlumen/core/exercise.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace tarlumen::core {

namespace {

// Checks the exercise parameters and the vocal range, then lays out cues and sung material on one
// time axis in seconds. generate_exercise validates first, picks a tonic for holds and scales, and
// lets one builder per kind fill a Timeline. Holds and scales yield phrases of notes, while sirens
// yield only glides, so their track is built from an empty phrase list. Each builder advances a
// running time t from one guide tone to the next. Track::create and ExerciseSong::create then
// assemble the result, and the first error ends the generation.
constexpr double kFirstCueS = 1.0;
constexpr double kClickS = 0.5;
constexpr double kTailS = 1.0;

// Semitones above the tonic, rising. The last entry (12 or 7) is the span that scale_timeline
// subtracts from the highest note to get its cap.
constexpr std::array<int, 8> kMajorOctave = {0, 2, 4, 5, 7, 9, 11, 12};
constexpr std::array<int, 8> kMinorOctave = {0, 2, 3, 5, 7, 8, 10, 12};
constexpr std::array<int, 5> kMajorFive = {0, 2, 4, 5, 7};
constexpr std::array<int, 5> kMinorFive = {0, 2, 3, 5, 7};

// Smallest allowed high - low in semitones. A scale needs 7 for its five-note form; a siren needs
// 5 because it stays one semitone inside both ends, which leaves a glide of at least 3.
int required_width(ExerciseKind::Type type) {
  switch (type) {
    case ExerciseKind::Type::Hold: return 2;
    case ExerciseKind::Type::Scale: return 7;
    case ExerciseKind::Type::Siren: return 5;
  }
  return 0;
}

// NaN fails both comparisons, so it counts as out of range.
bool in_range(double value, double lo, double hi) { return value >= lo && value <= hi; }

// Pitch of repetition i before the kind's cap: one semitone up every `shift_every` repetitions.
int repetition_pitch(int tonic, std::uint32_t i, std::uint32_t shift_every) {
  // Zero means no transposition, and returning here also avoids a division by zero. With
  // shift_every = 2, tonic 60 gives 60, 60, 61, 61.
  if (shift_every == 0) return tonic;
  return tonic + static_cast<int>(i / shift_every);
}

// A generated note passes the same per-note checks as a note read from a song file.
std::expected<Note, ExerciseError> make_note(double start, double duration, int midi) {
  if (!std::isfinite(start) || start < 0.0) {
    return std::unexpected(ExerciseError::from_song(SongError::note_start(start)));
  }
  if (!std::isfinite(duration) || duration <= 0.0) {
    return std::unexpected(ExerciseError::from_song(SongError::note_duration(duration)));
  }
  if (midi < 0 || midi > 127) {
    return std::unexpected(ExerciseError::from_song(SongError::midi_pitch(midi)));
  }
  // The cast loses nothing, because midi was checked to be 0 to 127.
  return Note{"", start, duration, NoteKind::Normal, static_cast<std::uint8_t>(midi)};
}

std::expected<Phrase, ExerciseError> make_phrase(std::vector<Note> notes) {
  auto phrase = Phrase::create(std::move(notes));
  if (!phrase) return std::unexpected(ExerciseError::from_song(phrase.error()));
  return std::move(*phrase);
}

// What a builder hands back. last_end is the end of the last note or glide, without the pause that
// follows it.
struct Timeline {
  std::vector<Phrase> phrases;
  std::vector<GlideSegment> glides;
  std::vector<ToneEvent> tones;
  double last_end = 0.0;
};

// Each repetition is a guide tone, a note two seconds after the tone's start, and a one-second
// pause. With hold_s = 5 the first tone is at 1.0, the note runs from 3.0 to 8.0 and the next tone
// is at 9.0.
std::expected<Timeline, ExerciseError> hold_timeline(const ExerciseParams& params, int tonic,
                                                     int high) {
  Timeline out;
  double t = kFirstCueS;
  for (std::uint32_t i = 0; i < params.repetitions; ++i) {
    // Rising repetitions stop at the highest note and repeat it from there on.
    const int p = std::min(repetition_pitch(tonic, i, params.shift_every), high);
    out.tones.push_back({t, 1.0, static_cast<float>(p)});
    auto note = make_note(t + 2.0, params.hold_s, p);
    if (!note) return std::unexpected(note.error());
    // Read before the note is moved into the vector below.
    const double end = note->end();
    std::vector<Note> notes;
    notes.push_back(std::move(*note));
    auto phrase = make_phrase(std::move(notes));
    if (!phrase) return std::unexpected(phrase.error());
    out.phrases.push_back(std::move(*phrase));
    out.last_end = end;
    t = end + 1.0;
  }
  return out;
}

std::expected<Timeline, ExerciseError> scale_timeline(const ExerciseParams& params, int tonic,
                                                      int high) {
  // The caller has limited tempo_bpm to 40 to 160, so a beat lasts 0.375 to 1.5 s.
  const double beat = 60.0 / params.tempo_bpm;
  // The form is chosen once from the unshifted tonic and kept for all repetitions. With range 48
  // to 57 and tonic 49, 61 exceeds 57, so the five-note form is used.
  const bool octave = tonic + 12 <= high;
  const bool major = params.kind.mode == ScaleMode::Major;
  const std::span<const int> steps =
      octave ? std::span<const int>(major ? kMajorOctave : kMinorOctave)
             : std::span<const int>(major ? kMajorFive : kMinorFive);
  // Highest tonic whose top step still fits the range: with high = 57 and the five-note form it is
  // 50, and 50 + 7 = 57.
  const int cap = octave ? high - 12 : high - 7;
  const std::size_t n = steps.size();

  Timeline out;
  double t = kFirstCueS;
  for (std::uint32_t i = 0; i < params.repetitions; ++i) {
    const int r = std::min(repetition_pitch(tonic, i, params.shift_every), cap);
    out.tones.push_back({t, 2.0 * beat, static_cast<float>(r)});
    std::vector<Note> notes;
    double start = t + 4.0 * beat;
    // Up and back down with the top sung once: 15 notes for the octave, 9 for five steps.
    const std::size_t count = 2 * n - 1;
    for (std::size_t k = 0; k < count; ++k) {
      // On the way down the index is mirrored. With n = 5, k = 5 reads steps[3], so major runs 0 2
      // 4 5 7 5 4 2 0.
      const int step = k < n ? steps[k] : steps[count - 1 - k];
      const double duration = k + 1 == count ? 2.0 * beat : beat;
      auto note = make_note(start, duration, r + step);
      if (!note) return std::unexpected(note.error());
      // The next note starts where this one ends, so the scale has no gaps. After the loop, start
      // is the end of the final, two-beat note.
      start = note->end();
      notes.push_back(std::move(*note));
    }
    auto phrase = make_phrase(std::move(notes));
    if (!phrase) return std::unexpected(phrase.error());
    out.phrases.push_back(std::move(*phrase));
    out.last_end = start;
    // Two beats of pause. At 60 bpm a five-note scale has its tone at 1.0, sings from 5.0 to 15.0
    // and gets its next tone at 17.0.
    t = start + 2.0 * beat;
  }
  return out;
}

// Sirens ignore tonic and shift_every: each repetition glides between the same two pitches. hold_s
// is the length of one direction, so with hold_s = 4 the rise starts at 3.0, the fall at 7.0, and
// the next tone comes at 12.0.
Timeline siren_timeline(const ExerciseParams& params, int low, int high) {
  const auto bottom = static_cast<float>(low + 1);
  const auto top = static_cast<float>(high - 1);
  Timeline out;
  double t = kFirstCueS;
  for (std::uint32_t i = 0; i < params.repetitions; ++i) {
    out.tones.push_back({t, 1.0, bottom});
    const double up = t + 2.0;
    const double down = up + params.hold_s;
    out.glides.push_back({up, params.hold_s, bottom, top});
    out.glides.push_back({down, params.hold_s, top, bottom});
    out.last_end = down + params.hold_s;
    t = out.last_end + 1.0;
  }
  return out;
}

// The tonic of a hold or scale: the given one checked against the range, else a default.
std::expected<int, ExerciseError> choose_tonic(const ExerciseParams& params, int low, int high) {
  const int width = high - low;
  const bool scale = params.kind.type == ExerciseKind::Type::Scale;
  if (params.tonic) {
    const int tonic = *params.tonic;
    // A scale must fit at least its five-note form above the tonic, hence the 7 semitones; a hold
    // may sit on the highest note.
    const int top = scale ? high - 7 : high;
    if (tonic < low || tonic > top) {
      return std::unexpected(ExerciseError::tonic_out_of_range(*params.tonic));
    }
    return tonic;
  }
  // One semitone above the lowest note if the fifth still fits, which needs a width over 7; at
  // exactly 7 only the lowest note works.
  if (scale) return low < high - 7 ? low + 1 : low;
  // A third of the way up, rounded down: range 48 to 60 gives 52.
  return low + width / 3;
}

}  // namespace

// Song and cue track get the same length, one second past the last sung sound. The single click
// falls half a second before the first guide tone.
ExerciseSong ExerciseSong::create(ExerciseKind kind, Track track,
                                  std::vector<GlideSegment> glides, std::vector<ToneEvent> tones,
                                  double last_end) {
  ExerciseSong song;
  song.kind = kind;
  song.track = std::move(track);
  song.glides = std::move(glides);
  song.end_s = last_end + kTailS;
  song.cue_track.tones = std::move(tones);
  song.cue_track.clicks = {kClickS};
  song.cue_track.length_s = song.end_s;
  return song;
}

std::expected<ExerciseSong, ExerciseError> generate_exercise(const ExerciseParams& params,
                                                             std::uint8_t low_note,
                                                             std::uint8_t high_note) {
  // Every numeric range is checked for every kind, also where the value is unused.
  if (!in_range(params.tempo_bpm, 40.0, 160.0)) {
    return std::unexpected(ExerciseError::parameter_out_of_range("tempo_bpm", params.tempo_bpm));
  }
  if (!in_range(params.hold_s, 2.0, 15.0)) {
    return std::unexpected(ExerciseError::parameter_out_of_range("hold_s", params.hold_s));
  }
  if (params.repetitions < 1 || params.repetitions > 12) {
    return std::unexpected(ExerciseError::parameter_out_of_range(
        "repetitions", static_cast<double>(params.repetitions)));
  }
  // An inverted range would wrap around in 8-bit arithmetic; refuse it instead.
  if (low_note > high_note) {
    return std::unexpected(
        ExerciseError::from_song(SongError::range_inverted(low_note, high_note)));
  }
  const int low = low_note;
  const int high = high_note;
  const int width = high - low;
  const int required = required_width(params.kind.type);
  if (width < required) {
    return std::unexpected(ExerciseError::range_too_narrow(static_cast<std::uint8_t>(width),
                                                           static_cast<std::uint8_t>(required)));
  }

  std::expected<Timeline, ExerciseError> timeline;
  switch (params.kind.type) {
    case ExerciseKind::Type::Siren:
      timeline = siren_timeline(params, low, high);
      break;
    case ExerciseKind::Type::Hold:
    case ExerciseKind::Type::Scale: {
      const auto tonic = choose_tonic(params, low, high);
      if (!tonic) return std::unexpected(tonic.error());
      timeline = params.kind.type == ExerciseKind::Type::Hold
                     ? hold_timeline(params, *tonic, high)
                     : scale_timeline(params, *tonic, high);
      break;
    }
  }
  if (!timeline) return std::unexpected(timeline.error());

  // Only the phrases are moved out here; glides, tones and last_end are still intact for the call
  // below.
  auto track = Track::create(std::move(timeline->phrases));
  if (!track) return std::unexpected(ExerciseError::from_song(track.error()));
  return ExerciseSong::create(params.kind, std::move(*track), std::move(timeline->glides),
                              std::move(timeline->tones), timeline->last_end);
}

}  // namespace tarlumen::core
