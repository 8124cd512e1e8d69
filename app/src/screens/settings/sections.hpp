// The bodies of the six settings sections. Each draws its rows into the card that the screen
// opens and reports a changed setting through its flag; the values live in the App's settings.
#pragma once

#include <optional>
#include <string_view>

#include "app/navigation.hpp"
#include "settings.hpp"
#include "tarlumen/storage/profiles.hpp"
#include "theme/palette.hpp"
#include "theme/texts.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::settings {

inline constexpr const char* kSettingsLogTarget = "tarlumen_app::screens::settings";

// ---- Audio and calibration

// The slider over one gain, 0 to 150 % in steps of 5 %; true when it changed.
bool gain_slider(ui::Ui& ui, float& gain, std::string_view id);
// The confidence threshold, 0.3 to 0.9 in steps of 0.05; true when it changed.
bool confidence_slider(ui::Ui& ui, float& threshold, Language lang);
// The rows of the "Volume" card.
void audio_section(ui::Ui& ui, std::optional<std::string_view> heading, ProfileSettings& settings,
                   bool& volume_or_monitor_changed, bool english, std::optional<Text> monitoring_hint,
                   bool monitoring_available, bool& confidence_changed);
// The "Current" card: the summary, the saved range or its warning, and the two buttons.
void saved_range_section(ui::Ui& ui, std::string_view summary, std::optional<storage::NoteRange> saved_range,
                         bool english, NoteNames names, theme::Colour warning, Navigation& navigation,
                         std::optional<std::string_view> heading);
void range_buttons(ui::Ui& ui, bool english, Navigation& navigation);

// ---- Display, gameplay, profile and about

void display_section(ui::Ui& ui, bool english, ProfileSettings& settings, bool& changed);
void game_section(ui::Ui& ui, bool english, ProfileSettings& settings, bool& changed);
// The active profile's name (none: "No profile"); the "Profiles…" button fills `navigation`.
void language_profile_section(ui::Ui& ui, bool english, ProfileSettings& settings, bool& changed,
                              std::optional<std::string_view> profile, theme::Colour muted, Navigation& navigation);

// What the about card shows.
struct AboutFacts {
  std::string data_folder;
  std::string log_folder;
  std::optional<std::uint64_t> dropouts;  // none: audio is not running
};
void about_section(ui::Ui& ui, bool english, const AboutFacts& facts, theme::Colour muted);
void licenses_section(ui::Ui& ui, bool english, theme::Colour muted);

}  // namespace tarlumen::app::screens::settings
