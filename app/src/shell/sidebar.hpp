// The left navigation panel of the six section screens: the product mark and name, five
// section rows, and Settings and Quit pinned to the bottom; below 900 points of window width
// it collapses to an icon column. Returns the row chosen in the frame, if any.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/sidebar_entry.hpp"
#include "theme/choices.hpp"
#include "theme/icons.hpp"
#include "theme/palette.hpp"
#include "theme/texts.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::shell {

struct SidebarContext {
  theme::Palette palette;
  Theme theme = Theme::Dark;
  Language language = Language::Ru;
  bool compact = false;
};

struct SidebarItem {
  std::optional<theme::Icon> icon;  // none: the row paints the tuning fork instead of a glyph
  Text text_id;
};
// Items 0..4 in drawing order (Home, Songs, Exercises, Tuner, Progress).
const std::array<SidebarItem, 5>& sidebar_items();
// The label of a row: the section's name, Settings or Quit.
std::string_view sidebar_label(SidebarEntry entry, Language language);
std::string_view quit_label(Language language);

// The window's content width in points with both edges rounded to 1/32 px.
float sidebar_window_width(float left, float right);
constexpr bool sidebar_compact(float width) { return width < 900.0F; }
constexpr float sidebar_panel_width(bool compact) { return compact ? 64.0F : 208.0F; }
// The gap that pushes Settings and Quit to the bottom: H0 − used − 105, at least 12, in 1/32 px.
float sidebar_flexible_gap(float available_height, float used_height);

// Decides the layout for the frame, logging a change against `remembered`, and updates it.
bool sidebar_layout(std::optional<bool>& remembered, float left, float right);

std::optional<SidebarEntry> sidebar(std::optional<bool>& remembered, ui::Context& context, ui::Rect root,
                                    Language language, SidebarEntry current);
std::optional<SidebarEntry> sidebar_contents(ui::Ui& ui, const SidebarContext& ctx, SidebarEntry current);
ui::Response nav_row(ui::Ui& ui, const SidebarContext& ctx, std::string_view id, std::optional<theme::Icon> icon,
                     std::string_view label, bool selected);
void paint_logo(ui::Painter& painter, ui::Rect rect, theme::Colour colour);
void paint_nav_icon(ui::Painter& painter, ui::Rect rect, theme::Colour colour);

}  // namespace tarlumen::app::shell
