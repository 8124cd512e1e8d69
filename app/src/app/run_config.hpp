// What the command line asked of this run, in the App's own types: the run's options with the
// theme as the settings' Theme, and the screenshot target with its screen as a ScreenId.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/screen_id.hpp"
#include "settings.hpp"

namespace tarlumen::app {

// The options of this run as the App and the screens read them; never saved.
struct RunConfig {
  bool perf = false;
  std::optional<std::uint32_t> soak_minutes;
  bool sync_test = false;
  bool exit_after_first_frame = false;
  std::optional<Theme> theme;
  std::optional<float> ui_scale;

  bool operator==(const RunConfig&) const = default;
};

// The screen to take a picture of and the file the picture goes to.
struct ScreenshotTarget {
  ScreenId screen = ScreenId::MainMenu;
  std::filesystem::path file;  // its extension is "png" in any letter case

  bool operator==(const ScreenshotTarget&) const = default;
};

}  // namespace tarlumen::app
