// The sidebar: layout decision, panel, contents, rows, the product mark and the tuning fork.
#include "shell/sidebar.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "kit/metrics.hpp"
#include "kit/widget_support.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "tarlumen/core/log.hpp"
#include "theme/texts.hpp"
#include "ui/context.hpp"
#include "ui/imgui_painter.hpp"
#include "ui/layout_probe.hpp"
#include "ui/theme.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::shell {

namespace {

// Draws the navigation column at the left of the window and reports which entry was clicked in
// this frame. The outermost call picks the compact or full layout from the window width, packs
// palette, theme, language and layout into one context, and opens a scrolling panel. Inside it the
// contents are laid out from top to bottom, each row drawing itself and returning its response,
// and a click travels back up as an optional entry. Nothing here switches screens or quits; the
// caller acts on the result. The one state kept between frames is the layout flag, which the
// caller owns.
constexpr std::string_view kTarget = "tarlumen_app::shell";

using theme::Family;
using theme::TextRole;

}  // namespace

// The order is a contract: a position here is also the numeric value of its SidebarEntry, because
// the label lookup and the row loop convert between the two by cast. An entry without an icon gets
// the painted tuning fork in nav_row. The table is static, so the returned reference stays valid.
const std::array<SidebarItem, 5>& sidebar_items() {
  static constexpr std::array<SidebarItem, 5> kItems{{{theme::Icon::home, Text::home},
                                                                  {theme::Icon::music_notes, Text::songs},
                                                                  {theme::Icon::bar_chart, Text::exercises},
                                                                  {std::nullopt, Text::tuner},
                                                                  {theme::Icon::trending_up, Text::progress}}};
  return kItems;
}

std::string_view sidebar_label(SidebarEntry entry, Language language) {
  switch (entry) {
    case SidebarEntry::Settings:
      return tr(language, Text::settings);
    case SidebarEntry::Quit:
      return quit_label(language);
    default:
      // Only the entries listed in sidebar_items may reach this index. Settings and Quit have no
      // element there, so their cases must stay above.
      return tr(language, sidebar_items()[static_cast<std::size_t>(entry)].text_id);
  }
}

std::string_view quit_label(Language language) { return tr(language, Text::quit_game); }

float sidebar_window_width(float left, float right) { return kit::round_to_32nd(right) - kit::round_to_32nd(left); }

float sidebar_flexible_gap(float available_height, float used_height) {
  return kit::round_to_32nd(std::max(available_height - used_height - 105.0F, 12.0F));
}

// The result depends on the current width alone. The remembered value serves to log the first
// decision and later changes instead of logging every frame, so the caller must keep it between
// calls.
bool sidebar_layout(std::optional<bool>& remembered, float left, float right) {
  const float width = sidebar_window_width(left, right);
  const bool compact = sidebar_compact(width);
  if (!remembered || *remembered != compact) {
    remembered = compact;
    log::debug(kTarget, "sidebar layout changed", {{"collapsed", compact}, {"window_width", static_cast<double>(width)}});
  }
  return compact;
}

void paint_logo(ui::Painter& painter, ui::Rect rect, theme::Colour colour) {
  const float w = rect.width();
  const float h = rect.height();
  // Five bars and the four gaps between them share the width equally, which makes nine parts. At a
  // width of 26 each part is about 2.89, and the last bar starts at 8 parts and ends exactly on
  // the right edge.
  const float d = w / 9.0F;
  const float cy = rect.center().y;
  constexpr float kHeights[5] = {0.42F, 0.78F, 1.0F, 0.62F, 0.36F};
  const float radius = std::clamp(std::round(d / 2.0F), 0.0F, 255.0F);
  for (int i = 0; i < 5; ++i) {
    const float x = rect.min.x + 2.0F * static_cast<float>(i) * d;
    // A bar is never shorter than it is wide, so a very flat rectangle still gives five visible
    // marks.
    const float bh = std::max(kHeights[i] * h, d);
    painter.rect_filled({{x, cy - bh / 2.0F}, {x + d, cy + bh / 2.0F}}, radius, colour);
  }
}

// Every measure scales with the rectangle. In a 20 by 20 box the prongs stand 4 either side of the
// centre, the stroke is 1.8 wide and the prongs end 10.4 below the top. Line ends are inset by
// half the stroke so that their round caps stay inside the box.
void paint_nav_icon(ui::Painter& painter, ui::Rect r, theme::Colour colour) {
  const float w = r.width();
  const float h = r.height();
  const float cx = (r.min.x + r.max.x) / 2.0F;
  const float g = 0.2F * w;
  const float sw = std::max(0.09F * w, 1.5F);
  const float hw = sw / 2.0F;
  const float ym = r.min.y + 0.52F * h;
  const theme::Stroke stroke{sw, colour};
  for (const float x : {cx - g, cx + g}) {
    painter.line({x, r.min.y + hw}, {x, ym}, stroke);
    painter.circle_filled({x, r.min.y + hw}, hw, colour);
  }
  // y grows downwards, so angles from 0 to pi run from the foot of the left prong through the
  // lowest point to the foot of the right one. Ten straight pieces of 18 degrees approximate the
  // curve, and the circles round the joints between them.
  const auto at = [&](float a) { return ui::Vec2{cx - g * std::cos(a), ym + g * std::sin(a)}; };
  for (int i = 0; i < 10; ++i) {
    const float a0 = static_cast<float>(i) * std::numbers::pi_v<float> / 10.0F;
    const float a1 = static_cast<float>(i + 1) * std::numbers::pi_v<float> / 10.0F;
    painter.line(at(a0), at(a1), stroke);
    painter.circle_filled(at(a0), hw, colour);
  }
  painter.line({cx, ym + g}, {cx, r.max.y - hw}, stroke);
  painter.circle_filled({cx, r.max.y - hw}, hw, colour);
}

// The space is allocated first because hover, click and focus from that response decide how the
// row is painted. Backgrounds go down before the icon and label, which would otherwise be covered.
ui::Response nav_row(ui::Ui& ui, const SidebarContext& ctx, std::string_view id, std::optional<theme::Icon> icon,
                     std::string_view label, bool selected) {
  const theme::Palette& p = ctx.palette;
  const ui::Response r = ui.allocate_exact_size({ui.available_width(), 44.0F}, ui::Sense::Focus, id);
  // The label is registered in both layouts, since the compact row draws no text and would
  // otherwise be known by its icon alone.
  kit::register_access({kit::Role::Button, std::string(label), ui.enabled(), selected, std::nullopt,
                        ctx.compact ? std::string(label) : std::string(), r.rect});
  if (ctx.compact) kit::hover_tooltip(ui, r, label);
  ui::Painter& painter = ui.painter();
  const float cy = r.rect.center().y;
  theme::Colour content = p.text;
  if (selected) {
    painter.rect_filled(r.rect, kit::kControlRadius, p.accent_soft);
    if (p.high_contrast()) painter.rect_stroke(r.rect, kit::kControlRadius, {1.5F, p.accent}, ui::StrokeKind::Inside);
    painter.rect_filled({{r.rect.min.x, cy - 10.0F}, {r.rect.min.x + 3.0F, cy + 10.0F}}, 2.0F, p.accent);
    // Selection wins over hover: a selected row keeps its accent fill under the pointer.
    content = p.accent;
  } else if (r.hovered) {
    painter.rect_filled(r.rect, kit::kControlRadius, p.card);
  }
  const ui::Vec2 ic{ctx.compact ? r.rect.center().x : r.rect.min.x + 26.0F, cy};
  if (!icon) {
    paint_nav_icon(painter, {{ic.x - 10.0F, ic.y - 10.0F}, {ic.x + 10.0F, ic.y + 10.0F}}, content);
  } else {
    const std::string g = kit::glyph_text(*icon);
    const ui::Vec2 s = painter.text_size(Family::Icons, 20.0F, g);
    painter.text({ic.x - s.x / 2.0F, ic.y - s.y / 2.0F}, Family::Icons, 20.0F, content, g);
  }
  if (!ctx.compact) {
    const ui::Font font = selected ? TextRole::Strong : TextRole::Body;
    const float row = painter.row_height(font);
    painter.text({r.rect.min.x + 48.0F, cy - row / 2.0F}, font, content, label);
  }
  if (kit::shows_focus(ui, r)) {
    kit::paint_focus_ring(painter, r.rect, 12.0F, theme::visuals(ctx.theme).selection_outline);
  }
  return r;
}

std::optional<SidebarEntry> sidebar_contents(ui::Ui& ui, const SidebarContext& ctx, SidebarEntry current) {
  ui.set_spacing({0.0F, kit::kSpaceXs});
  // Height and cursor are taken before anything is allocated; the flexible gap below is computed
  // from both, so items added above these lines would not be counted as used.
  const float h0 = ui.available_size().y;
  const float y0 = ui.cursor().y;
  ui::Painter& painter = ui.painter();

  const ui::Response header = ui.allocate_exact_size({ui.available_width(), 48.0F});
  const float cy = header.rect.center().y;
  if (ctx.compact) {
    const ui::Vec2 c = header.rect.center();
    paint_logo(painter, {{c.x - 13.0F, c.y - 13.0F}, {c.x + 13.0F, c.y + 13.0F}}, ctx.palette.accent);
  } else {
    const float l = header.rect.min.x;
    paint_logo(painter, {{l + 12.0F, cy - 13.0F}, {l + 38.0F, cy + 13.0F}}, ctx.palette.accent);
    const float row = painter.row_height(TextRole::Heading);
    painter.text({l + 50.0F, cy - row / 2.0F}, TextRole::Heading, ctx.palette.text, "Tarlumen");
  }
  ui.add_space(kit::kSpaceM);

  std::optional<SidebarEntry> result;
  for (std::uint8_t i = 0; i < 5; ++i) {
    const auto entry = static_cast<SidebarEntry>(i);
    // The id comes from the index and not the label, so a row keeps its identity when the language
    // changes.
    const std::string id = "tarlumen_nav_" + std::to_string(i);
    if (nav_row(ui, ctx, id, sidebar_items()[i].icon, sidebar_label(entry, ctx.language), current == entry).clicked) {
      // Clicking the row of the current entry is reported as well; the caller sees no difference
      // from a change of entry.
      result = entry;
    }
  }
  // The layout adds the item gap before the next item: count the one after the last row as used.
  ui.add_space(sidebar_flexible_gap(h0, ui.cursor().y - y0 + ui.spacing().y));
  const ui::Response sep = ui.allocate_exact_size({ui.available_width(), 1.0F});
  const float sy = sep.rect.center().y;
  painter.line({sep.rect.min.x, sy}, {sep.rect.max.x, sy}, {1.0F, ctx.palette.border});
  ui.add_space(kit::kSpaceS);
  if (nav_row(ui, ctx, "tarlumen_nav_settings", theme::Icon::settings, sidebar_label(SidebarEntry::Settings, ctx.language),
              current == SidebarEntry::Settings)
          .clicked) {
    result = SidebarEntry::Settings;
  }
  // Quit is an action and not a place to be, so its row is never drawn as selected.
  if (nav_row(ui, ctx, "tarlumen_nav_exit", theme::Icon::log_out, quit_label(ctx.language), false).clicked) result = SidebarEntry::Quit;
  return result;
}

std::optional<SidebarEntry> sidebar(std::optional<bool>& remembered, ui::Context& context, ui::Rect root,
                                    Language language, SidebarEntry current) {
  const bool compact = sidebar_layout(remembered, root.min.x, root.max.x);
  const Theme th = ui::current_theme(context);
  const SidebarContext ctx{theme::Palette::for_theme(th), th, language, compact};
  const ui::Rect rect{root.min, {root.min.x + sidebar_panel_width(compact), root.max.y}};
  std::optional<SidebarEntry> result;
  ui::panel(context, "tarlumen_sidebar", rect, ctx.palette.panel, 0.0F, ui::Layout::top_down(), [&](ui::Ui& panel) {
    // The contents scroll when the rows do not fit; the scroll area covers the whole panel so
    // that focus rings in the margins are not cut off.
    const float z = context.zoom();
    // ImGui works in zoomed coordinates while the rectangles here are unzoomed: values are
    // multiplied by z on the way in and the scroll offset is divided by it on the way out. At zoom
    // 1.5 a scroll of 30 moves the contents by 20.
    ImGui::SetCursorScreenPos({rect.min.x * z, rect.min.y * z});
    ImGui::BeginChild("tarlumen_sidebar_scroll", {rect.width() * z, rect.height() * z}, false,
                      ImGuiWindowFlags_NoBackground);
    const float scroll = ImGui::GetScrollY() / z;
    const ui::ProbeHolder holder(rect, "sidebar", ui::Scrolls::Vertically);
    // The draw list must be fetched after BeginChild, so that the rows go into the scrolling child
    // and are clipped to it.
    ui::ImGuiPainter painter(context, ImGui::GetWindowDrawList());
    const ui::Rect inner{{rect.min.x + 12.0F, rect.min.y + 16.0F}, {rect.max.x - 12.0F, rect.max.y - 16.0F}};
    // Scrolling shifts the whole inner rectangle without resizing it, so the height the flexible
    // gap is computed from stays the same at every scroll position.
    ui::Ui contents(&context, painter, inner.translate({0.0F, -scroll}), ui::Layout::top_down(),
                    ImGui::GetID("tarlumen_sidebar_contents"));
    result = sidebar_contents(contents, ctx, current);
    // The bottom margin belongs to the scrolled contents too.
    ui::extend_content_to(context, contents.min_rect().max.y + 16.0F);
    // ImGui requires EndChild whatever BeginChild returned, which is why the contents are laid out
    // without testing that result.
    ImGui::EndChild();
    // The right edge line, inside the panel so the central panel does not cover it.
    const float w = ctx.palette.high_contrast() ? 1.5F : 1.0F;
    // A line is centred on its coordinate, so moving it in by half its width keeps all of it
    // inside: at 1.5 wide it sits 0.75 from the edge.
    const float x = rect.max.x - w / 2.0F;
    panel.painter().line({x, rect.min.y}, {x, rect.max.y}, {w, ctx.palette.border});
  });
  return result;
}

}  // namespace tarlumen::app::shell
