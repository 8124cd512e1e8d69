// One point of the voice trail that a singing attempt keeps and the note lane draws: the sung
// pitch of one judged analysis frame beside its target. Plain data, filled by the session and
// read by the painters.
#pragma once

#include "tarlumen/scoring/pitch.hpp"

namespace tarlumen::scoring {

struct TrailPoint {
  bool voiced = false;     // the frame had a usable sung pitch
  float sung_midi = 0.0F;  // meaningful when voiced
  bool has_target = false;
  float target_midi = 0.0F;  // meaningful when has_target
  PitchGrade grade = PitchGrade::Silent;
  float cents = 0.0F;   // deviation from the target
  double time_s = 0.0;  // the judged time: song time - latency
};

}  // namespace tarlumen::scoring
