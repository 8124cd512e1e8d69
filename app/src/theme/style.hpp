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

// What each kind of text is drawn in. The first nine are the text scale (`text_styles`); the
// others are the pairs that several widgets and screens share. A family and size used by one
// file only is named in that file as a `Font`.
enum class TextRole : std::uint8_t {
  Small,          // Regular 13: captions, axis labels, the status chip
  Body,           // Regular 16
  Monospace,      // 14: the performance overlay
  Button,         // Semibold 16: button labels
  Heading,        // Bold 22: dialog and panel headings
  Display,        // Bold 96
  Score,          // Bold 44
  Title,          // Bold 32: page titles
  Strong,         // Semibold 16: emphasised body text
  Secondary,      // Regular 14: the second line of a row, muted details
  Notice,         // Regular 15: warnings and errors inside a card
  Hint,           // Medium 13: keyboard hints, pills, column titles
  Chip,           // Semibold 13: chip labels
  Tag,            // Semibold 14: small emphasised lines (record, step number)
  Meta,           // Medium 14: progress rows, list headers
  BodyMedium,     // Medium 16
  ItemTitle,      // Semibold 17: card and list row titles
  Subheading,     // Semibold 18: section titles
  Lead,           // Semibold 20: the song title in the game, the level
  PanelTitle,     // Semibold 22: the title of a panel or a message
  HeadingMedium,  // Medium 22
  BigValue,       // Bold 40: big values and the results' score
};

// A family at a size. A role converts to its font, so every text call takes either.
struct Font {
  Family family;
  float size;  // px
  constexpr Font(Family f, float px) : family(f), size(px) {}
  constexpr Font(TextRole role);  // implicit: a role is its font
  constexpr bool operator==(const Font&) const = default;
};

// The one mapping of roles to families and sizes; the text scale and the font atlas read it too.
constexpr Font role_font(TextRole role) {
  switch (role) {
    case TextRole::Small: return {Family::Regular, 13.0F};
    case TextRole::Body: return {Family::Regular, 16.0F};
    case TextRole::Monospace: return {Family::Monospace, 14.0F};
    case TextRole::Button: return {Family::Semibold, 16.0F};
    case TextRole::Heading: return {Family::Bold, 22.0F};
    case TextRole::Display: return {Family::Bold, 96.0F};
    case TextRole::Score: return {Family::Bold, 44.0F};
    case TextRole::Title: return {Family::Bold, 32.0F};
    case TextRole::Strong: return {Family::Semibold, 16.0F};
    case TextRole::Secondary: return {Family::Regular, 14.0F};
    case TextRole::Notice: return {Family::Regular, 15.0F};
    case TextRole::Hint: return {Family::Medium, 13.0F};
    case TextRole::Chip: return {Family::Semibold, 13.0F};
    case TextRole::Tag: return {Family::Semibold, 14.0F};
    case TextRole::Meta: return {Family::Medium, 14.0F};
    case TextRole::BodyMedium: return {Family::Medium, 16.0F};
    case TextRole::ItemTitle: return {Family::Semibold, 17.0F};
    case TextRole::Subheading: return {Family::Semibold, 18.0F};
    case TextRole::Lead: return {Family::Semibold, 20.0F};
    case TextRole::PanelTitle: return {Family::Semibold, 22.0F};
    case TextRole::HeadingMedium: return {Family::Medium, 22.0F};
    case TextRole::BigValue: return {Family::Bold, 40.0F};
  }
  return {Family::Regular, 16.0F};
}

constexpr Font::Font(TextRole role) : Font(role_font(role)) {}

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
