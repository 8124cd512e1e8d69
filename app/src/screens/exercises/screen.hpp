// The exercises screen: the four exercise kinds with their best accuracy, the saved vocal
// range, the parameters and difficulty of the chosen kind, whether it fits the range, and the
// start button.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/navigation.hpp"
#include "screens/exercises/generate.hpp"
#include "settings.hpp"
#include "tarlumen/core/song.hpp"
#include "tarlumen/storage/sessions.hpp"
#include "workers/db.hpp"
#include "workers/request_state.hpp"

namespace tarlumen::app::screens::exercises {

enum class ExerciseAction : std::uint8_t { Start, RangeTest, AudioSettings };

// The kinds in list order: hold, major scale, minor scale, siren.
const std::array<core::ExerciseKind, 4>& kind_order();
Text kind_name(core::ExerciseKind kind);

// From 760 px of available width the screen has two columns.
inline constexpr float kTwoColumnWidth = 760.0F;
constexpr bool two_columns(float available) { return available >= kTwoColumnWidth; }

class ExercisesScreen final : public Screen {
 public:
  // Starts on the kind the navigation asked for, else on the last one started.
  explicit ExercisesScreen(const App& app, const NavPayload& payload = {});
  Navigation ui(ScreenRegion& region, App& app) override;
  void on_enter(App& app) override;
  void reactivate(App&) override { just_shown = true; }
  void receive(App& app, const NavPayload& payload) override;

  // Changes the kind, taking the App's remembered parameters for it.
  void select_kind(const App& app, core::ExerciseKind kind);
  // Runs the generator when the parameters or the range changed.
  void regenerate(std::optional<storage::NoteRange> range);
  // Writes the change records since the last call.
  void log_changes();

  workers::RequestState<std::vector<storage::ExerciseBest>> bests;
  std::optional<Generated> generated;
  core::ExerciseParams params;
  core::Difficulty difficulty = core::Difficulty::Medium;
  core::ExerciseParams logged_params;
  core::Difficulty logged_difficulty = core::Difficulty::Medium;
  bool just_shown = true;
  std::uint64_t generate_calls = 0;  // how often the generator ran

  // Between frames: card heights and the tonic list for a range and note names.
  float list_height = 0.0F;
  float panel_height = 0.0F;
  struct TonicOptions {
    std::optional<storage::NoteRange> range;
    NoteNames names = NoteNames::Letters;
    Language lang = Language::Ru;
    std::vector<std::string> options;  // "Auto", then low..high
  };
  TonicOptions tonic_options;
};

// The blocks of the screen, each reporting what was asked.
std::optional<ExerciseAction> kind_list(ui::Ui& ui, ExercisesScreen& screen, const App& app);
std::optional<ExerciseAction> voice_card(ui::Ui& ui, std::optional<storage::NoteRange> range, const App& app);
std::optional<ExerciseAction> settings_panel(ui::Ui& ui, ExercisesScreen& screen, App& app,
                                             std::optional<storage::NoteRange> range, bool just_shown);

// The tonic shown in the list: "Auto" or the note with its octave.
std::string tonic_text(Language lang, NoteNames names, std::optional<std::uint8_t> tonic);

}  // namespace tarlumen::app::screens::exercises
