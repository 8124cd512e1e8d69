// The sidebar's rows as the App and the sidebar both name them.
#pragma once

#include <cstdint>

namespace tarlumen::app::shell {

// The sidebar's rows: the five sections in drawing order, the settings and Quit.
enum class SidebarEntry : std::uint8_t { Home, Songs, Exercises, Tuner, Progress, Settings, Quit };

}  // namespace tarlumen::app::shell

// The App navigates by the sidebar's rows.
namespace tarlumen::app {
using shell::SidebarEntry;
}  // namespace tarlumen::app
