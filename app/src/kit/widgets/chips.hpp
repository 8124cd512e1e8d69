// Small display pieces of lists, cards and panels: filled chips and outlined tags, one-line
// cell texts cut with "…", icon labels, badge rows, the empty-state notice with an optional
// action, and a panel heading with a link at its right end.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kit/widget_support.hpp"
#include "theme/icons.hpp"

namespace tarlumen::app::kit {

enum class ChipStyle : std::uint8_t { Strong = 0, Soft = 1 };

ui::Rect chip_text(ui::Painter& painter, float x, float y, std::string_view text, theme::Font font, ChipStyle style,
                   const Palette& palette);
ui::Response chip(ui::Ui& ui, std::string_view text, ChipStyle style);

ui::Rect tag_text(ui::Painter& painter, float x, float y, std::string_view text, const Palette& palette);
ui::Response tag(ui::Ui& ui, std::string_view text);

void elided_text(ui::Painter& painter, ui::Rect cell, float y, std::string_view text, theme::Font font, Colour colour);

// An 18-px glyph, 8 px, then the text wrapped to the width left, both in `colour`.
void icon_label(ui::Ui& ui, theme::Icon glyph, std::string_view text, Colour colour);
void badge_row(ui::Ui& ui, theme::Icon glyph, std::string_view caption, std::string_view value);
// True in the frame in which the action button was clicked.
bool empty_state(ui::Ui& ui, theme::Icon glyph, std::string_view message, std::optional<std::string_view> action);
// True in the frame in which the link was clicked.
bool section_header_link(ui::Ui& ui, std::string_view title, std::optional<std::string_view> link);

// A text link: accent text, underlined while hovered or focused, pointing-hand cursor.
ui::Response link(ui::Ui& ui, std::string_view text);

}  // namespace tarlumen::app::kit
