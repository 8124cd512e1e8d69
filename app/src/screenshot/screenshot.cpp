/*
 * Drives one screenshot run from opening a screen to closing the window, one step per tick. The
 * phase_ variant holds the state: Opening picks a navigation or a prepared screen, Settling waits
 * for a minimum time and for background loads, Capturing collects the picture and has it written
 * on the pool, and Done ignores further ticks. Each phase owns the data it needs, so replacing
 * phase_ destroys the old phase's data, and a reference to it must not be used afterwards. The
 * exit code starts at 1 and becomes 0 once a written file has been reported back.
 */
#include "screenshot/screenshot.hpp"

#include <utility>

#include "app/app.hpp"
#include "library/task_failure.hpp"
#include "screens/library/search.hpp"
#include "screens/results/results.hpp"
#include "screenshot/synthetic_results.hpp"
#include "tarlumen/core/log.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app::screenshot {
namespace {

constexpr const char* kNoProfile = "there is no active profile: start the app once and create one";
constexpr const char* kNotInTime = "the screen could not be opened in time";
constexpr const char* kNoPicture = "the window did not return a picture";

std::string name_of(ScreenId id) { return std::string(screen_name(id)); }

// Library to settings open on top of the home screen of an active profile.
bool needs_profile(ScreenId id) {
  // This compares enumerator values, so it depends on the declaration order of ScreenId. A screen
  // added between Library and Settings falls into the range without any change here.
  const auto n = static_cast<std::uint8_t>(id);
  return n >= static_cast<std::uint8_t>(ScreenId::Library) && n <= static_cast<std::uint8_t>(ScreenId::Settings);
}

// Four things must hold on the same tick: the song list is not waiting, no reload is pending, no
// scan is running and all barrier rounds are over. A failed song list does not hold the picture
// back.
bool loads_done(const App& app, const Settling& settling) {
  const bool songs_pending = app.library.songs.is_waiting() || app.library.reload.has_value();
  return !songs_pending && !app.library.scan_task.has_value() && settling.barrier_rounds_left == 0;
}

}  // namespace

ScreenshotRun::ScreenshotRun(ScreenId target, std::filesystem::path path, ExitCodeCell exit_code,
                             Clock::time_point requested, GameSessionLoader load_game)
    : target_(target),
      path_(std::move(path)),
      exit_code_(std::move(exit_code)),
      load_game_(std::move(load_game)),
      phase_(Opening{requested, false}) {
  // Failure is the starting value, so a run that ends by any route other than a saved picture
  // still exits with 1.
  exit_code_.set(1);
  log::info(kScreenshotLogTarget, "screenshot requested", {{"screen", name_of(target_)}});
  log::debug(kScreenshotLogTarget, "screenshot target", {{"path", path_.string()}});
}

ScreenshotStep ScreenshotRun::tick(Navigation nav, App& app, Clock::time_point now) {
  if (done()) return nav;
  // Frames keep coming while the run lasts, whatever the screen asks for.
  app.host().request_repaint();
  // While the screen is being opened, the driver's step replaces the screen's own request; in the
  // later phases nav is returned unchanged.
  if (auto* opening = std::get_if<Opening>(&phase_)) return tick_opening(*opening, app, now);
  if (auto* settling = std::get_if<Settling>(&phase_)) {
    tick_settling(*settling, app, now);
  } else if (auto* capturing = std::get_if<Capturing>(&phase_)) {
    tick_capturing(*capturing, app, now);
  }
  return nav;
}

// The phase becomes Done before the window is asked to close, so window_closing finds the run
// finished and does not report a second failure. The assignment also destroys the current phase,
// so callers return at once without touching their Opening or Capturing reference.
void ScreenshotRun::fail(App& app, std::string_view reason) {
  phase_ = Done{};
  exit_code_.set(1);
  log::error(kScreenshotLogTarget, "screenshot failed", {{"screen", name_of(target_)}, {"reason", reason}});
  app.host().close_window();
}

// Starts the wait at the frame that asks for the navigation. It replaces the Opening phase, so
// callers copy what they need from it first.
void ScreenshotRun::settle(Clock::time_point now, Clock::duration settle) {
  phase_ = Settling{now, settle, 0, kBarrierRounds, std::nullopt};
}

// Leaves the phase at Opening, so the next tick tries the same screen again. The 30 seconds count
// from the time the run was requested, not from the first wait.
ScreenshotStep ScreenshotRun::wait_or_time_out(const Opening& opening, App& app, Clock::time_point now) {
  if (now - opening.started > kOpenTimeout) fail(app, kNotInTime);
  return Navigation::none();
}

ScreenshotStep ScreenshotRun::tick_opening(Opening& opening, App& app, Clock::time_point now) {
  // These screens take two ticks: the first resets to the main menu, the second opens the target
  // on top of it. Without the profile_checked flag each tick would reset to the menu again.
  if (needs_profile(target_) && !opening.profile_checked) {
    if (!app.active_profile) {
      fail(app, kNoProfile);
      return Navigation::none();
    }
    opening.profile_checked = true;
    return Navigation::reset(ScreenId::MainMenu);
  }
  switch (target_) {
    case ScreenId::Wizard:
    case ScreenId::MainMenu:
    case ScreenId::Profiles:
      settle(now, kSettle);
      return Navigation::reset(target_);
    case ScreenId::Library:
    case ScreenId::Exercises:
    case ScreenId::Tuner:
    case ScreenId::RangeTest:
    case ScreenId::Progress:
    case ScreenId::Settings:
      settle(now, kSettle);
      return Navigation::open(target_);
    case ScreenId::PreStart:
      return open_pre_start(opening, app, now);
    case ScreenId::Game:
      return open_game(opening, app, now);
    case ScreenId::Results:
      return open_results(app, now);
  }
  return Navigation::none();
}

ScreenshotStep ScreenshotRun::open_pre_start(const Opening& opening, App& app, Clock::time_point now) {
  const auto& songs = app.library.songs;
  if (songs.is_failed()) {
    fail(app, "the song list did not load");
    return Navigation::none();
  }
  if (!songs.is_loaded()) return wait_or_time_out(opening, app, now);
  const std::vector<storage::SongRow>& rows = *songs.value();
  const std::vector<std::size_t> order = screens::library::search_songs(rows, "", screens::library::LibrarySort::Artist);
  if (order.empty()) {
    // A running scan may still bring the first songs.
    if (app.library.scan_task) return wait_or_time_out(opening, app, now);
    fail(app, "the library has no songs");
    return Navigation::none();
  }
  // The search result holds indexes into rows, so its first entry must be looked up there to get
  // the song's id.
  const std::int64_t song_id = rows[order.front()].id;
  settle(now, kSettle);
  return Navigation::open(ScreenId::PreStart, song_id);
}

ScreenshotStep ScreenshotRun::open_game(const Opening& opening, App& app, Clock::time_point now) {
  // Missing audio without an error may still be starting, so it is retried until the timeout; a
  // reported error ends the run immediately.
  if (!app.audio) {
    if (app.audio_status.error) {
      fail(app, "audio output is not available");
      return Navigation::none();
    }
    return wait_or_time_out(opening, app, now);
  }
  app.audio->silence_outputs();
  // Calling an empty std::function would throw, so a missing loader is turned into an ordinary
  // error. The duration in a successful result is not used here.
  const auto loaded = load_game_ ? load_game_(app) : std::expected<Clock::duration, std::string>(
                                                         std::unexpected(std::string("cannot start the exercise")));
  if (!loaded) {
    fail(app, loaded.error());
    return Navigation::none();
  }
  settle(now, kGameSettle);
  return Navigation::open(ScreenId::Game);
}

ScreenshotStep ScreenshotRun::open_results(App& app, Clock::time_point now) {
  // The inputs come from the current profile, calibration and settings. Without an active profile
  // the range stays empty and the exercise builder receives no range.
  SyntheticInputs inputs;
  if (app.active_profile) inputs.range = app.active_profile->range;
  inputs.latency_ms = app.calibration.latency_ms;
  inputs.ignore_octave = app.settings.ignore_octave;
  inputs.started_at = app.unix_time();
  auto session = synthetic_finished_session(inputs);
  if (!session) {
    fail(app, session.error());
    return Navigation::none();
  }
  // Built straight from the session: no save job, no "results opened" record.
  auto screen = std::make_unique<screens::results::ResultsScreen>(screens::results::ResultsState::from_session(std::move(*session)));
  settle(now, kSettle);
  return PreparedScreen{ScreenId::Results, std::move(screen)};
}

void ScreenshotRun::tick_settling(Settling& settling, App& app, Clock::time_point now) {
  // Three database round trips: each barrier's reply means every job queued before it is done.
  if (settling.barrier_rounds_left > 0) {
    // One round counts three ticks, sends a barrier on the third and polls from the fourth, so
    // three rounds take at least twelve ticks. The frames in between let the screen react to a
    // reply and queue a follow-up job, which the next barrier then waits behind.
    if (!settling.barrier) {
      settling.frames += 1;
      if (settling.frames >= kFramesBeforeBarrier) settling.barrier = app.db.request(workers::barrier_job());
    } else if (settling.barrier->poll()) {
      settling.barrier.reset();
      settling.barrier_rounds_left -= 1;
      settling.frames = 0;
    }
  }
  const auto waited = now - settling.since;
  if (waited < settling.settle) return;
  // The minimum settle time has passed here. Unfinished loads hold the picture back for up to 60
  // seconds from the start of settling; after that it is taken anyway with a warning, not a
  // failure.
  const bool done_loading = loads_done(app, settling);
  if (!done_loading && waited <= kLoadsTimeout) return;
  if (!done_loading) log::warn(kScreenshotLogTarget, "background loads did not finish, taking the picture");

  // The callback and the Capturing phase share ownership of the slot. If the run fails first, a
  // late picture still lands in a live object, and the callback holds no pointer to this run.
  auto slot = std::make_shared<PictureSlot>();
  app.host().request_picture([slot, repaint = app.host().repaint()](ui::RgbaImage picture) {
    picture_callback(slot, repaint, std::move(picture));
  });
  log::debug(kScreenshotLogTarget, "screenshot asked from the window", {{"screen", name_of(target_)}});
  phase_ = Capturing{now, std::move(slot), std::nullopt, false};
}

void ScreenshotRun::tick_capturing(Capturing& capturing, App& app, Clock::time_point now) {
  // The slot is emptied once, and the write task then marks that the picture has arrived. The job
  // gets its own copy of the path and takes over the pixels.
  if (!capturing.write_task) {
    if (auto picture = capturing.picture->take()) capturing.write_task = app.pool.spawn(write_job(path_, std::move(*picture)));
  }
  if (capturing.write_task && !capturing.replied) {
    if (auto reply = capturing.write_task->poll()) {
      // There are three layers to unwrap: the reply has arrived, the task delivered a result, and
      // that result is a size rather than an error.
      if (*reply && **reply) {
        const PictureSize size = ***reply;
        // Done is set before close_window for the same reason as in fail: the closing window must
        // not turn a saved picture into exit code 1.
        phase_ = Done{};
        exit_code_.set(0);
        // A value given for this run wins over the saved setting, so the log names the look that
        // was asked for.
        const Theme theme = app.run.config.theme.value_or(app.settings.theme);
        const float scale = app.run.config.ui_scale.value_or(app.settings.ui_scale);
        log::info(kScreenshotLogTarget, "screenshot saved",
                  {{"screen", name_of(target_)}, {"theme", code(theme)}, {"ui_scale", scale},
                   {"width_px", size.width}, {"height_px", size.height}});
        app.host().close_window();
        return;
      }
      capturing.replied = true;
      fail(app, kPictureNotWritten);
      return;
    }
  }
  // One deadline for the picture and the file together.
  if (now - capturing.asked_at > kPictureDeadline) fail(app, kNoPicture);
}

// The returned job owns its path and picture, so it can run on a pool thread after the phase that
// started it is gone.
std::function<std::expected<PictureSize, std::string>()> write_job(std::filesystem::path path, ui::RgbaImage picture) {
  return [path = std::move(path), picture = std::move(picture)]() {
    auto written = write_png(path, picture);
    if (!written) library::log_task_failure(written.error());
    return written;
  };
}

}  // namespace tarlumen::app::screenshot
