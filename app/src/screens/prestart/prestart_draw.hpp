// What the pre-start screen draws in a frame: the header, the loading or failure notice, or the
// scrolling body (song row, best score, difficulty and octave rule, range and records cards)
// above the Start bar with its status lines.
#pragma once

#include "screens/prestart/prestart.hpp"

namespace tarlumen::app::screens::prestart {

// Below this available width the header's chip is compact.
inline constexpr float kPrestartNarrowBelow = 720.0F;
// From this body width the best score sits in the song row and the two controls side by side.
inline constexpr float kPrestartWideFrom = 760.0F;
inline constexpr float kStartBarHeight = 56.0F;
inline constexpr std::size_t kRecordRows = 10;

// Draws the screen and changes its difficulty, octave choice and focus flag; the frame's request.
PrestartRequest draw_prestart(ui::Ui& ui, App& app, PrestartScreen& screen);

}  // namespace tarlumen::app::screens::prestart
