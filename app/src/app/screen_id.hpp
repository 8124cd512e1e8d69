// The twelve screens by id and by the names that logs and --screenshot use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarlumen::app {

enum class ScreenId : std::uint8_t {
  Wizard = 0,
  MainMenu = 1,
  Library = 2,
  PreStart = 3,
  Game = 4,
  Results = 5,
  Exercises = 6,
  Tuner = 7,
  RangeTest = 8,
  Progress = 9,
  Settings = 10,
  Profiles = 11,
};

inline constexpr std::size_t kScreenCount = 12;

// Every screen in id order.
const std::array<ScreenId, kScreenCount>& all_screens();

// "wizard", "main_menu", ... "profiles".
std::string_view screen_name(ScreenId id);

// Exact, case-sensitive match of a screen name; any other text gives no screen.
std::optional<ScreenId> screen_id_from_name(std::string_view name);

}  // namespace tarlumen::app
