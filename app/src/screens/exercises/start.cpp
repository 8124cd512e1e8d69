/*
 * Turns a generated exercise into a prepared attempt and keeps the choices made for it.
 * start_exercise stores the choices, checks the audio, loads the source and only then fills
 * app.handover.prepared, which the game screen takes when it is created. A refusal on the way
 * shows a toast and returns no navigation. The exercise memory in the App is shared: starts write
 * it, and the exercises screen reads it when it opens or changes kind.
 */
#include "screens/exercises/start.hpp"

#include <algorithm>

#include "app/app.hpp"
#include "app/error_text.hpp"
#include "game/session.hpp"
#include "tarlumen/core/log.hpp"

namespace tarlumen::app::screens::exercises {

core::ExerciseParams default_params(core::ExerciseKind kind) {
  core::ExerciseParams p;
  p.kind = kind;
  p.tempo_bpm = 80.0;
  p.hold_s = 5.0;
  p.repetitions = 4;
  p.shift_every = 2;
  p.tonic.reset();
  return p;
}

// Returns a copy, so edits on the screen do not touch the memory until remember_params stores
// them.
core::ExerciseParams remembered_params(const App& app, core::ExerciseKind kind) {
  const auto it = std::ranges::find_if(app.exercise_memory.params, [&](const auto& p) { return p.kind == kind; });
  return it != app.exercise_memory.params.end() ? *it : default_params(kind);
}

void remember_params(App& app, const core::ExerciseParams& params) {
  const auto it =
      std::ranges::find_if(app.exercise_memory.params, [&](const auto& p) { return p.kind == params.kind; });
  // Replacing in place keeps one entry per kind. remembered_params takes the first match, so an
  // appended duplicate would never be found.
  if (it != app.exercise_memory.params.end()) {
    *it = params;
  } else {
    app.exercise_memory.params.push_back(params);
  }
}

bool ignore_octave_for(std::optional<bool> setting, core::Difficulty difficulty) {
  // A set value wins at every difficulty: false on Easy still requires the octave. Unset gives
  // true on Medium and false on Hard.
  return setting.value_or(difficulty != core::Difficulty::Hard);
}

Navigation start_exercise(App& app, const core::ExerciseSong& exercise, const core::ExerciseParams& params,
                          core::Difficulty difficulty, std::string_view source) {
  app::game::SessionSpec spec{app::game::SessionTarget::exercise(exercise), app.calibration.latency_ms,
                         ignore_octave_for(app.settings.ignore_octave, difficulty), difficulty};
  // Remembered before the audio check, so a refused start keeps its choices.
  remember_params(app, params);
  // A newly built exercises screen opens with this kind and difficulty.
  app.exercise_memory.last_kind = params.kind;
  app.exercise_memory.last_difficulty = difficulty;
  const std::string_view code = params.kind.code();
  const Language lang = app.settings.lang;
  if (!app.audio) {
    log::debug(kLogTarget, "exercise not started: audio is not running", {{"code", code}, {"source", source}});
    app.host().toast(ToastLevel::Error, tr(lang, Text::audio_not_running_check_devices));
    return Navigation::none();
  }
  // Auto (no tonic) leaves the field out: it is the optional MIDI number.
  std::vector<log::Field> fields{{"code", code}, {"difficulty", core::difficulty_code(difficulty)}, {"source", source}};
  if (params.tonic) fields.emplace_back("tonic", *params.tonic);
  fields.emplace_back("tempo_bpm", params.tempo_bpm);
  fields.emplace_back("repetitions", static_cast<std::uint64_t>(params.repetitions));
  log::emit_fields(log::Level::Info, kLogTarget, "exercise started", std::move(fields));
  // Drops an earlier attempt first, so a failed load below cannot leave it for the game screen.
  app.handover.prepared.reset();
  app::game::GameSession session = app::game::GameSession::create(std::move(spec), app.unix_time());
  app::game::SessionAudio* audio = app.audio->session_audio();
  // A missing session audio becomes the same kind of failure as a failed load, so one branch
  // reports both.
  const std::expected<void, app::game::StartFailure> loaded =
      audio != nullptr ? session.load_source(*audio) : std::unexpected(app::game::StartFailure::AudioNotRunning);
  if (!loaded) {
    app.host().toast(ToastLevel::Error, tr(lang, app::start_error_text(loaded.error())));
    return Navigation::none();
  }
  // Filled only after a successful load and before the navigation, because the game screen takes
  // the attempt while it is being built.
  app.handover.prepared.emplace(std::move(session));
  return Navigation::open(ScreenId::Game);
}

}  // namespace tarlumen::app::screens::exercises
