// Per-profile settings: the value the application keeps in memory (its three enumerations are
// in theme/choices.hpp), the compact JSON text stored in the profile row, the tolerant reader
// and the sanitising step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "theme/choices.hpp"

namespace tarlumen::app {

// One profile's settings. Fields are in the order of the stored JSON keys.
struct ProfileSettings {
  Language lang = Language::Ru;
  Theme theme = Theme::Dark;
  float ui_scale = 1.0F;                    // 1.0 .. 2.0
  bool fullscreen = false;
  std::string default_difficulty = "medium";  // "easy", "medium", "hard"
  // none: by difficulty; false: octave always required; true: never required.
  std::optional<bool> ignore_octave;
  NoteNames note_names = NoteNames::Letters;
  float track_zoom = 1.0F;                  // 0.5 .. 2.0
  std::optional<std::string> input_device;  // none: system default
  std::optional<std::string> output_device;
  float gain_music = 1.0F;  // gains 0 .. 1.5
  float gain_voice = 1.0F;
  float gain_metronome = 0.8F;
  float gain_effects = 0.8F;
  bool monitor = false;
  float confidence_threshold = 0.6F;  // 0 .. 1
  bool wizard_done = false;

  // Every field brought into its range; a non-finite float becomes its default.
  [[nodiscard]] static ProfileSettings sanitize(ProfileSettings settings);

  bool operator==(const ProfileSettings&) const = default;
};

// JSON codes ("ru", "dark", "bars_only", ...) and their inverse.
std::string_view code(Language lang);
std::string_view code(Theme theme);
std::string_view code(NoteNames names);
// Debug names ("Ru", "HighContrast", ...).
std::string_view debug_name(Language lang);
std::string_view debug_name(Theme theme);

}  // namespace tarlumen::app

namespace tarlumen::app::settings {

std::optional<Language> language_from_code(std::string_view code);
std::optional<Theme> theme_from_code(std::string_view code);
std::optional<NoteNames> note_names_from_code(std::string_view code);

// The compact JSON text of the settings, written after sanitising so the reader always takes
// back what was written. Never fails (a failure logs and gives "{}").
std::string to_json(const ProfileSettings& settings);

// Reads an object (keys in any order, unknown keys skipped) or an array (fields in order).
// Any error logs a warning and gives the defaults; never fails.
ProfileSettings from_json(std::string_view text);

}  // namespace tarlumen::app::settings
