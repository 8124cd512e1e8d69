// The settings screen's section selector: the six sections as rows of 2, 3 or 6 cells by the
// width, each row one focusable widget that the arrows and clicks move the selection in.
#pragma once

#include <optional>
#include <vector>

#include "app/settings_section.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::settings {

inline constexpr float kSectionCellWidth = 168.0F;
inline constexpr float kSectionRowsMaxWidth = 1040.0F;

// floor(width / 168) sections fit: fewer than 3 → 2 per row, 3..5 → 3, 6 or more → 6.
int sections_per_row(float available_width);

struct CardRowLayout {
  bool horizontal = true;
  ui::Vec2 size;
};
// A row of `count` cells whose widest label is `widest`.
CardRowLayout section_row_layout(int count, float widest, float available_width);
// The row's cells: its rect inset by 3 px, cut into equal widths (horizontal) or heights.
std::vector<ui::Rect> section_cell_rects(ui::Rect row, int count, bool horizontal);

// The selector's choice rules for one row whose selected cell is `current` (none: the
// selection is in another row): arrow presses clamp to the row; an activation without a
// pointer moves to the next cell, wrapping.
int section_arrow_target(std::optional<int> current, int left, int right, int count);
int section_activation_target(std::optional<int> current, int count);

// Draws the rows; the section chosen this frame when it differs from `current`.
std::optional<SettingsSection> section_cards(ui::Ui& ui, SettingsSection current, bool english, bool just_shown);

}  // namespace tarlumen::app::screens::settings
