// The window icon: the sidebar's five-bar mark in the accent colour on a dark rounded tile,
// drawn in code at 256 x 256 so no picture file has to ship with the program.
#pragma once

#include "shell/shell.hpp"

namespace tarlumen::app::shell {

inline constexpr int kWindowIconSize = 256;

shell::RgbaImage window_icon();

}  // namespace tarlumen::app::shell
