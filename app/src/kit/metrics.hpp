// Geometry the kit's controls share with the screens that lay them out, in logical px.
#pragma once

namespace tarlumen::app::kit {

// Height of a control row: text fields, combo boxes, secondary buttons and the rows holding them.
inline constexpr float kControlHeight = 36.0F;
// Corner radius of controls and of the highlight behind a hovered or selected row.
inline constexpr float kControlRadius = 12.0F;

}  // namespace tarlumen::app::kit
