// A plain single-line text field (no leading glyph): the input fill and outline of the kit,
// a limit in code points that refuses further characters (typed or pasted), Enter reported,
// and keyboard focus on request. Also a hover text for a widget drawn disabled.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kit/metrics.hpp"
#include "kit/widget_support.hpp"

namespace tarlumen::app::kit {

// The number of UTF-8 code points (lead bytes) of `text`.
std::size_t code_point_count(std::string_view text);

struct TextField {
  std::string_view id;
  std::string_view accessible_label;
  std::size_t max_code_points = 40;
  float min_height = kControlHeight;
  bool take_focus = false;  // the field takes the keyboard focus this frame
};

struct TextFieldResponse {
  ui::Response response;  // changed: the text changed this frame
  bool enter = false;     // Enter was pressed inside the field
};

TextFieldResponse text_field(ui::Ui& ui, const TextField& field, std::string& buffer);

// Shows `text` as the hover text of `response` even when its widget is disabled (a disabled
// widget reports no hover itself).
void hover_text_even_disabled(ui::Ui& ui, const ui::Response& response, std::string_view text);

}  // namespace tarlumen::app::kit
