// A themed drop-down choice: a closed box showing the current value with a chevron, which
// opens a list of the options under it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/ui.hpp"

namespace tarlumen::app::kit {

struct ChoiceList {
  std::string_view id;     // the widget id, unique on the screen
  std::string_view shown;  // the current value as text
  std::span<const std::string> options;
  std::optional<std::size_t> selected;  // marked in the open list
  float width = 140.0F;
};

// The option chosen in this frame, if any. Disabled regions show the box without opening it.
std::optional<std::size_t> choice_list(ui::Ui& ui, const ChoiceList& list);

}  // namespace tarlumen::app::kit
