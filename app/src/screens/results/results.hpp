// The results screen: the outcome of one finished attempt (a song or an exercise), graded,
// saved in the background unless it was too short, with the record, the level bar counting up,
// the streak and new achievements once the save is back, and the ways on: sing it again, back
// to the list, to the menu. The screen's state is plain data; the drawing reads it and sets at
// most one action per frame, applied after drawing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/navigation.hpp"
#include "game/finish.hpp"
#include "game/session.hpp"
#include "theme/choices.hpp"
#include "theme/icons.hpp"
#include "theme/palette.hpp"
#include "workers/db.hpp"

namespace tarlumen::app {
class App;
namespace ui {
class Ui;
}
}  // namespace tarlumen::app

namespace tarlumen::app::screens::results {

inline constexpr std::string_view kResultsLogTarget = "tarlumen_app::screens::results";
// Attempts with less active singing than this are not saved.
inline constexpr double kMinSavedActiveS = 10.0;

// Where the save of the attempt stands.
struct SaveState {
  struct Idle {};  // nothing sent: too short, no profile or no result
  struct Saving {
    workers::DbReply<finish::SaveOutcome> reply;
    bool received = false;
  };
  struct Saved {
    finish::SaveOutcome outcome;
  };
  struct Failed {
    workers::WorkerError error;  // Kind::Internal for a closed channel
  };
  std::variant<Idle, Saving, Saved, Failed> value;

  bool is_idle() const { return std::holds_alternative<Idle>(value); }
  bool is_saving() const { return std::holds_alternative<Saving>(value); }
  const finish::SaveOutcome* outcome() const {
    const auto* saved = std::get_if<Saved>(&value);
    return saved != nullptr ? &saved->outcome : nullptr;
  }
  const workers::WorkerError* failure() const {
    const auto* failed = std::get_if<Failed>(&value);
    return failed != nullptr ? &failed->error : nullptr;
  }
};

// The user's choice in one frame.
enum class ResultsAction : std::uint8_t { None, Back, Again, ToList, ToMenu, RetrySave };

struct ResultsState {
  std::optional<scoring::SessionResult> result;  // none: the screen closes itself
  std::optional<app::game::SessionSpec> spec;
  std::optional<std::string> cover_path;  // songs only
  std::int64_t started_at = 0;            // Unix seconds
  double duration_s = 0.0;                // the attempt's end time
  double active_s = 0.0;                  // seconds actually sung
  SaveState save_state;
  std::optional<double> xp_anim_start;  // input time at which the outcome was applied
  bool outcome_applied = false;
  bool failure_toast_shown = false;
  bool just_shown = false;

  // Takes what the screen needs out of a finished session; the empty state without one.
  static ResultsState from_session(std::optional<app::game::GameSession> session);

  bool is_exercise() const;
  const core::ExerciseSong* exercise() const;
  const app::game::SessionTarget::Song* song() const;
};

class ResultsScreen final : public Screen {
 public:
  explicit ResultsScreen(ResultsState state_in) : state(std::move(state_in)) {}

  // Takes the App's finished session, looks up the song's cover and sends the save.
  static std::unique_ptr<ResultsScreen> open(App& app);
  // Sends the save job when the attempt qualifies (spec, result, profile, long enough).
  static void save(ResultsState& state, App& app);
  // A new attempt of the same spec, loaded and put into the prepared slot; Replace game, or
  // none with an error toast.
  static Navigation start_again(const ResultsState& state, App& app);
  // The save-status line; true when "Retry saving" was clicked.
  static bool save_status(ui::Ui& ui, const SaveState& save, double active_s, Language lang);
  // The level block of the score card, `height` 100 or 56.
  static void xp_bar(ui::Ui& ui, const ResultsState& state, App& app, float width, float height,
                     const theme::Palette& palette, double input_time);

  Navigation ui(ScreenRegion& region, App& app) override;
  void on_enter(App&) override { state.just_shown = true; }
  void reactivate(App&) override { state.just_shown = true; }

  // One frame at a given input time (seconds of the toolkit's clock): what ui runs.
  Navigation frame(ScreenRegion& region, App& app, double input_time);

  ResultsState state;
};

// ---- Rules the drawing follows, pure for the tests ------------------------------------------


// Not a finite number, or under 10 s.
bool too_short(double active_s);

enum class CardMode : std::uint8_t { OneRow, TwoRows, ThreeRows };
CardMode card_mode(float inner_width);  // 1037 and up, 748 and up, else

// The layout is narrow below 760 points of width.
bool is_narrow(float available_width);

struct PlotInputs {
  float body_height = 0.0F;
  float score_card_used = 0.0F;  // the score card's height and the 16 after it
  float interact_height = 36.0F;
  float title_row = 0.0F;    // chart title, semibold 18
  float caption_row = 0.0F;  // "in cents", regular 13
  bool phrases = false;
  bool streak = false;
};
// The wide chart's plot height, 140..300.
float wide_plot_height(const PlotInputs& in);

// e = 1 - (1 - p)^3.
double ease_out_cubic(double p);

struct LevelView {
  std::uint32_t level = 1;
  float fraction = 0.0F;
  bool animating = false;  // another frame is wanted
};
// The level bar from the outcome (animated from the start time), else from a profile's total.
LevelView level_view(const finish::SaveOutcome* outcome, std::uint64_t profile_xp,
                     std::optional<double> anim_start, double input_time);

// Phrases by grade: Perfect, Great, Good, OK, Miss.
std::array<std::uint32_t, 5> phrase_counts_of(const scoring::SessionResult& result);

std::string title_text(Language lang, const app::game::SessionSpec& spec);
std::string subtitle_text(Language lang, const app::game::SessionSpec& spec);
std::string accuracy_text(float accuracy);  // 88%
std::string combo_text(std::uint32_t combo);  // ×12
std::string xp_gained_text(Language lang, std::uint32_t xp);  // +120 XP
std::string streak_chip_text(Language lang, std::uint32_t days, bool day_counted);

enum class ValueLook : std::uint8_t { Plain, Emphasised, Warning };
struct BiasView {
  std::string text;
  ValueLook look = ValueLook::Plain;
  std::optional<theme::Icon> glyph;
};
BiasView bias_view(Language lang, std::optional<float> bias_cents);
// A metric in cents: emphasised when present and finite, else "No data" plain.
BiasView cents_view(Language lang, std::optional<float> cents);

// The toast for a failure of "Again".
Text again_failure_text(app::game::StartFailure error);

// Drawing, block by block. The whole screen: header, scrolling body, bottom bar.
ResultsAction draw_screen(ui::Ui& ui, const ResultsState& state, App& app, double input_time, bool focus_again);
void header_info(ui::Ui& ui, const ResultsState& state, App& app, const theme::Palette& palette);
void title_column(ui::Ui& ui, const ResultsState& state, App& app, const theme::Palette& palette);
ResultsAction body(ui::Ui& ui, const ResultsState& state, App& app, const theme::Palette& palette,
                   double input_time, float body_height, bool narrow);
void wide_row(ui::Ui& ui, const ResultsState& state, Language lang, const theme::Palette& palette, float plot_height);
void chart_card(ui::Ui& ui, const ResultsState& state, Language lang, const theme::Palette& palette, float width,
                float plot_height);
void chart_content(ui::Ui& ui, const ResultsState& state, Language lang, const theme::Palette& palette,
                   float plot_height);
void breakdown_card(ui::Ui& ui, const scoring::SessionResult& result, Language lang, const theme::Palette& palette,
                    float width, float min_inner_height);
void breakdown_content(ui::Ui& ui, const scoring::SessionResult& result, Language lang, const theme::Palette& palette);
void phrase_counts(ui::Ui& ui, const scoring::SessionResult& result, Language lang, const theme::Palette& palette);
void streak_row(ui::Ui& ui, const finish::SaveOutcome& outcome, Language lang, const theme::Palette& palette);
ResultsAction bottom_bar(ui::Ui& ui, const ResultsState& state, Language lang, bool narrow, bool focus_again);
ResultsAction bottom_left(ui::Ui& ui, const ResultsState& state, Language lang, bool narrow);

// The score card (its contents; the caller draws the frame) and its parts. `mode` is the one
// the caller sized the card by, so the card and its contents never disagree.
void score_card(ui::Ui& ui, const scoring::SessionResult& result, App& app, const theme::Palette& palette,
                const ResultsState& state, CardMode mode, double input_time);
void score_row(ui::Ui& ui, const scoring::SessionResult& result, App& app, const theme::Palette& palette,
               const ResultsState& state, CardMode mode, double input_time);
void score_column(ui::Ui& ui, const scoring::SessionResult& result, Language lang, const theme::Palette& palette,
                  const SaveState& save);
void record_line(ui::Ui& ui, const finish::SaveOutcome& outcome, std::string_view text, const theme::Palette& palette);
void stats_row(ui::Ui& ui, const scoring::SessionResult& result, Language lang, const theme::Palette& palette);
void level_block(ui::Ui& ui, const LevelView& view, const finish::SaveOutcome* outcome, Language lang,
                 const theme::Palette& palette, float width, float height);
void level_label_row(ui::Ui& ui, const LevelView& view, const finish::SaveOutcome* outcome, Language lang,
                     const theme::Palette& palette, float row_height);

// The inner height of the score card in a mode.
float score_card_height(CardMode mode);

}  // namespace tarlumen::app::screens::results
