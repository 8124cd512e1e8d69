// Label functions over the layout layer.
#include "kit/widgets/labels.hpp"

#include <algorithm>

#include "kit/metrics.hpp"

namespace tarlumen::app::kit {

using theme::TextRole;

// Measures the text, reserves exactly that size and paints at the reserved corner. The other label
// functions here go through it, so a change to its wrapping or colour rule reaches them all.
ui::Response place_label(ui::Ui& ui, const StyledText& t, Overflow overflow) {
  ui::Painter& painter = ui.painter();
  const Colour colour = t.colour.value_or(look(ui).palette.text);
  const float avail = ui.available_width();
  float wrap = 0.0F;
  std::string shown = t.text;
  // `wrap` stays 0, which means no wrapping, for Truncate and for Default in a horizontal region.
  if (overflow == Overflow::Wrap || (overflow == Overflow::Default && !ui.layout().horizontal())) wrap = avail;
  if (overflow == Overflow::Truncate) shown = truncate_to_width(painter, t.font, t.text, avail);
  // Must use the same text, font and wrap width as the painting below, or the text would not match
  // its reserved rect.
  const ui::Vec2 extent = painter.text_size(t.font, shown, wrap);
  const ui::Response r = ui.allocate_exact_size(extent);
  painter.text(r.rect.min, t.font, colour, shown, wrap);
  return r;
}

// The returned response covers the title only, not the space added under it.
ui::Response section_title(ui::Ui& ui, std::string_view text) {
  const ui::Response r = place_label(ui, {std::string(text), TextRole::Subheading, std::nullopt});
  ui.add_space(kSpaceS);
  return r;
}

void semibold_label(ui::Ui& ui, std::string_view text, Colour colour) {
  place_label(ui, {std::string(text), TextRole::Subheading, colour});
}

// Builds the style without placing it; with no colour set, `place_label` uses the palette's text
// colour.
StyledText card_title_label(std::string_view text) { return {std::string(text), TextRole::ItemTitle, std::nullopt}; }

void text_line(ui::Ui& ui, std::string_view text, bool emphasised, const Palette& palette) {
  place_label(ui, {std::string(text), emphasised ? TextRole::Strong : TextRole::Body,
                   emphasised ? palette.text : palette.text_muted});
}

// Wraps in horizontal regions too, where the default would run on in one line.
ui::Response muted_label(ui::Ui& ui, std::string_view text) {
  return place_label(ui, {std::string(text), TextRole::Secondary, look(ui).palette.text_muted}, Overflow::Wrap);
}

// Rows of 50 and 20 px leave 30 px, so the top space is 15 px. Rows taller than 100 px together
// give 0, not a negative space.
float big_value_top_space(float value_row, float caption_row) {
  return round_to_32nd(std::max(0.0F, (100.0F - (value_row + caption_row)) / 2.0F));
}

void big_value(ui::Ui& ui, float width, std::string_view value, std::string_view caption, const Palette& palette) {
  ui::Painter& painter = ui.painter();
  const float value_row = painter.row_height(TextRole::BigValue);
  const float caption_row = painter.row_height(TextRole::Body);
  const float w = std::max(width, 0.0F);
  ui.scope_sized({w, 100.0F}, ui::Layout::top_down(ui::Align::Min), [&](ui::Ui& block) {
    // The top space is worked out from the two row heights alone, so a gap between the rows would
    // push them off centre.
    block.set_spacing({block.spacing().x, 0.0F});
    block.add_space(big_value_top_space(value_row, caption_row));
    place_label(block, {std::string(value), TextRole::BigValue, palette.text});
    place_label(block, {std::string(caption), TextRole::Body, palette.text_muted});
  });
}

// The height is fixed at one title row, one body row and 2 px for the gap. Both texts are
// truncated rather than wrapped, so a long one cannot grow past its row, and blocks in a list keep
// equal heights.
void title_body_block(ui::Ui& ui, std::string_view title, std::string_view body) {
  const Palette p = look(ui).palette;
  ui::Painter& painter = ui.painter();
  const float a = painter.row_height(TextRole::ItemTitle);
  const float b = painter.row_height(TextRole::Secondary);
  ui.scope_sized({ui.available_width(), a + b + 2.0F}, ui::Layout::top_down(ui::Align::Min), [&](ui::Ui& block) {
    block.set_spacing({block.spacing().x, kSpace2xs});
    place_label(block, {std::string(title), TextRole::ItemTitle, p.text}, Overflow::Truncate);
    place_label(block, {std::string(body), TextRole::Secondary, p.text_muted}, Overflow::Truncate);
  });
}

}  // namespace tarlumen::app::kit
