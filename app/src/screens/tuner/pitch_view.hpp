// The tuner's body: the big note with its frequency, cents and verdict, the level row, and
// the "Voice pitch" card with the last ten seconds over a piano-key lane that follows the voice.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/ports.hpp"
#include "screens/tuner/state.hpp"
#include "theme/choices.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::tuner {

enum class Verdict : std::uint8_t { Flat, InTune, Sharp };

// Within ±10 cents (bounds included) is in tune.
Verdict verdict_of(float cents);

// The note shown for a fractional MIDI pitch: its nearest semitone (saturated, NaN gives 0),
// that semitone's name ("A4", "Sol3"; bars only shows letters) and the cents off it.
struct ReadoutNote {
  int semitone = 0;
  std::string name;
  float cents = 0.0F;
};
ReadoutNote readout_note(float midi, NoteNames names);

// What the body needs besides the screen state.
struct PitchViewInput {
  Language lang = Language::Ru;
  NoteNames names = NoteNames::Letters;
  std::optional<InputLevel> level;
  float readout_size = 56.0F;
  float panel_height = 0.0F;
  float dt = 0.0F;  // seconds since the previous drawn frame
};

// Half-open index ranges of the trace that are drawn as one line (or a dot when one long).
struct TraceRun {
  std::size_t begin = 0;
  std::size_t end = 0;
};
// Runs of consecutive voiced points; an unvoiced point or a jump of more than 6 semitones ends one.
std::vector<TraceRun> trace_runs(const TraceRing& trace);

// The trace over `plot`, "now" at its right edge; clipped to the plot.
void paint_trace(const TraceRing& trace, ui::Painter& painter, ui::Rect plot, double now, float midi_low,
                 float midi_high, theme::Colour colour);

// The readout block (note, frequency • cents, cents meter, verdict), or its empty form.
void note_readout(ui::Ui& ui, const TunerState& state, const PitchViewInput& input);

// The whole body; true when the view centre is still easing, so the caller asks for a repaint.
bool pitch_view(ui::Ui& ui, TunerState& state, const PitchViewInput& input);

}  // namespace tarlumen::app::screens::tuner
