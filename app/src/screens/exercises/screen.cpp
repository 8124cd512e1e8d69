/*
 * Runs the exercises screen frame by frame, from stored choices to a navigation. ui() polls the
 * best scores, brings the generated exercise up to date for the saved range, draws the blocks, and
 * then logs what changed. The blocks share the screen object and each report at most one action,
 * which is handled only after all drawing is done. Start needs a generated result and passes it to
 * start_exercise together with the current parameters and difficulty. The logged_ fields hold the
 * state as last recorded, so a change is written once and not on every frame.
 */
#include "screens/exercises/screen.hpp"

#include <algorithm>

#include "app/app.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/header.hpp"
#include "screens/exercises/start.hpp"
#include "tarlumen/core/log.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app::screens::exercises {

namespace {

// Fixed width of the right column; the left one takes the rest. At the 760 px threshold that is
// 320 px less the gap.
constexpr float kRightColumn = 440.0F;
constexpr float kColumnGap = kit::kSpaceXl;

// The match is exact, so an empty or unknown code gives Medium.
core::Difficulty difficulty_from_setting(std::string_view code) {
  if (code == "easy") return core::Difficulty::Easy;
  if (code == "hard") return core::Difficulty::Hard;
  return core::Difficulty::Medium;
}

void param_changed(std::string_view code, std::string_view param, log::Field value) {
  log::debug(kLogTarget, "exercise param changed", {{"code", code}, {"param", param}, std::move(value)});
}

// A tonic back on Auto has no MIDI number: the record leaves the value out.
void tonic_changed(std::string_view code, std::optional<std::uint8_t> tonic) {
  if (tonic) return param_changed(code, "tonic", {"value", *tonic});
  log::debug(kLogTarget, "exercise param changed", {{"code", code}, {"param", "tonic"}});
}

}  // namespace

// The array is static, so the returned reference stays valid after the call.
const std::array<core::ExerciseKind, 4>& kind_order() {
  static constexpr std::array<core::ExerciseKind, 4> kinds{
      core::ExerciseKind::hold(), core::ExerciseKind::scale(core::ScaleMode::Major),
      core::ExerciseKind::scale(core::ScaleMode::Minor), core::ExerciseKind::siren()};
  return kinds;
}

// The mode matters only for a scale, where everything but Major is named minor.
Text kind_name(core::ExerciseKind kind) {
  switch (kind.type) {
    case core::ExerciseKind::Type::Hold: return Text::note_hold;
    case core::ExerciseKind::Type::Scale:
      return kind.mode == core::ScaleMode::Major ? Text::major_scale : Text::minor_scale;
    case core::ExerciseKind::Type::Siren: return Text::siren;
  }
  return Text::note_hold;
}

// Members are initialised in the order the class declares them. The logged copies read params and
// difficulty, so they must stay declared after both.
ExercisesScreen::ExercisesScreen(const App& app, const NavPayload& payload)
    : params(remembered_params(app, app.exercise_memory.last_kind.value_or(core::ExerciseKind::hold()))),
      difficulty(
          app.exercise_memory.last_difficulty.value_or(difficulty_from_setting(app.settings.default_difficulty))),
      logged_params(params),
      logged_difficulty(difficulty) {
  // After the logged copy: the first frame records the selection.
  if (const auto* asked = std::get_if<core::ExerciseKind>(&payload)) select_kind(app, *asked);
}

// A payload of another type leaves the current kind and its edits alone.
void ExercisesScreen::receive(App& app, const NavPayload& payload) {
  if (const auto* asked = std::get_if<core::ExerciseKind>(&payload)) select_kind(app, *asked);
}

void ExercisesScreen::select_kind(const App& app, core::ExerciseKind kind) {
  // Asking for the current kind must not reload it, or edits that are not remembered yet would be
  // lost. On a real change nothing is stored back: the old kind's edits survive only if
  // remember_params has kept them.
  if (kind == params.kind) return;
  params = remembered_params(app, kind);
}

void ExercisesScreen::regenerate(std::optional<storage::NoteRange> range) {
  if (generate(generated, params, range)) ++generate_calls;
}

// The answer arrives later and is picked up by bests.poll() in ui(). Without an active profile no
// request is made.
void ExercisesScreen::on_enter(App& app) {
  just_shown = true;
  if (app.active_profile) bests.start(app.db.request(workers::exercise_bests_job(app.active_profile->id)));
}

// A new kind brings its own parameters, so differences from the old kind are not user edits. Going
// from hold at 80 BPM to siren at 90 BPM writes one "exercise selected" record and no tempo
// record.
void ExercisesScreen::log_changes() {
  const std::string_view code = params.kind.code();
  if (!(params.kind == logged_params.kind)) {
    log::debug(kLogTarget, "exercise selected", {{"code", code}});
  } else {
    const core::ExerciseParams& old = logged_params;
    if (params.tonic != old.tonic) tonic_changed(code, params.tonic);
    if (params.tempo_bpm != old.tempo_bpm) param_changed(code, "tempo_bpm", {"value", params.tempo_bpm});
    if (params.hold_s != old.hold_s) param_changed(code, "hold_s", {"value", params.hold_s});
    if (params.repetitions != old.repetitions) param_changed(code, "repetitions", {"value", params.repetitions});
    if (params.shift_every != old.shift_every) param_changed(code, "shift_every", {"value", params.shift_every});
    if (difficulty != logged_difficulty) {
      param_changed(code, "difficulty", {"value", core::difficulty_code(difficulty)});
    }
  }
  // Updated on both paths; otherwise the same difference would be logged again on the next frame.
  logged_params = params;
  logged_difficulty = difficulty;
}

Navigation ExercisesScreen::ui(ScreenRegion& region, App& app) {
  bests.poll();
  // A saved range counts only while a profile is active.
  const std::optional<storage::NoteRange> range = app.active_profile ? app.saved_range : std::nullopt;
  regenerate(range);
  // Polling and generation come before this return, so they also work in a frame that draws
  // nothing.
  if (region.ui == nullptr) return Navigation::none();
  ui::Ui& ui = *region.ui;
  // Cleared only once there is something to draw on, so the settings panel gets true in the first
  // drawn frame and false after it.
  const bool shown = std::exchange(just_shown, false);
  std::optional<ExerciseAction> action;
  const Language lang = app.settings.lang;

  kit::ScreenHeader header;
  header.title = tr(lang, Text::exercises);
  header.detail_colour = kit::current_palette(ui).text_muted;
  header.status_chip = app.status_chip();
  header.compact = ui.available_width() < 720.0F;
  if (kit::screen_header(ui, header).audio_settings) action = ExerciseAction::AudioSettings;
  ui.add_space(kit::kSpaceL);

  // An empty answer keeps the earlier action; of two answers in one frame the block drawn later
  // wins, also over the header.
  const auto take = [&](std::optional<ExerciseAction> a) {
    if (a) action = a;
  };
  ui.scroll_area("exercises", ui.available_size(), [&](ui::Ui& scroll) {
    const float width = scroll.available_width();
    if (two_columns(width)) {
      const ui::Rect area = scroll.max_rect();
      const float top = scroll.cursor().y;
      const float left_width = width - kRightColumn - kColumnGap;
      // Both columns start at the same top and are placed by hand. With 1000 px available, the
      // right one spans 560 to 1000 and the left one ends a gap before 560.
      ui::Ui left(scroll.context(), scroll.painter(), {{area.min.x, top}, {area.min.x + left_width, area.max.y}},
                  ui::Layout::top_down(), scroll.make_id("exercises_left"));
      left.set_spacing(scroll.spacing());
      take(kind_list(left, *this, app));
      left.add_space(kit::kSpaceL);
      take(voice_card(left, range, app));
      ui::Ui right(scroll.context(), scroll.painter(),
                   {{area.min.x + width - kRightColumn, top}, {area.min.x + width, area.max.y}}, ui::Layout::top_down(),
                   scroll.make_id("exercises_right"));
      right.set_spacing(scroll.spacing());
      take(settings_panel(right, *this, app, range, shown));
      const ui::Rect used = left.min_rect().union_with(right.min_rect());
      // Claims the space of both columns in the scroll area, so its content height follows the
      // taller one.
      scroll.allocate_rect(used);
    } else {
      take(kind_list(scroll, *this, app));
      scroll.add_space(kit::kSpaceL);
      take(voice_card(scroll, range, app));
      scroll.add_space(kit::kSpaceL);
      take(settings_panel(scroll, *this, app, range, shown));
    }
  });
  // After the blocks, to catch this frame's edits, and before the action, so an edit is logged
  // ahead of the start it belongs to.
  log_changes();

  if (!action) return Navigation::none();
  switch (*action) {
    case ExerciseAction::Start:
      // Without a generated result there is nothing to sing, and Start leaves the screen open.
      if (generated && generated->result) {
        return start_exercise(app, *generated->result, params, difficulty, "exercises");
      }
      return Navigation::none();
    case ExerciseAction::RangeTest: return Navigation::open(ScreenId::RangeTest);
    case ExerciseAction::AudioSettings:
      return Navigation::open(ScreenId::Settings, SettingsSection::Audio);
  }
  return Navigation::none();
}

}  // namespace tarlumen::app::screens::exercises
