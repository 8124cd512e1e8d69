// Visual settings per theme, derived from the palette. High contrast differs in outlines
// (wider, brighter), fills (a fixed grey) and shadows (none).
#include "theme/style.hpp"

namespace tarlumen::app::theme {

namespace {

// Fill of hovered, pressed and open widgets in high contrast; not a palette role.
constexpr Colour kHighContrastFill = Colour::rgb(0x383838);

// Only the name is given here; family and size come from role_font, so the text scale cannot drift
// from the role mapping. Being constexpr, it lets the table below be built at compile time.
constexpr TextStyle scale_entry(std::string_view name, TextRole role) {
  const Font font = role_font(role);
  return {name, font.family, font.size};
}

}  // namespace

BaseStyle base_style(Theme theme) { return theme == Theme::Light ? BaseStyle::Light : BaseStyle::Dark; }

// Settings not assigned here keep the defaults of Visuals in every theme: the two slider flags,
// the window radius of 16 and the menu radius of 12.
Visuals visuals(Theme theme) {
  const Palette p = Palette::for_theme(theme);
  const bool hc = theme == Theme::HighContrast;
  // High contrast drops its shadows through alpha 0 alone, as the offsets and blurs below are set
  // for every theme. The cast is required: braces reject the narrowing of a run-time int to an
  // 8-bit channel.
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

  // In high contrast the hovered, pressed and open states share this fill and a 2.5 accent
  // outline, so only their foreground widths (1.5, 2 and 1) differ.
  const Colour state_fill = hc ? kHighContrastFill : p.raised;
  const Stroke open_outline = hc ? Stroke{2.5F, p.accent} : Stroke{1.0F, p.text_muted};
  WidgetStates& w = v.widgets;
  // Each state lists outline, foreground, fill and weak fill in that order; corner radius and
  // expansion stay at their defaults of 12 and 0.
  w.noninteractive = {hc ? Stroke{1.5F, p.border_strong} : Stroke{1.0F, p.border}, {1.0F, p.text}, p.card, p.card};
  w.inactive = {{hc ? 1.5F : 1.0F, p.border_strong}, {1.0F, p.text}, p.raised, p.card};
  w.hovered = {open_outline, {1.5F, p.text}, state_fill, state_fill};
  // Outside high contrast a pressed widget fills with the soft accent, while its weak fill, used
  // for button backgrounds, stays at the raised colour.
  w.active = {{hc ? 2.5F : 2.0F, p.accent}, {2.0F, p.text}, hc ? kHighContrastFill : p.accent_soft, state_fill};
  w.open = {open_outline, {1.0F, p.text}, state_fill, state_fill};
  return v;
}

const std::array<TextStyle, 9>& text_styles() {
  // The order follows the first nine TextRole values, with the five built-in names first. Static
  // storage keeps the returned reference valid for the whole run.
  static constexpr std::array<TextStyle, 9> kStyles{{
      scale_entry("small", TextRole::Small),
      scale_entry("body", TextRole::Body),
      scale_entry("monospace", TextRole::Monospace),
      scale_entry("button", TextRole::Button),
      scale_entry("heading", TextRole::Heading),
      scale_entry("display", TextRole::Display),
      scale_entry("score", TextRole::Score),
      scale_entry("title", TextRole::Title),
      scale_entry("strong", TextRole::Strong),
  }};
  return kStyles;
}

}  // namespace tarlumen::app::theme
