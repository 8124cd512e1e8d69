// The game screen's note lane: the sung track's notes scroll past a fixed now line while the
// detected voice is drawn as a trail behind it. Stateless: everything follows from the song time.
#pragma once

#include <cstdint>
#include <optional>

#include "kit/paint/lane.hpp"
#include "kit/paint/pictogram.hpp"
#include "kit/paint/session_view.hpp"
#include "theme/choices.hpp"
#include "theme/palette.hpp"
#include "ui/painter.hpp"

namespace tarlumen::app::kit {

// Where one note's bar lies. Every note is at least 2 px wide.
struct NoteBar {
  float band_top = 0.0F;
  float band_bottom = 0.0F;
  float x0 = 0.0F;
  float x1 = 0.0F;
  float top = 0.0F;     // band top + inset
  float bottom = 0.0F;  // band bottom - inset
  float radius = 0.0F;  // min(h / 2, 10), before rounding
  float height() const { return bottom - top; }
  ui::Rect rect() const { return {{x0, top}, {x1, bottom}}; }
};
NoteBar note_bar(const LaneMap& map, std::uint8_t midi, double start, double duration);

// Fraction of a note's frames that were hits, 0 when the scorer has no matching scored target.
float hit_fraction(const std::optional<kit::NoteScorerView>& scorer, std::size_t phrase, std::size_t note);

// The octave of p nearest the reference: ref + ((p - ref + 6) mod 12 in 0..12) - 6.
float fold_octave(float p, float ref);

// The quarter-second slot of a trail time: floor(t * 4), saturated; NaN gives 0.
std::int64_t quarter_slot(double t);

// The pictogram a graded trail point gets, none for NoTarget and Pending.
std::optional<PictogramKind> grade_pictogram(scoring::PitchGrade grade);

// Trail colour of a grade.
theme::Colour grade_colour(scoring::PitchGrade grade, const theme::Palette& palette);

// Draws the lane; returns the number of notes and glides drawn.
std::uint64_t paint_note_lane(ui::Painter& painter, ui::Rect lane, const LaneView& view, double song_time,
                              const kit::SessionView& session, const kit::FlatNotes& index,
                              const theme::Palette& palette, NoteNames names);

}  // namespace tarlumen::app::kit
