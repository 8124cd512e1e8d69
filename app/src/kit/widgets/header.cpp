// Header row, bar and title as three nested regions; 16 px between items, 12 px between title
// and detail.
#include "kit/widgets/header.hpp"

#include <algorithm>
#include <string>

#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widget_support.hpp"
#include "kit/widgets/buttons.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::app::kit {
namespace {

constexpr float kRowHeight = 44.0F;

}  // namespace

// Returns the whole line if it fits; otherwise drops one code point at a time from the end and
// measures again with "…" added, so the first cut that fits is the longest. Cutting by code points
// never splits a UTF-8 sequence. A long text in a narrow space costs one measurement for each code
// point dropped.
std::string fit_with_ellipsis(ui::Painter& painter, theme::Font font, std::string_view original, float width) {
  const std::string line = one_line(original);
  const std::string_view text = line;
  if (painter.text_size(font, text).x <= width) return line;
  std::size_t keep = text::code_point_count(text);
  while (keep > 0) {
    // Lowered before the first try, because the full text has already failed.
    --keep;
    std::string cut = std::string(text::take_code_points(text, keep)) + "…";
    if (painter.text_size(font, cut).x <= width) return cut;
  }
  // When even "…" is too wide the result is empty.
  return painter.text_size(font, "…").x <= width ? std::string("…") : std::string();
}

ScreenHeaderResult screen_header(ui::Ui& ui, const ScreenHeader& header) {
  ScreenHeaderResult result;
  ui.horizontal(
      [&](ui::Ui& row) {
        row.set_spacing({kSpaceL, row.spacing().y});
        if (header.back_label) result.back_clicked = icon_square_button(row, theme::Icon::chevron_left, *header.back_label).clicked;
        // The back button is already placed, so this region takes the rest of the row.
        row.scope(ui::Layout::right_to_left(ui::Align::Center),
                  [&](ui::Ui& bar) { result.audio_settings = screen_header_bar(bar, header); });
      },
      kRowHeight);
  return result;
}

// The chip comes first because the region fills from the right; the title then gets what is left.
// Without a chip the result is false.
bool screen_header_bar(ui::Ui& ui, const ScreenHeader& header) {
  ui.set_spacing({kSpaceL, ui.spacing().y});
  bool asked = false;
  if (header.status_chip) asked = header.status_chip(ui, header.compact);
  ui.scope(ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& title) { screen_header_title(title, header); });
  return asked;
}

void screen_header_title(ui::Ui& ui, const ScreenHeader& header) {
  const theme::Palette p = current_palette(ui);
  ui::Painter& painter = ui.painter();
  // The detail is measured before the title is placed, so its width and a 12 px gap can be held
  // back: with 400 px free and a detail of 88 px, the title gets 300 px.
  const float r = header.detail ? painter.text_size(theme::TextRole::HeadingMedium, *header.detail).x + 12.0F : 0.0F;
  ui.set_spacing({kSpaceM, ui.spacing().y});
  const float w = std::max(ui.available_width() - r, 0.0F);
  const float h = painter.row_height(theme::TextRole::Title);
  ui.scope_sized({w, h}, ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& title) {
    // With no width left the title is skipped, but the detail below is still drawn.
    if (w <= 0.0F) return;
    const std::string shown = fit_with_ellipsis(painter, theme::TextRole::Title, header.title, w);
    title.label(shown, theme::TextRole::Title, p.text);
  });
  if (header.detail) ui.label(*header.detail, theme::TextRole::HeadingMedium, header.detail_colour);
}

}  // namespace tarlumen::app::kit
