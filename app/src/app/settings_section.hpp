// The sections of the settings screen, in card order; other screens ask for one in the
// navigation that opens the settings.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarlumen::app {

enum class SettingsSection : std::uint8_t { Audio = 0, Calibration = 1, Display = 2, Game = 3, Profile = 4, About = 5 };

// The log name: "audio", "calibration", "display", "game", "profile", "about".
constexpr std::string_view settings_section_name(SettingsSection section) {
  switch (section) {
    case SettingsSection::Audio: return "audio";
    case SettingsSection::Calibration: return "calibration";
    case SettingsSection::Display: return "display";
    case SettingsSection::Game: return "game";
    case SettingsSection::Profile: return "profile";
    case SettingsSection::About: return "about";
  }
  return "unknown";
}

}  // namespace tarlumen::app
