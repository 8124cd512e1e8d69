// Frames whose size follows their content: a card (fill, optional outline, corner radius and
// inner margins) painted under content drawn first, and a column of a fixed width.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "kit/metrics.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::main_menu {

struct CardFrame {
  theme::Colour fill;
  std::optional<theme::Stroke> outline;
  float radius = kit::kCardRadius;
  float left = kit::kCardPadding;
  float top = kit::kCardPadding;
  float right = kit::kCardPadding;
  float bottom = kit::kCardPadding;
  float min_height = 0.0F;
  float spacing = kit::kSpaceS;  // vertical item spacing inside
};

// A card as wide as the space left; `behind` paints over the fill and under the content
// (given the card's rect). Returns the card's rect.
ui::Rect card_frame(ui::Ui& ui, std::string_view id, const CardFrame& frame, const std::function<void(ui::Ui&)>& body,
                    const std::function<void(ui::Rect)>& behind = {});

// A top-down column `width` wide at the region's cursor; its height follows the content.
ui::Rect fixed_column(ui::Ui& ui, float width, std::string_view id, const std::function<void(ui::Ui&)>& body);

}  // namespace tarlumen::app::screens::main_menu
