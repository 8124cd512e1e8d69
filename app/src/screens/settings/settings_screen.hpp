// The settings screen: a header, the selector of the six sections and the chosen section's
// cards. Every change edits the App's settings at once and is saved 0.5 s after the last one,
// or at once when the screen is left.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "app/navigation.hpp"
#include "app/settings_section.hpp"
#include "screens/calibration/pieces.hpp"
#include "screens/settings/card.hpp"

namespace tarlumen::app::screens::settings {

inline constexpr std::chrono::milliseconds kSettingsSaveDelay{500};

class SettingsScreen final : public Screen {
 public:
  // Opens on the section the navigation asked for (none: audio).
  static std::unique_ptr<SettingsScreen> open(const NavPayload& payload, std::unique_ptr<calibration::CalibrationPieces> pieces);
  SettingsScreen(SettingsSection section, std::unique_ptr<calibration::CalibrationPieces> pieces);

  Navigation ui(ScreenRegion& region, App& app) override;
  void on_enter(App& app) override;
  void on_exit(App& app) override;
  void reactivate(App&) override { just_shown = true; }
  void receive(App& app, const NavPayload& payload) override;

  // Stops what the old section's pieces were doing, then shows `next`.
  void open_section(SettingsSection next, App& app);
  // The section's cards; true when a setting changed this frame.
  bool body(ui::Ui& ui, App& app, Navigation& navigation);

  SettingsSection section = SettingsSection::Audio;
  std::optional<std::chrono::steady_clock::time_point> save_pending_since;
  bool just_shown = true;
  std::unique_ptr<calibration::CalibrationPieces> pieces;

 private:
  bool audio_body(ui::Ui& ui, App& app);
  void calibration_body(ui::Ui& ui, App& app, Navigation& navigation);
  void save_now(App& app);

  settings::CardHeights cards_;
};

}  // namespace tarlumen::app::screens::settings
