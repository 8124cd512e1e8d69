// The toolkit's combo box behind a face that the caller paints: a click on `rect` opens the
// list of options below it (a popup, so it counts for any_popup_open); choosing one closes it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/popup_list.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::ui {

struct ComboResponse {
  Response face;                       // the face's area (hovered, clicked, focused)
  bool open = false;                   // the list shows this frame
  std::optional<std::size_t> chosen;   // the option picked this frame
};

ComboResponse combo_popup(Ui& ui, std::string_view id, Rect rect, std::span<const std::string> options,
                          std::size_t current, const ListLook& look);

}  // namespace tarlumen::app::ui
