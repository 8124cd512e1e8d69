/*
 * Turns pitch frames into the data the tuner draws. push_frame records each finite-time frame in
 * the trace and, when it is voiced, also updates the shown note and target_centre.
 * ease_view_centre moves view_centre after that target by elapsed time, so the lane can glide
 * while the data jumps.
 */
#include "screens/tuner/state.hpp"

#include <algorithm>
#include <cmath>

#include "theme/texts.hpp"

namespace tarlumen::app::screens::tuner {

float next_target_centre(float centre, float midi) {
  if (!std::isfinite(midi) || !std::isfinite(centre)) return kDefaultCentre;
  // The centre moves just enough to put the note on the band's edge: from 57, a midi of 70 gives
  // 63.
  if (midi > centre + 7.0F) {
    centre = midi - 7.0F;
  } else if (midi < centre - 7.0F) {
    centre = midi + 7.0F;
  }
  return std::clamp(centre, 48.0F, 84.0F);
}

void push_frame(TunerState& state, const pitch::PitchFrame& frame) {
  const double t = frame.time_s;
  if (!std::isfinite(t)) return;
  // The capture clock went back (an audio restart): the shown note belongs to the old clock.
  if (state.last_time > t) state.current.reset();
  state.last_time = t;

  const float hz = frame.hz.value_or(0.0F);
  // A zero or negative hz gives an infinite or NaN result here, which the finite test below
  // records as unvoiced.
  const float midi = frame.hz ? 12.0F * std::log2(hz / 440.0F) + 69.0F : 0.0F;
  const bool voiced = frame.hz.has_value() && std::isfinite(midi);

  TraceRing& ring = state.trace;
  if (!ring.empty() && ring.back().time > t) {
    ring.clear();
  } else if (ring.full()) {
    ring.pop_front();
  }
  ring.push_back({t, voiced ? 1U : 0U, voiced ? midi : 0.0F});
  while (ring.size() > 1 && ring.front().time < t - state.window_s) ring.pop_front();

  if (voiced) {
    state.current = ShownNote{t, midi, hz};
    state.target_centre = next_target_centre(state.target_centre, midi);
  } else if (state.current && t - state.current->time > 0.3) {
    state.current.reset();
  }
}

bool refresh_axis_labels(TunerState& state, Language lang) {
  if (state.labels_language == lang) return false;
  state.axis_labels.clear();
  const std::string unit = lang == Language::En ? "s" : "\xd1\x81";
  for (const int v : {10, 8, 6, 4, 2}) {
    state.axis_labels.push_back("\xe2\x88\x92" + std::to_string(v) + " " + unit);
  }
  state.axis_labels.emplace_back(tr(lang, Text::now));
  state.labels_language = lang;
  return true;
}

float readout_size(float available_height) {
  if (!std::isfinite(available_height)) return 56.0F;
  const float size = std::clamp(0.15F * available_height, 56.0F, 104.0F);
  return std::floor(size / 8.0F) * 8.0F;
}

bool ease_view_centre(TunerState& state, float dt) {
  if (std::isfinite(dt) && dt > 0.0F) {
    state.view_centre += (state.target_centre - state.view_centre) * (1.0F - std::exp(-dt / 0.3F));
  }
  // The negated comparison also catches NaN, which snaps to the target and ends the easing instead
  // of asking for repaints forever.
  if (!(std::fabs(state.target_centre - state.view_centre) > 0.01F)) {
    state.view_centre = state.target_centre;
    return false;
  }
  return true;
}

}  // namespace tarlumen::app::screens::tuner
