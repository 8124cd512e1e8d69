// The results screen's synthetic attempt: the soak run's exercise sung by a fixed detune
// pattern, judged frame by frame without audio, so every machine shows the same result for
// the same saved range.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "game/session.hpp"
#include "tarlumen/storage/profiles.hpp"

namespace tarlumen::app::screenshot {

inline constexpr double kFrameStepS = 0.01;

struct SyntheticInputs {
  std::optional<storage::NoteRange> range;  // the saved range; MIDI 48..67 without one
  double latency_ms = 0.0;
  std::optional<bool> ignore_octave;  // true when unset
  std::int64_t started_at = 0;        // Unix seconds
};

// The finished session, or "cannot start the exercise" / the session's own failure.
std::expected<game::GameSession, std::string> synthetic_finished_session(const SyntheticInputs& inputs);

// The detune in semitones of the note with this index (counted over all notes from 0).
double synthetic_detune(std::size_t note_index);

}  // namespace tarlumen::app::screenshot
