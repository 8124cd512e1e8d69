/*
 * Draws the section picker of the settings page as one or more rows of cells and reports the
 * section the user moved to. The width decides how many sections share a row, and each row then
 * becomes horizontal or stacked depending on whether its labels fit. Every row is a single
 * focusable widget: arrows, activation and pointer clicks are all turned into a cell index, which
 * is applied before anything is painted. The layout and index rules are plain functions without
 * drawing, so they can be called on their own.
 */
#include "screens/settings/section_cards.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "kit/metrics.hpp"
#include "kit/widget_support.hpp"
#include "kit/widgets/access.hpp"
#include "theme/texts.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::settings {
namespace {

constexpr std::array<SettingsSection, 6> kSections = {SettingsSection::Audio,   SettingsSection::Calibration,
                                                      SettingsSection::Display, SettingsSection::Game,
                                                      SettingsSection::Profile, SettingsSection::About};
// Matched to kSections by index, so both arrays must be reordered or extended together.
constexpr std::array<Text, 6> kLabels = {Text::audio,    Text::calibration,      Text::display,
                                         Text::gameplay, Text::profile_language, Text::about};

void centred(ui::Painter& painter, ui::Rect r, ui::Font font, theme::Colour colour, std::string_view text) {
  const ui::Vec2 s = painter.text_size(font, text);
  const ui::Vec2 c = r.center();
  painter.text({c.x - s.x / 2.0F, c.y - s.y / 2.0F}, font, colour, text);
}

}  // namespace

// The answer is 2, 3 or 6, all divisors of the six sections, so no row is left partly filled. Room
// for 4.7 cells is floored to 4 and gives 3; a width that is zero, negative or not finite gives 2.
int sections_per_row(float available_width) {
  const float n = std::isfinite(available_width) && available_width > 0.0F ? std::floor(available_width / kSectionCellWidth)
                                                                           : 0.0F;
  if (n < 3.0F) return 2;
  if (n < 6.0F) return 3;
  return 6;
}

// A row is horizontal if each label fits with 16 px of padding plus 6 px for the frame. Three
// labels of 100 px need 3 * 116 + 6 = 354: with 400 available the natural width of 402 is cut to
// 400 and the height is 36. With 350 available the cells are stacked, 350 wide and 3 * 30 + 6 = 96
// high.
CardRowLayout section_row_layout(int count, float widest, float available) {
  const float k = static_cast<float>(count);
  if (k * (widest + 16.0F) + 6.0F <= available) {
    const float natural = 6.0F + k * (widest + 32.0F);
    const float width = std::min(std::max(natural, std::min(available, kSectionRowsMaxWidth)), available);
    return {true, {width, 36.0F}};
  }
  return {false, {std::max(available, 0.0F), k * 30.0F + 6.0F}};
}

// The 3 px inset on each side is the 6 px that section_row_layout() adds, so a stacked row 96 high
// leaves 90, or 30 for each of three cells. A count of zero returns before the division.
std::vector<ui::Rect> section_cell_rects(ui::Rect row, int count, bool horizontal) {
  const ui::Rect in = row.shrink(3.0F);
  std::vector<ui::Rect> out;
  if (count <= 0) return out;
  const float k = static_cast<float>(count);
  for (int i = 0; i < count; ++i) {
    const float f = static_cast<float>(i);
    if (horizontal) {
      const float w = in.width() / k;
      out.push_back(ui::Rect::from_min_size({in.min.x + f * w, in.min.y}, {w, in.height()}));
    } else {
      const float h = in.height() / k;
      out.push_back(ui::Rect::from_min_size({in.min.x, in.min.y + f * h}, {in.width(), h}));
    }
  }
  return out;
}

// Arrows stop at the ends: from the last of three cells, Right stays at 2. Left and Right pressed
// equally often cancel out. Without a selection the count starts at 0, so one Right leads to 1.
int section_arrow_target(std::optional<int> current, int left, int right, int count) {
  return std::clamp(current.value_or(0) + right - left, 0, std::max(count - 1, 0));
}

// Activation wraps around, unlike the arrows: from cell 2 of 3 it goes to (2 + 1) % 3 = 0. A row
// without the selection starts at its first cell.
int section_activation_target(std::optional<int> current, int count) {
  if (!current || count <= 0) return 0;
  return (*current + 1) % count;
}

std::optional<SettingsSection> section_cards(ui::Ui& ui, SettingsSection current, bool english, bool just_shown) {
  const kit::Look lk = kit::look(ui);
  const theme::Palette& p = lk.palette;
  ui::Painter& painter = ui.painter();
  const int per_row = sections_per_row(ui.available_width());
  SettingsSection selected = current;
  bool changed = false;
  for (int first = 0; first < static_cast<int>(kSections.size()); first += per_row) {
    const int count = std::min(per_row, static_cast<int>(kSections.size()) - first);
    float widest = 0.0F;
    for (int i = 0; i < count; ++i) {
      const auto k = static_cast<std::size_t>(first + i);
      widest = std::max(widest, painter.text_size(theme::TextRole::Button, tr(english, kLabels[k])).x);
    }
    const CardRowLayout lay = section_row_layout(count, widest, ui.available_width());
    std::string row_id = "section_row_";
    row_id += std::to_string(first);
    ui::Response r = ui.allocate_exact_size(lay.size, ui::Sense::Focus, row_id);
    if (just_shown && first == 0 && r.id != 0) ui::inject_focus(r.id);
    const std::vector<ui::Rect> cells = section_cell_rects(r.rect, count, lay.horizontal);

    // Stays empty when the selection lies in another row. It is compared with `selected`, not
    // `current`, so a choice made in an earlier row already takes the highlight away from this
    // one.
    std::optional<int> at;
    for (int i = 0; i < count; ++i) {
      if (kSections[static_cast<std::size_t>(first + i)] == selected) at = i;
    }
    std::optional<int> target;
    if (r.focused) {
      kit::lock_horizontal_arrows(ui);
      const int left = kit::key_presses(ui, ui::Key::Left);
      const int right = kit::key_presses(ui, ui::Key::Right);
      if (left + right > 0) target = section_arrow_target(at, left, right, count);
    }
    if (r.clicked) {
      const auto pos = kit::pointer_pos(ui);
      // A click made from the keyboard, or without a pointer position, has no cell under it, so it
      // steps to the next one.
      if ((r.focused && kit::keyboard_activation(ui)) || !pos) {
        target = section_activation_target(at, count);
      } else {
        for (int i = 0; i < count; ++i) {
          const ui::Rect& c = cells[static_cast<std::size_t>(i)];
          // Both edges count as inside and the loop runs on, so a point on a shared edge goes to
          // the later cell. A click on the row's 3 px border hits no cell.
          if (pos->x >= c.min.x && pos->x <= c.max.x && pos->y >= c.min.y && pos->y <= c.max.y) target = i;
        }
      }
    }
    // Choosing the selected cell again is no change. A new choice updates `at` and the response
    // here, because the accessibility entry and the painting below read them.
    if (target && (!at || *target != *at)) {
      at = target;
      selected = kSections[static_cast<std::size_t>(first + *target)];
      changed = true;
      r.mark_changed();
    }

    std::string access(tr(english, Text::settings));
    access += ": ";
    if (at) access += tr(english, kLabels[static_cast<std::size_t>(first + *at)]);
    kit::register_access({kit::Role::RadioGroup, access, ui.enabled(), std::nullopt, std::nullopt, {}, r.rect, r.changed});

    painter.rect_filled(r.rect, kit::kControlRadius, p.input);
    painter.rect_stroke(r.rect, kit::kControlRadius, lk.inactive_outline, ui::StrokeKind::Inside);
    std::optional<int> hovered;
    if (r.hovered) {
      if (const auto pos = kit::pointer_pos(ui)) {
        for (int i = 0; i < count; ++i) {
          const ui::Rect& c = cells[static_cast<std::size_t>(i)];
          if (pos->x >= c.min.x && pos->x <= c.max.x && pos->y >= c.min.y && pos->y <= c.max.y) hovered = i;
        }
      }
    }
    for (int i = 0; i < count; ++i) {
      const ui::Rect& c = cells[static_cast<std::size_t>(i)];
      const std::string_view label = tr(english, kLabels[static_cast<std::size_t>(first + i)]);
      // An empty `at` equals no index, so a row without the selection highlights nothing. The
      // selected look wins over the hover fill.
      if (at == i) {
        painter.rect_filled(c, 9.0F, p.accent_fill);
        centred(painter, c, theme::TextRole::Button, p.on_accent, label);
      } else {
        if (hovered == i) painter.rect_filled(c, 9.0F, p.raised);
        centred(painter, c, theme::TextRole::Body, p.text, label);
      }
    }
    if (kit::shows_focus(ui, r)) kit::paint_focus_ring(painter, r.rect, 12.0F, lk.selection_outline);
  }
  // The second test covers a selection that was moved and then moved back to where it began within
  // one frame.
  if (!changed || selected == current) return std::nullopt;
  return selected;
}

}  // namespace tarlumen::app::screens::settings
