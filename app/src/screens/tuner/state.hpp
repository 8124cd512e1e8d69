// What the tuner keeps between frames and how one pitch frame changes it. Plain data, so the
// pitch view draws from it and tests drive it without a screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screens/tuner/trace.hpp"
#include "tarlumen/pitch/analyzer.hpp"
#include "theme/choices.hpp"

namespace tarlumen::app::screens::tuner {

inline constexpr std::size_t kMaxPoints = 1016;
inline constexpr float kDefaultCentre = 57.0F;

struct ShownNote {
  double time = 0.0;
  float midi = 0.0F;
  float hz = 0.0F;
};

struct TunerState {
  std::optional<ShownNote> current;
  TraceRing trace{kMaxPoints};
  double window_s = 10.0;
  std::vector<std::string> axis_labels;
  std::optional<Language> labels_language;
  double last_time = 0.0;
  float view_centre = kDefaultCentre;
  float target_centre = kDefaultCentre;
};

// Takes one frame of the pitch-frame history into the trace, the shown note and the centre.
void push_frame(TunerState& state, const pitch::PitchFrame& frame);

// Where the lane's centre goes for a voiced `midi`: it follows the voice only out of the
// ±7-semitone band, within 48..84; a non-finite value or centre resets it to 57.
float next_target_centre(float centre, float midi);

// The six time-axis labels ("−10 s" … "−2 s", "Now") when the language changed; true when rebuilt.
bool refresh_axis_labels(TunerState& state, Language lang);

// The big note's size for the available height: 0.15 of it within 56..104, rounded down to
// a multiple of 8 px (each size is a font bake); 56 for a height that is not finite.
float readout_size(float available_height);

// One frame of easing of the view centre towards the target; true while it has not arrived.
bool ease_view_centre(TunerState& state, float dt);

}  // namespace tarlumen::app::screens::tuner
