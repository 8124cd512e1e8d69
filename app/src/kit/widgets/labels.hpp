// The label functions that give each kind of screen text its family, size and colour:
// section and card titles, muted secondary lines, value lines, a big value with its caption
// and a title with a body line. Each places its text at the region's layout position.
#pragma once

#include <string>
#include <string_view>

#include "kit/widget_support.hpp"

namespace tarlumen::app::kit {

// How a label treats text wider than the space.
enum class Overflow : std::uint8_t { Default, Wrap, Truncate };

// A text in a style, placed by `place_label`.
struct StyledText {
  std::string text;
  theme::Font font = theme::TextRole::Body;
  std::optional<Colour> colour;  // none: the label colour (Palette.text)
};

// Places a label: Default wraps in a top-down region and extends in a horizontal one; Wrap
// always wraps to the available width; Truncate keeps one line ended with "…".
ui::Response place_label(ui::Ui& ui, const StyledText& text, Overflow overflow = Overflow::Default);

ui::Response section_title(ui::Ui& ui, std::string_view text);
void semibold_label(ui::Ui& ui, std::string_view text, Colour colour);
StyledText card_title_label(std::string_view text);
void text_line(ui::Ui& ui, std::string_view text, bool emphasised, const Palette& palette);
ui::Response muted_label(ui::Ui& ui, std::string_view text);
void big_value(ui::Ui& ui, float width, std::string_view value, std::string_view caption, const Palette& palette);
void title_body_block(ui::Ui& ui, std::string_view title, std::string_view body);

// Top space that centres the two rows of a big value in its 100 px (rounded to 1/32 px).
float big_value_top_space(float value_row, float caption_row);

}  // namespace tarlumen::app::kit
