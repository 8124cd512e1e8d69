// The sidebar's rows as the App and the sidebar both name them.
#pragma once

#include <cstdint>

namespace tarlumen::app {

// The sidebar's rows: the five sections in drawing order, the settings and Quit.
enum class SidebarEntry : std::uint8_t { Home, Songs, Exercises, Tuner, Progress, Settings, Quit };

}  // namespace tarlumen::app
