// The controls with which the user chooses values: the three-way segmented toggle, the
// labelled on/off row that rearranges itself below 620 px, the fixed label column of a
// settings row, the palette-coloured slider and the text field with a leading glyph.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/widget_support.hpp"
#include "theme/icons.hpp"

namespace tarlumen::app::kit {

// ---- Segmented toggle ------------------------------------------------------------------------

struct SegmentOption {
  std::uint8_t value = 0;
  std::string_view label;
};

struct SegmentLayout {
  bool horizontal = true;
  ui::Vec2 size;
};

// With n segments (2 or 3): horizontal when available ≥ (W + 16) × n + 6:
// min(available, max((W + 32) × n + 6, min_width)) x 36; otherwise available x (30 n + 6) with
// the segments stacked.
SegmentLayout segmented_layout(float available, float widest_label, float min_width, int count = 3);
// The bar shrunk by 3 px, cut into `count` equal segments along it (the rest are empty).
std::array<ui::Rect, 3> segment_rects(ui::Rect bar, bool horizontal, int count = 3);
// The first of the first `count` segments containing `p`, edges included.
std::optional<int> segment_at(const std::array<ui::Rect, 3>& segments, ui::Vec2 p, int count = 3);
// Candidate of this frame's Left and Right presses (none without presses).
std::optional<int> arrow_candidate(std::optional<int> current, int left, int right, int count = 3);
// Candidate of a click without a pointer position: the next option, wrapping; 0 when not found.
int activation_candidate(std::optional<int> current, int count = 3);

struct SegmentedToggle {
  std::string_view title;  // accessible name
  std::uint8_t& value;
  std::array<SegmentOption, 3> options;
  float min_width = 0.0F;
  int count = 3;  // 2: only the first two options are shown

  ui::Response show(ui::Ui& ui) const;
};

// ---- Rows --------------------------------------------------------------------------------------

inline constexpr float kCompactRowWidth = 620.0F;
constexpr bool setting_row_compact(float available) { return available < kCompactRowWidth; }

// True in the frame in which `value` was flipped (by the switch or the label, once).
bool setting_toggle_row(ui::Ui& ui, std::string_view label, std::optional<std::string_view> description, bool& value,
                        bool enabled);
ui::Response setting_label_cell(ui::Ui& ui, bool compact, std::string_view text, ui::Sense sense);

// ---- Slider and text field -------------------------------------------------------------------

struct Slider {
  float& value;
  float min = 0.0F;
  float max = 1.0F;
  float step = 0.0F;  // 0: continuous
  std::string_view prefix;
  std::string_view suffix;
  int decimals = 2;
  std::string_view id;
  // Shows the value instead of prefix, number and suffix (e.g. a percentage).
  std::function<std::string(float)> format = {};
  // With a parser, a click on the value text opens a field for a typed value; Enter (or leaving
  // the field after an edit) takes what the parser accepts, held within the range.
  std::function<std::optional<float>(std::string_view)> parse = {};
  float width = 220.0F;  // of the track
  bool integer = false;  // whole numbers only, shown without decimals
};

// The slider's value text: prefix, the value with `decimals` (decimal comma in Russian) and suffix.
std::string slider_value_text(const Slider& slider, Language language);
// The value snapped to the step and clamped to the range.
float slider_snap(const Slider& slider, float v);

// The slider with the palette's rail (Palette.border) and fill (Palette.accent_fill).
ui::Response themed_slider(ui::Ui& ui, const Slider& slider, Language language = Language::Ru);

// Content width of the field: min(requested, available) − 24 − 2 × outline, at least 0
// (NaN asks for the available width).
float text_field_content_width(float requested, float available, float outline_width);
ui::Response icon_text_field(ui::Ui& ui, std::string_view id, theme::Icon glyph, std::string& buffer,
                             std::string_view hint, float width);

// A single-line text field without a glyph, 36 px high, editing `buffer` in place.
struct TextField {
  std::string_view id;
  std::string& buffer;
  float width = 0.0F;  // NaN: the available width
  std::string_view hint;
  bool take_focus = false;  // the field takes the keyboard focus in this frame
};
struct TextFieldResponse {
  ui::Response response;
  bool entered = false;  // Enter ended the editing this frame
};
TextFieldResponse text_field(ui::Ui& ui, const TextField& field);

}  // namespace tarlumen::app::kit
