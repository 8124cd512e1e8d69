// The results screen's life: taking the finished attempt, sending and retrying the save,
// applying the saved outcome once, and turning the frame's action into a navigation.
#include <imgui.h>

#include <cmath>
#include <utility>

#include "app/app.hpp"
#include "platform/time.hpp"
#include "screens/results/results.hpp"
#include "tarlumen/core/log.hpp"
#include "theme/texts.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app::screens::results {

namespace {

constexpr std::array<std::string_view, 5> kGradeLetters = {"S", "A", "B", "C", "D"};

// The index is clamped to the last letter, so a grade past the table reads as "D" instead of
// running off the array: grade 7 gives min(7, 4) = 4.
std::string_view outcome_grade(const finish::SaveOutcome& outcome) {
  return kGradeLetters[std::min<std::size_t>(outcome.grade, kGradeLetters.size() - 1)];
}

// Takes the save reply when it has come.
void poll_save(ResultsState& state) {
  // A null pointer means that no save is under way, so calling this every frame costs nothing once
  // the state is Saved or Failed.
  auto* saving = std::get_if<SaveState::Saving>(&state.save_state.value);
  if (saving == nullptr || saving->received) return;
  auto reply = saving->reply.poll();
  if (!reply) return;
  // Set before the variant is reassigned below: the assignment destroys the Saving alternative
  // that `saving` points into, so the pointer must not be touched after it.
  saving->received = true;
  // Two layers are unpacked here: the outer one told whether a reply has come, the inner one tells
  // whether the save succeeded.
  if (*reply) {
    state.save_state.value = SaveState::Saved{std::move(**reply)};
  } else {
    state.save_state.value = SaveState::Failed{std::move(reply->error())};
  }
}

// Called on every frame, but `outcome_applied` lets the side effects through once, on the first
// frame that sees a saved outcome. That frame's time becomes the start of the XP animation.
void apply_outcome(ResultsState& state, App& app, double input_time) {
  const finish::SaveOutcome* outcome = state.save_state.outcome();
  if (outcome == nullptr || state.outcome_applied) return;
  state.outcome_applied = true;
  state.xp_anim_start = input_time;
  log::debug(kResultsLogTarget, "result saved",
             {{"grade", outcome_grade(*outcome)}, {"is_record", outcome->is_record}, {"xp_gained", outcome->xp}});
  // The profile that came back with the outcome replaces the active one first, then the song list
  // is requested for the active profile. An exercise attempt carries no song id, so it skips that
  // request.
  app.active_profile = outcome->profile;
  if (!state.is_exercise()) app.library.request_songs(app.db, app.active_profile_id());
}

}  // namespace

// Without a session the state keeps its defaults, with `spec` and `result` empty; frame() answers
// such a state by closing the screen.
ResultsState ResultsState::from_session(std::optional<app::game::GameSession> session) {
  ResultsState state;
  if (!session) return state;
  // Read while the session is still whole, because the next lines move its spec and result away.
  state.duration_s = session->end_time_s();
  state.spec = std::move(session->spec);
  state.result = std::move(session->result);
  state.started_at = session->started_at;
  state.active_s = session->active_s;
  return state;
}

bool ResultsState::is_exercise() const { return exercise() != nullptr; }

// Null both without a spec and for a target of another kind. The pointer leads into `spec`, so it
// holds only as long as that spec is neither replaced nor reset.
const core::ExerciseSong* ResultsState::exercise() const {
  if (!spec) return nullptr;
  const auto* e = std::get_if<app::game::SessionTarget::Exercise>(&spec->target.value);
  return e != nullptr ? &e->exercise : nullptr;
}

const app::game::SessionTarget::Song* ResultsState::song() const {
  return spec ? std::get_if<app::game::SessionTarget::Song>(&spec->target.value) : nullptr;
}

std::unique_ptr<ResultsScreen> ResultsScreen::open(App& app) {
  // The exchange empties the handover, so opening the screen again cannot pick up and save the
  // same attempt twice.
  std::optional<app::game::GameSession> session = std::exchange(app.handover.finished, std::nullopt);
  ResultsState state = ResultsState::from_session(std::move(session));
  if (const auto* song = state.song(); song != nullptr) {
    // The cover is optional: if the song list has no value yet, or no row has this id,
    // `cover_path` simply keeps its default.
    if (const auto* rows = app.library.songs.value(); rows != nullptr) {
      for (const storage::SongRow& row : *rows) {
        if (row.id == song->song_id) {
          state.cover_path = row.cover_path;
          break;
        }
      }
    }
  }
  if (state.result) {
    log::debug(kResultsLogTarget, "results opened",
               {{"grade", scoring::grade_letter(state.result->score)},
                {"score", state.result->score},
                {"too_short", results::too_short(state.active_s)}});
  }
  save(state, app);
  return std::make_unique<ResultsScreen>(std::move(state));
}

// Shared by open() and the retry action. When the spec, the result or the active profile is
// absent, or the session is too short, it returns without touching the save state, so no request
// is sent.
void ResultsScreen::save(ResultsState& state, App& app) {
  if (!state.spec || !state.result || !app.active_profile) return;
  if (results::too_short(state.active_s)) {
    log::info(kResultsLogTarget, "the session is too short to be saved", {{"active_s", state.active_s}});
    return;
  }
  finish::FinishedAttempt attempt;
  attempt.profile = *app.active_profile;
  if (const core::ExerciseSong* exercise = state.exercise(); exercise != nullptr) {
    attempt.is_exercise = true;
    attempt.exercise_kind = exercise->kind;
  } else {
    // This branch relies on a target that is not an exercise being a song, since song() returns
    // null for anything else.
    attempt.song_id = state.song()->song_id;
  }
  attempt.difficulty = state.spec->difficulty;
  attempt.started_at = state.started_at;
  attempt.duration_s = state.duration_s;
  attempt.active_s = state.active_s;
  // The result is copied, not moved: the screen goes on drawing it, and a retry builds a new
  // attempt from the same state.
  attempt.result = *state.result;
  attempt.now = app.unix_time();
  const auto date = platform::time::local_date(static_cast<std::time_t>(attempt.now));
  attempt.day = platform::time::day_number(date ? *date : platform::time::today());
  // Cleared for each request, so that a retry which fails as well shows its own toast.
  state.failure_toast_shown = false;
  auto reply = app.db.request(workers::save_attempt_job(std::move(attempt), finish::save_attempt));
  state.save_state.value = SaveState::Saving{std::move(reply), false};
}

// Each failure shows a toast and returns no navigation, leaving the results on screen. The
// handover is written only after the source has loaded.
Navigation ResultsScreen::start_again(const ResultsState& state, App& app) {
  app::game::SessionAudio* audio = app.audio != nullptr ? app.audio->session_audio() : nullptr;
  if (audio == nullptr) {
    app.host().toast(ToastLevel::Error, tr(app.settings.lang, Text::audio_not_running_check_devices));
    return Navigation::none();
  }
  // The target, octave rule and difficulty repeat the finished attempt, while the latency is taken
  // from the present calibration.
  app::game::SessionSpec spec{state.spec->target, app.calibration.latency_ms, state.spec->ignore_octave, state.spec->difficulty};
  app::game::GameSession session = app::game::GameSession::create(std::move(spec), app.unix_time());
  if (auto loaded = session.load_source(*audio); !loaded) {
    app.host().toast(ToastLevel::Error, tr(app.settings.lang, results::again_failure_text(loaded.error())));
    return Navigation::none();
  }
  app.handover.prepared.reset();
  app.handover.prepared.emplace(std::move(session));
  return Navigation::replace(ScreenId::Game);
}

Navigation ResultsScreen::ui(ScreenRegion& region, App& app) {
  // ImGui::GetTime() reads the current context, so without one the time falls back to zero.
  const double now = ImGui::GetCurrentContext() != nullptr ? ImGui::GetTime() : 0.0;
  return frame(region, app, now);
}

// The order matters: the reply is polled first, then its failure or outcome is handled, then the
// screen is drawn, so a reply shows in the very frame it arrives.
Navigation ResultsScreen::frame(ScreenRegion& region, App& app, double input_time) {
  poll_save(state);
  if (state.save_state.failure() != nullptr && !state.failure_toast_shown) {
    state.failure_toast_shown = true;
    app.host().toast(ToastLevel::Error, tr(app.settings.lang, Text::result_not_saved));
  }
  apply_outcome(state, app, input_time);
  const bool focus_again = std::exchange(state.just_shown, false);
  if (!state.spec || !state.result) return Navigation::close();

  ResultsAction action = ResultsAction::None;
  if (region.ui != nullptr) action = results::draw_screen(*region.ui, state, app, input_time, focus_again);

  switch (action) {
    case ResultsAction::None: return Navigation::none();
    case ResultsAction::Back: return Navigation::close();
    case ResultsAction::Again: return start_again(state, app);
    case ResultsAction::ToList:
      return Navigation::back_to(state.is_exercise() ? ScreenId::Exercises : ScreenId::Library);
    case ResultsAction::ToMenu: return Navigation::reset(ScreenId::MainMenu);
    // The new Saving state is polled from the next frame on, because this frame's poll has already
    // run.
    case ResultsAction::RetrySave: save(state, app); return Navigation::none();
  }
  return Navigation::none();
}

}  // namespace tarlumen::app::screens::results
