// The setup wizard: microphone and output, level, room noise, latency and range, then a
// closing page. Each step page hosts a calibration piece (the level check is its own); the
// footer moves between the steps, and reaching the closing page marks the wizard done.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/navigation.hpp"
#include "screens/calibration/pieces.hpp"
#include "screens/settings/card.hpp"
#include "theme/icons.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app::screens::wizard {

inline constexpr const char* kWizardLogTarget = "tarlumen_app::screens::wizard";

enum class WizardStep : std::uint8_t { Microphone = 0, Level = 1, Noise = 2, Latency = 3, Range = 4, Done = 5 };
inline constexpr int kWizardSteps = 5;  // the steps before the closing page

// "microphone", "level", "noise", "latency", "range", "done".
std::string_view wizard_step_name(WizardStep step);
// Done follows range and stays done; microphone has no previous step.
WizardStep next_step(WizardStep step);
WizardStep previous_step(WizardStep step);
// "Step 2 of 5" (empty on the closing page).
std::string step_counter_text(Language lang, WizardStep step);

// ---- Level check

enum class LevelStatus : std::uint8_t { Reset, Listening, Heard };

struct LevelCheck {
  LevelStatus status = LevelStatus::Reset;
  double last_loud_s = 0.0;
  bool clipped = false;
  double last_clip_s = 0.0;
  double started_s = 0.0;
};

inline constexpr float kClipPeak = 0.99F;
inline constexpr float kLoudPeak = 0.05F;
inline constexpr double kClipShownS = 1.5;
inline constexpr double kQuietAfterS = 3.0;

struct LevelVerdict {
  theme::Icon glyph = theme::Icon::mic;
  Text text = Text::listening;
};
// Takes this frame's peak at `now_s` and gives the message to show.
LevelVerdict update_level_check(LevelCheck& check, double now_s, float peak);

// ---- The footer

enum class WizardAction : std::uint8_t { Back, Skip, Next, Finish };

// The range that Next saves: both ends known, the highest below 128, at least 5 semitones
// above the lowest, and not the range already saved during this visit.
std::optional<storage::NoteRange> range_to_save(std::optional<storage::NoteRange> captured,
                                                std::optional<storage::NoteRange> saved_this_visit);

class WizardScreen final : public Screen {
 public:
  explicit WizardScreen(std::unique_ptr<calibration::CalibrationPieces> pieces);

  Navigation ui(ScreenRegion& region, App& app) override;
  void on_enter(App& app) override;
  void on_exit(App& app) override;
  void reactivate(App&) override { just_shown = true; }

  // What the footer's action does after the page was drawn.
  Navigation act(WizardAction action, App& app);
  // The step-change sequence.
  void change_step(WizardStep to, App& app);

  std::unique_ptr<calibration::CalibrationPieces> pieces;
  LevelCheck level;
  std::vector<WizardStep> skipped;
  std::string title;
  WizardStep step = WizardStep::Microphone;
  bool just_shown = true;

 private:
  void page(ui::Ui& ui, App& app, std::optional<WizardAction>& action);
  void step_body(ui::Ui& ui, App& app);
  void level_step(ui::Ui& ui, App& app);

  settings::CardHeights cards_;
};


// The strip of five circles (only from 360 px of width), the step counter and the heading.
void step_indicator(ui::Ui& ui, WizardStep step, std::string_view title, Language lang);
// The footer row; the main button takes the focus when `focus` is set.
std::optional<WizardAction> bottom_nav(ui::Ui& ui, WizardStep step, bool back_enabled, Language lang, bool focus);

inline constexpr float kColumnMaxWidth = 680.0F;
inline constexpr float kCompactBelowHeight = 400.0F;
inline constexpr float kCardMinHeight = 240.0F;
inline constexpr float kIndicatorMinWidth = 360.0F;


}  // namespace tarlumen::app::screens::wizard
