// The header row that most screens open with: an optional back button, the title with an
// optional detail after it, and the audio status chip at the right end.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::kit {

// Draws the status chip at the right end of the header (icon-only when `compact`); true in the
// frame in which it asks for the audio settings. The window shell provides it.
using HeaderChip = std::function<bool(ui::Ui& ui, bool compact)>;

struct ScreenHeader {
  std::optional<std::string_view> back_label;  // shows the back button with this tooltip
  std::string_view title;
  std::optional<std::string_view> detail;
  theme::Colour detail_colour;
  HeaderChip status_chip;  // none: no chip
  bool compact = false;    // icon-only chip
};

struct ScreenHeaderResult {
  bool back_clicked = false;
  bool audio_settings = false;
};

// The caller adds 16 px of space after it.
ScreenHeaderResult screen_header(ui::Ui& ui, const ScreenHeader& header);

// The chip and the space left of it (a right-to-left region).
bool screen_header_bar(ui::Ui& ui, const ScreenHeader& header);

// Title and detail (a left-to-right region): the detail keeps its width, the title gives way.
void screen_header_title(ui::Ui& ui, const ScreenHeader& header);

// `text` on one line, cut to fit `width` in the family and size, with "…" when cut.
std::string fit_with_ellipsis(ui::Painter& painter, theme::Font font, std::string_view text, float width);

}  // namespace tarlumen::app::kit
