// The look of the toolkit's popup lists (combo boxes, device pickers): the kit's menu margin
// inside the frame, so no item's text touches the list's edge or its bottom border, and the
// selected item's text in the colour made for the accent fill under it.
#pragma once

#include "ui/colour.hpp"

namespace tarlumen::app::ui {

struct ListLook {
  Colour fill;
  Colour text;
  Colour hovered;        // the fill under the item the pointer is on
  Colour selected_fill;
  Colour selected_text;  // on selected_fill
  float margin = 8.0F;   // inside the frame, on every side
};

// Holds the list's look for a popup begun while it lives.
class ListStyle {
 public:
  explicit ListStyle(const ListLook& look);
  ~ListStyle();
  ListStyle(const ListStyle&) = delete;
  ListStyle& operator=(const ListStyle&) = delete;
};

// One row of the list; true when it was chosen.
bool list_item(const char* label, bool selected, const ListLook& look);

}  // namespace tarlumen::app::ui
