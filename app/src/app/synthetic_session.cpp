// The tool modes' synthetic session, loaded into the transport and left for the next game screen.
#include "app/synthetic_session.hpp"

#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "game/synthetic_exercise.hpp"
#include "tarlumen/core/log.hpp"

namespace tarlumen::app {
namespace {

// The session is the soak run's; the screenshot mode borrows it, log target and all.
constexpr const char* kLogTarget = "tarlumen_app::soak";

using Clock = std::chrono::steady_clock;

}  // namespace

std::expected<Clock::duration, std::string> load_synthetic_session(App& app) {
  std::optional<core::ExerciseSong> exercise =
      game::synthetic_exercise(app.active_profile ? app.active_profile->range : std::nullopt);
  if (!exercise) return std::unexpected(std::string("cannot start the exercise"));
  const double end_s = exercise->end_s;
  const double limit_s = std::max(0.0, 2.0 * end_s + 30.0);
  if (!app.audio) return std::unexpected(std::string("audio output is not available"));

  game::SessionSpec spec{game::SessionTarget::exercise(std::move(*exercise)), app.calibration.latency_ms,
                         app.settings.ignore_octave.value_or(true), core::Difficulty::Medium};
  game::GameSession session = game::GameSession::create(std::move(spec), app.unix_time());
  game::SessionAudio* audio = app.audio->session_audio();
  if (audio == nullptr || !session.load_source(*audio)) return std::unexpected(std::string("audio source failed"));
  log::debug(kLogTarget, "soak session loading", {{"duration_s", end_s}});
  app.handover.prepared = std::move(session);
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit_s));
}

}  // namespace tarlumen::app
