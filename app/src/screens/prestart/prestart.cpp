// The pre-start screen's state and flow: the two requests, the difficulty and octave rule, the
// start and the navigation. What a frame draws is in prestart_draw.cpp.
#include "screens/prestart/prestart.hpp"

#include <cmath>
#include <cstdio>

#include "app/app.hpp"
#include "game/session.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"
#include "screens/prestart/prestart_draw.hpp"

namespace tarlumen::app::screens::prestart {

// Carries the pre-start screen from its database request to a prepared game session. Entry
// requests the song's data, polling starts the parse once that data holds the path, and the drawn
// frame returns one request that apply turns into a navigation. A start places the finished
// session in the app's handover before the game screen is opened. Difficulty and the octave rule
// are settled here, from the user's choice, the settings and defaults.
core::Difficulty default_difficulty(std::string_view setting) {
  if (setting == "easy") return core::Difficulty::Easy;
  if (setting == "hard") return core::Difficulty::Hard;
  // Unknown or empty settings end up here too, not just the name of the middle level.
  return core::Difficulty::Medium;
}

bool octave_rule(std::optional<bool> choice, std::optional<bool> setting, core::Difficulty difficulty) {
  // The screen's own choice wins over the setting, and the setting over the difficulty. With no
  // choice and a setting of false, Easy gives false; with neither, Easy and Medium give true and
  // Hard gives false.
  if (choice) return *choice;
  if (setting) return *setting;
  return difficulty != core::Difficulty::Hard;
}

std::string_view difficulty_log_name(core::Difficulty difficulty) {
  switch (difficulty) {
    case core::Difficulty::Easy:
      return "Easy";
    case core::Difficulty::Hard:
      return "Hard";
    case core::Difficulty::Medium:
      break;
  }
  return "Medium";
}

void PrestartScreen::on_enter(App& app) {
  focus_start = true;
  // Every entry asks again: a record set in the meantime shows at once.
  data.start(app.db.request(workers::prestart_job(app.active_profile_id(), song_id)));
}

void PrestartScreen::poll_requests(App& app) {
  data.poll();
  song.poll();
  if (const workers::PrestartData* loaded = data.value(); loaded != nullptr && song.is_idle()) {
    // One parse per screen: a parsed or failed song is kept across later entries.
    std::filesystem::path path(loaded->song.path);
    const std::int64_t id = song_id;
    // The task captures copies of the path and id rather than the screen, so it does not depend on
    // the screen outliving it.
    song.start(app.pool.spawn([path = std::move(path), id] { return prestart::load_song_job(path, id); }));
  }
}

Navigation PrestartScreen::ui(ScreenRegion& region, App& app) {
  // Polling comes before the check for a Ui, so loading moves on even in a frame that draws
  // nothing.
  poll_requests(app);
  if (region.ui == nullptr) return Navigation::none();
  return apply(draw_prestart(*region.ui, app, *this), app);
}

Navigation PrestartScreen::apply(PrestartRequest request, App& app) {
  switch (request) {
    case PrestartRequest::None:
      break;
    case PrestartRequest::AudioSettings:
      return Navigation::open(ScreenId::Settings, SettingsSection::Audio);
    case PrestartRequest::Back:
      return Navigation::close();
    case PrestartRequest::RangeTest:
      return Navigation::open(ScreenId::RangeTest);
    case PrestartRequest::Start:
      // A failed start falls through to no navigation, leaving the user on this screen.
      if (start(app)) return Navigation::open(ScreenId::Game);
      break;
  }
  return Navigation::none();
}

bool PrestartScreen::ignore_octave(const App& app) const {
  return octave_rule(octave_choice, app.settings.ignore_octave, difficulty);
}

bool PrestartScreen::can_start(const App& app) const { return song.is_loaded() && app.audio != nullptr; }

bool PrestartScreen::shows_best(const App& app) const { return app.active_profile.has_value() && data.is_loaded(); }

bool PrestartScreen::start(App& app) {
  const core::Song* parsed = song.value();
  if (parsed == nullptr) return false;
  const bool rule = ignore_octave(app);
  // The session gets its own copy of the parsed song, so the screen keeps its copy for another
  // start.
  app::game::SessionSpec spec{app::game::SessionTarget::song(std::make_shared<const core::Song>(*parsed), song_id),
                         app.calibration.latency_ms, rule, difficulty};
  if (app.audio == nullptr) return false;

  app::game::GameSession session = app::game::GameSession::create(std::move(spec), app.unix_time());
  app::game::SessionAudio* audio = app.audio->session_audio();
  // Missing session audio becomes an ordinary start failure and shares the toast below. Loading
  // comes before the handover is touched, so a failure leaves an earlier prepared session in
  // place.
  const auto loaded = audio != nullptr ? session.load_source(*audio)
                                       : std::expected<void, app::game::StartFailure>(std::unexpected(app::game::StartFailure::AudioNotRunning));
  if (!loaded) {
    app.host().toast(ToastLevel::Error, tr(app.settings.lang, app::start_error_text(loaded.error())));
    return false;
  }
  log::info(kPrestartLogTarget, "song started",
            {{"song", song_id}, {"difficulty", difficulty_log_name(difficulty)}, {"ignore_octave", rule}});
  app.handover.prepared.reset();  // the old attempt goes before the new one takes its place
  app.handover.prepared.emplace(std::move(session));
  return true;
}

std::unique_ptr<Screen> make_prestart_screen(std::int64_t song_id, const App& app) {
  return std::make_unique<PrestartScreen>(song_id, default_difficulty(app.settings.default_difficulty));
}

}  // namespace tarlumen::app::screens::prestart
