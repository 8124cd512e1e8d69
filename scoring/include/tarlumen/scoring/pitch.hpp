// Judging one sung pitch against one target pitch: the settings of an attempt, the tolerance
// table and the per-frame verdict. Pure and allocation-free; used on the interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarlumen/core/song.hpp"

namespace tarlumen::scoring {

// What one attempt is judged with. Build it field by field; the scorers apply `with_fallbacks`
// themselves, so an unchecked value never reaches the judging.
struct ScoringSettings {
  double latency_s = 0.0;  // device latency: a frame sung at song time t is judged at t - latency_s
  double frame_s = 0.01;   // nominal analysis frame length
  core::Difficulty difficulty = core::Difficulty::Medium;
  bool ignore_octave = false;  // fold the sung pitch to the target's nearest octave (notes only)

  // Non-finite latency becomes 0; a frame length that is not a finite number above 0 becomes 0.01.
  ScoringSettings with_fallbacks() const;
};

// Tolerance in cents by difficulty: easy 100 / 200, medium 50 / 100, hard 25 / 50.
struct Tolerance {
  float notes = 0.0F;
  float glides = 0.0F;
};
Tolerance tolerance(core::Difficulty difficulty);

// The verdict on one frame, in this order.
enum class PitchGrade : std::uint8_t {
  Silent = 0,    // no usable sung pitch
  Off = 1,       // outside twice the tolerance
  NoTarget = 2,  // no note sounds at the judged time
  Pending = 3,   // a note sounds but the frame is not judged
  Hit = 4,       // within the tolerance
  Near = 5,      // within twice the tolerance
};

// "silent", "off", "no_target", "pending", "hit", "near".
std::string_view pitch_grade_code(PitchGrade grade);

// A grade with its deviation; `cents` means something only for Off, Hit and Near.
struct GradedPitch {
  PitchGrade grade = PitchGrade::Silent;
  float cents = 0.0F;
  friend bool operator==(const GradedPitch&, const GradedPitch&) = default;
};

// Compares a sung pitch (MIDI number, none when unvoiced) with a target. With `ignore_octave`
// the difference is folded into [-6, 6) semitones, so a tritone above reads as below.
GradedPitch judge_pitch(float tolerance_cents, bool ignore_octave, std::optional<float> sung, float target);

// 12 log2(hz / 440) + 69 in single precision; none when the result is not finite (hz 0 for an
// unvoiced frame, a negative or non-finite hz). The one conversion from detected pitch to MIDI.
std::optional<float> midi_from_hz(float hz);

}  // namespace tarlumen::scoring
