// The session bus address, fixed before any thread starts. With none in the environment both
// D-Bus clients in the process (libdbus inside SDL, asked when a subsystem starts, and GLib for
// the portal's file chooser) would "autolaunch" a bus: fork and exec dbus-launch from whichever
// thread asks first, often a task-pool thread. A fork of a multithreaded process may hang in
// the child before its exec (a lock another thread held), leaving a stuck copy of the program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.hpp"

namespace tarlumen::app::platform {

// An address that connects nowhere: the bus is missing, nothing is launched for it.
inline constexpr std::string_view kNoSessionBus = "unix:path=/nonexistent/tarlumen-no-session-bus";

// The address to put in DBUS_SESSION_BUS_ADDRESS, or none when it already holds one: the user
// bus at $XDG_RUNTIME_DIR/bus when that socket exists (what both clients look for first), else
// kNoSessionBus. `is_socket` is the file check (a parameter for the tests).
std::optional<std::string> session_bus_address(const paths::EnvLookup& env,
                                               bool (*is_socket)(const std::filesystem::path&));

// Sets DBUS_SESSION_BUS_ADDRESS as above. Call at the start of main, while the process has
// one thread; returns what it set.
std::optional<std::string> settle_session_bus();

}  // namespace tarlumen::app::platform
