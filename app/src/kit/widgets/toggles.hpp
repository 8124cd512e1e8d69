// The on/off switch, the round play button and its painter, the five difficulty dots, the
// background of a list row and one legend entry of a chart.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/widget_support.hpp"

namespace tarlumen::app::kit {

// 44 x 24; a click (or keyboard activation) flips `on` in the same frame and marks the result changed.
// `id` tells apart switches whose labels repeat in one region.
ui::Response toggle_switch(ui::Ui& ui, bool& on, std::string_view label, std::string_view id = {});
// The switch's picture for a state; `focused` adds the ring.
void paint_toggle_switch(ui::Painter& painter, ui::Rect rect, bool on, bool focused, const Look& look);

// 36 x 36 with a tooltip; acting on the click is the caller's.
ui::Response play_button(ui::Ui& ui, std::string_view tooltip, bool on);
void paint_play_circle(ui::Painter& painter, ui::Rect rect, bool on, bool hovered, Stroke outline, const Palette& palette);

// Dot radius for a rectangle height: clamp(0.16 h, 2, 5); dots are 2r + 3 apart.
float difficulty_dot_radius(float height);
void difficulty_dots(ui::Painter& painter, ui::Rect rect, std::uint8_t filled, const Palette& palette);

// A list row's background; `separator` draws the line under an unselected row.
void paint_list_row(ui::Painter& painter, ui::Rect rect, bool selected, bool hovered, const Palette& palette,
                    bool separator = true);

void legend_row(ui::Ui& ui, Colour swatch, std::string_view label, std::string_view value);

}  // namespace tarlumen::app::kit
