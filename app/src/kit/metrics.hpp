// Geometry the kit's controls share with the screens that lay them out, in logical px.
#pragma once

namespace tarlumen::app::kit {

// Height of a control row: text fields, combo boxes, secondary buttons and the rows holding them.
inline constexpr float kControlHeight = 36.0F;
// Corner radius of controls and of the highlight behind a hovered or selected row.
inline constexpr float kControlRadius = 12.0F;

// The layout's spacing scale: gaps between items, paddings and margins take one of these.
inline constexpr float kSpace2xs = 2.0F;
inline constexpr float kSpaceXs = 4.0F;
inline constexpr float kSpaceS = 8.0F;
inline constexpr float kSpaceM = 12.0F;
inline constexpr float kSpaceL = 16.0F;
inline constexpr float kSpaceXl = 24.0F;
inline constexpr float kSpace2xl = 32.0F;

// A content card: the inner margin around its content, its corner radius and the gap between
// two cards stacked on a page.
inline constexpr float kCardPadding = kSpaceXl;
inline constexpr float kCardRadius = 16.0F;
inline constexpr float kCardGap = kSpaceM;

}  // namespace tarlumen::app::kit
