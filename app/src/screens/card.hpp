// A filled card around a block of widgets. The fill is painted before the content, so it
// takes the height the content had in the previous frame (kept by the caller).
#pragma once

#include <functional>
#include <string_view>

#include "kit/metrics.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens {

struct CardStyle {
  float margin = kit::kCardPadding;
  float radius = kit::kCardRadius;
  bool border = true;  // the toolkit's standard widget border
};

// `height` holds the card's height between frames; 0 at first. `id` seeds the ids inside.
void card(ui::Ui& ui, std::string_view id, float& height, const CardStyle& style,
          const std::function<void(ui::Ui&)>& body);

}  // namespace tarlumen::app::screens
