// Visual settings per theme, derived from the palette. High contrast differs in outlines
// (wider, brighter), fills (a fixed grey) and shadows (none).
#include "theme/style.hpp"

namespace tarlumen::app::theme {

namespace {

// Fill of hovered, pressed and open widgets in high contrast; not a palette role.
constexpr Colour kHighContrastFill = Colour::rgb(0x383838);

}  // namespace

BaseStyle base_style(Theme theme) { return theme == Theme::Light ? BaseStyle::Light : BaseStyle::Dark; }

Visuals visuals(Theme theme) {
  const Palette p = Palette::for_theme(theme);
  const bool hc = theme == Theme::HighContrast;
  const Colour shadow_colour{0, 0, 0, static_cast<std::uint8_t>(hc ? 0 : theme == Theme::Light ? 40 : 120)};

  Visuals v;
  v.base = base_style(theme);
  if (hc) v.text_override = p.text;
  v.weak_text = p.text_muted;
  v.text_edit_bg = p.input;
  v.window_shadow = {0.0F, 12.0F, 32.0F, 0.0F, shadow_colour};
  v.popup_shadow = {0.0F, 6.0F, 16.0F, 0.0F, shadow_colour};
  v.window_outline = {hc ? 1.5F : 1.0F, p.border_strong};
  v.window_fill = p.raised;
  v.panel_fill = p.bg;
  v.text_cursor = {2.0F, p.accent};
  v.selection_outline = {hc ? 2.5F : 2.0F, p.accent};
  v.selection_fill = p.accent_soft;
  v.link = p.accent;
  v.faint_bg = p.card;
  v.extreme_bg = p.input;
  v.warning_text = p.warning;
  v.error_text = p.error;

  const Colour state_fill = hc ? kHighContrastFill : p.raised;
  const Stroke open_outline = hc ? Stroke{2.5F, p.accent} : Stroke{1.0F, p.text_muted};
  WidgetStates& w = v.widgets;
  w.noninteractive = {hc ? Stroke{1.5F, p.border_strong} : Stroke{1.0F, p.border}, {1.0F, p.text}, p.card, p.card};
  w.inactive = {{hc ? 1.5F : 1.0F, p.border_strong}, {1.0F, p.text}, p.raised, p.card};
  w.hovered = {open_outline, {1.5F, p.text}, state_fill, state_fill};
  w.active = {{hc ? 2.5F : 2.0F, p.accent}, {2.0F, p.text}, hc ? kHighContrastFill : p.accent_soft, state_fill};
  w.open = {open_outline, {1.0F, p.text}, state_fill, state_fill};
  return v;
}

const std::array<TextStyle, 9>& text_styles() {
  static constexpr std::array<TextStyle, 9> kStyles{{
      {"small", Family::Regular, 13.0F},
      {"body", Family::Regular, 16.0F},
      {"monospace", Family::Monospace, 14.0F},
      {"button", Family::Semibold, 16.0F},
      {"heading", Family::Bold, 22.0F},
      {"display", Family::Bold, 96.0F},
      {"score", Family::Bold, 44.0F},
      {"title", Family::Bold, 32.0F},
      {"strong", Family::Semibold, 16.0F},
  }};
  return kStyles;
}

}  // namespace tarlumen::app::theme
