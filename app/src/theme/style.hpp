// The look of the toolkit's own widgets per theme, as plain data: visual settings with the five
// interaction states, shadows and outlines, plus the text styles and spacing set once at start.
// Nothing here knows the GUI library; the GUI layer maps these values onto it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "theme/choices.hpp"
#include "theme/palette.hpp"

namespace tarlumen::app::theme {

struct Stroke {
  float width = 0.0F;
  Colour colour;
  constexpr bool operator==(const Stroke&) const = default;
};

struct Shadow {
  float offset_x = 0.0F;
  float offset_y = 0.0F;
  float blur = 0.0F;
  float spread = 0.0F;
  Colour colour;
  constexpr bool operator==(const Shadow&) const = default;
};

// One interaction state of the built-in widgets.
struct WidgetState {
  Stroke outline;     // background stroke
  Stroke foreground;  // text and glyph stroke
  Colour fill;
  Colour weak_fill;   // button background
  float corner_radius = 12.0F;
  float expansion = 0.0F;  // growth on hover or press
  constexpr bool operator==(const WidgetState&) const = default;
};

struct WidgetStates {
  WidgetState noninteractive;
  WidgetState inactive;
  WidgetState hovered;
  WidgetState active;  // pressed
  WidgetState open;    // menu or combo open
  constexpr bool operator==(const WidgetStates&) const = default;
};

// Which of the toolkit's two base styles a theme starts from and is installed into.
enum class BaseStyle : std::uint8_t { Dark = 0, Light = 1 };

// The visual settings of a theme; every setting not listed keeps the base style's default.
struct Visuals {
  BaseStyle base = BaseStyle::Dark;
  std::optional<Colour> text_override;  // high contrast only: every text in one colour
  Colour weak_text;
  Colour text_edit_bg;
  bool slider_circle_handle = true;
  bool slider_trailing_fill = true;  // the track left of the handle is filled
  Shadow window_shadow;
  Shadow popup_shadow;
  Stroke window_outline;
  Colour window_fill;
  float window_corner_radius = 16.0F;
  float menu_corner_radius = 12.0F;
  Colour panel_fill;
  Stroke text_cursor;
  Stroke selection_outline;
  Colour selection_fill;
  Colour link;
  Colour faint_bg;
  Colour extreme_bg;
  Colour warning_text;
  Colour error_text;
  WidgetStates widgets;
  constexpr bool operator==(const Visuals&) const = default;
};

// Light themes use the light base style, every other theme the dark one.
BaseStyle base_style(Theme theme);

Visuals visuals(Theme theme);

// Font families of the interface (Inter weights and the icon font) plus monospace.
enum class Family : std::uint8_t { Regular, Medium, Semibold, Bold, Icons, Monospace };

struct TextStyle {
  std::string_view name;  // "small", "body", "monospace", "button", "heading" or a named style
  Family family;
  float size;  // px
};

// The five built-in text roles followed by the named ones ("display", "score", "title", "strong").
const std::array<TextStyle, 9>& text_styles();

struct Vec2 {
  float x = 0.0F;
  float y = 0.0F;
  constexpr bool operator==(const Vec2&) const = default;
};

// Spacing and interaction settings applied to both base styles at start-up.
struct Spacing {
  Vec2 item_spacing{12.0F, 8.0F};
  Vec2 button_padding{16.0F, 8.0F};
  Vec2 interact_size{36.0F, 36.0F};
  float window_margin = 24.0F;
  float menu_margin = 8.0F;
  float slider_width = 220.0F;
  float slider_rail_height = 6.0F;
  float combo_width = 220.0F;
  float icon_width = 20.0F;        // check box and radio, outer
  float icon_width_inner = 10.0F;  // check box and radio, inner
  float icon_spacing = 8.0F;       // gap after such an icon
  float scroll_bar_width = 8.0F;
  bool selectable_labels = false;
};

}  // namespace tarlumen::app::theme
