// The frames of the settings and wizard pages: a card filled with Palette.card, corner radius
// 16 and an inner margin of 24 around content of any height, and the settings row layout.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kit/metrics.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::settings {

inline constexpr float kCardMargin = kit::kCardPadding;
inline constexpr float kCardRadius = kit::kCardRadius;
inline constexpr float kCardGap = kit::kCardGap;

// The content heights of the cards of one page, by key. The fill is painted before the
// content, so each card takes the height its content had in the previous frame.
struct CardHeights {
  std::map<std::string, float, std::less<>> inner;
  bool changed = false;  // a height moved this frame: the next frame must be drawn too
};

// A card as wide as the space, at least `min_inner_height` high inside; 12 px follow it
// unless `gap` is false.
void card(ui::Ui& ui, CardHeights& heights, std::string_view key, const std::function<void(ui::Ui&)>& body,
          float min_inner_height = 0.0F, bool gap = true);

// A setting row: below 620 px the label, the control under it and the description as a
// muted label; else the 280-px label cell beside a column of the control's 36-px row and the
// description. 8 px follow.
void setting_row(ui::Ui& ui, std::string_view label, std::optional<std::string_view> description,
                 const std::function<void(ui::Ui&)>& control);

}  // namespace tarlumen::app::screens::settings
