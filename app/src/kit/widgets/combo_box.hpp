// A combo box: a 36-px face with the chosen option's text and a chevron; a click opens the
// options as a popup list below it (a toolkit popup, so Escape and any_popup_open see it).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kit/widget_support.hpp"

namespace tarlumen::app::kit {

struct ComboBoxResult {
  ui::Response face;
  std::optional<std::size_t> chosen;  // the option picked this frame
};

// The face is as wide as the widest option plus its padding and chevron.
ComboBoxResult combo_box(ui::Ui& ui, std::string_view id, std::span<const std::string> options, std::size_t current,
                         std::string_view hover_text);

}  // namespace tarlumen::app::kit
