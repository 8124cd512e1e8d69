// The frame passes of the application object: first and second frame, the frame-time ring,
// the closing frame, keys, Escape and the sidebar, the saved calibration, microphone status
// and the audio notices, and shutdown.
#include <cmath>
#include <future>
#include <limits>

#include <gtest/gtest.h>

// Inputs and options are written with designated initializers naming only what a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "app_fixture.hpp"
#include "tarlumen/app_testing/fake_audio_port.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"
#include "workers/channel.hpp"

namespace tarlumen::app {
namespace {

using namespace std::chrono_literals;
using testing::AppHarness;
using tarlumen::testing::wait_until;
using Strings = std::vector<std::string>;

// An App as create_app leaves it: audio wanted, restart requested.
struct Running : AppHarness {
  // Shared with the starter handed to the App, so a test can script errors, notices and analysis
  // state here and read back the starts and gate values after the App has taken over its deps.
  std::shared_ptr<testing::FakeAudioState> audio = std::make_shared<testing::FakeAudioState>();
  // `settings_json` matters only together with `with_profile`. The profile, its settings and the
  // active id are written inside the prepare step, which `start` runs before `App::create`, so the
  // App already finds them in the database when it is built.
  explicit Running(bool with_profile = false, const char* settings_json = "{}") {
    start([&](AppDeps& deps, storage::Storage& storage) {
      deps.start_audio = testing::fake_audio_starter(audio);
      if (with_profile) {
        auto profile = storage.create_profile("Anna", 100);
        // A failed ASSERT leaves only this lambda. `start` then still creates the App, and the
        // test goes on with an incomplete profile and a recorded failure.
        ASSERT_TRUE(profile.has_value());
        ASSERT_TRUE(storage.set_profile_settings(profile->id, settings_json).has_value());
        ASSERT_TRUE(storage.set_app_state("active_profile_id", std::to_string(profile->id)).has_value());
      }
    });
    // Set after the App exists because `start` does not set them. The audio tests below rely on
    // this pair: the drawn frames act on the restart request, and with `wanted` false no device is
    // opened.
    app->audio_status.wanted = true;
    app->audio_status.restart_requested = true;
  }
  // Moves the fake clock before drawing, so consecutive calls are exactly 16 ms apart. Tests that
  // need a different gap, or none, call `app->ui` directly.
  void frame(AppInput input = {}) {
    advance(16ms);
    app->ui(input);
  }
};

// The first drawn frame only reports Starting and asks for a repaint. That repaint brings the
// second frame, which opens the devices, so a slow audio start cannot delay the first picture. The
// third frame shows that the restart request was used up.
TEST(FirstFrames, AudioStartsOnTheSecondDrawnFrame) {
  Running r;
  tarlumen::testing::LogCapture capture;
  r.app->logic(AppInput{.minimized = true});  // hidden before the first drawn frame: nothing
  EXPECT_EQ(r.audio->starts, 0);
  r.frame();
  // `started_at` lies 250 ms before the harness clock and `frame` adds 16 ms, which gives 266. The
  // hidden `logic` call moved no time and did not count as the first frame.
  EXPECT_EQ(capture.once("first frame").field("startup_ms"), "266");
  EXPECT_EQ(r.audio->starts, 0);
  EXPECT_EQ(r.app->audio_status.mic, MicStatus::Starting);
  EXPECT_GE(r.host->repaints, 1);
  r.frame();
  EXPECT_EQ(r.audio->starts, 1);
  EXPECT_EQ(r.app->audio_status.mic, MicStatus::Ready);
  r.frame();
  EXPECT_EQ(r.audio->starts, 1);
}

// The close is asked for on the second frame, once the first has been presented. That is also the
// frame on which audio would otherwise start, hence the check for zero starts.
TEST(FirstFrames, ExitAfterFirstFrameNeverStartsAudio) {
  Running r;
  r.app->run.config.exit_after_first_frame = true;
  tarlumen::testing::LogCapture capture;
  r.frame();
  r.frame();
  // 250 ms before the harness clock plus two frames of 16 ms.
  EXPECT_EQ(capture.once("first frame presented, closing the window").field("presented_ms"), "282");
  EXPECT_EQ(r.host->closes, 1);
  // A close request, a hidden pass and one more drawn frame follow, to show that none of them
  // repeats the close command or starts audio late.
  r.frame(AppInput{.close_requested = true});
  r.app->logic(AppInput{.minimized = true});
  r.frame();
  EXPECT_EQ(r.host->closes, 1);
  EXPECT_EQ(r.audio->starts, 0);
  EXPECT_EQ(capture.once("window is closing").field("screen"), "profiles");
}

// Only a gap between two successive drawn frames is a frame time. Without the hidden-period rule
// the 5 s pause would enter the ring and distort the mean that the microphone-to-screen estimate
// uses.
TEST(FrameRing, HiddenGapsAndZeroDurationsAreNotCounted) {
  Running r;
  r.frame();
  r.frame();  // 16 ms
  r.app->logic(AppInput{.minimized = true});
  r.advance(5s);
  r.app->ui({});  // first frame after the hidden period: no value
  // The clock has not moved since the previous call, so the measured duration is 0 ms and is left
  // out.
  r.app->ui({});  // zero duration: no value
  ASSERT_EQ(r.app->stats.frame_ms.size(), 1u);
  EXPECT_FLOAT_EQ(r.app->stats.frame_ms.at(0), 16.0F);
}

// 700 values go into 600 places, so 1 to 100 fall out and 101 to 700 remain, oldest at index 0.
TEST(FrameRing, KeepsTheLast600AndTheirSum) {
  FrameRing ring;
  for (int i = 1; i <= 700; ++i) ring.push(static_cast<float>(i));
  // Neither zero nor NaN may take a place. If one did, the oldest value would be 102 instead of
  // 101, and a NaN would also spoil the running sum for good.
  ring.push(0.0F);
  ring.push(std::numeric_limits<float>::quiet_NaN());
  ASSERT_EQ(ring.size(), 600u);
  EXPECT_FLOAT_EQ(ring.at(0), 101.0F);
  EXPECT_FLOAT_EQ(ring.at(599), 700.0F);
  // Adds the stored values afresh, to show that the kept sum also subtracts what was pushed out.
  // Here both come to 600 * 400.5 = 240300.
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) sum += ring.at(i);
  EXPECT_DOUBLE_EQ(ring.sum(), sum);
}

// While the window closes, screens are still drawn and their logic still runs, but what they
// return is dropped. Otherwise a screen could be created and entered after the exit calls had
// already been made.
TEST(ClosingFrame, ScreenNavigationIsIgnoredAndOnExitRunsOnce) {
  Running r;
  r.frame();
  r.script->events.clear();
  // The script hands this out once, so the first closing frame consumes it. The later
  // `logic_returns` entry checks the same rule on the hidden path.
  r.script->ui_returns[ScreenId::Profiles] = Navigation::open(ScreenId::Library);
  const int created = r.script->created;
  tarlumen::testing::LogCapture capture;
  r.frame(AppInput{.close_requested = true});
  r.frame(AppInput{.close_requested = true});
  r.script->logic_returns[ScreenId::Profiles] = Navigation::open(ScreenId::Settings);
  r.app->logic(AppInput{.close_requested = true, .minimized = true});
  EXPECT_EQ(capture.count("window is closing"), 1u);
  EXPECT_EQ(r.script->created, created);
  // The exit comes before the drawing of the first closing frame, and the second closing frame and
  // the `logic` pass do not repeat it. No "drop" appears because the screen object stays in place.
  EXPECT_EQ(r.script->events, (Strings{"exit profiles", "ui profiles", "ui profiles", "logic profiles"}));
  EXPECT_EQ(r.app->current.id, ScreenId::Profiles);
}

TEST(Keys, F11TogglesFullScreenInTheSameFrameAndSaves) {
  Running r(true, R"({"wizard_done": true})");
  r.frame();
  EXPECT_TRUE(r.host->fullscreen.empty());  // windowed start sends no command
  tarlumen::testing::LogCapture capture;
  r.frame(AppInput{.f11_presses = 1});
  EXPECT_TRUE(r.app->settings.fullscreen);
  EXPECT_EQ(r.host->fullscreen, (std::vector<bool>{true}));
  EXPECT_EQ(capture.once("fullscreen applied").field("fullscreen"), "true");
  // One save is under way and its reply has not been taken yet, while the profile copy in memory
  // already holds the new value. Reading the setting does not have to wait for the database.
  EXPECT_EQ(r.app->pending_replies.size(), 1u);
  EXPECT_NE(r.app->active_profile->settings_json.find("\"fullscreen\":true"), std::string::npos)
      << r.app->active_profile->settings_json;
}

// Two presses within one frame count as one toggle. Applied separately they would cancel out and
// leave the overlay visible.
TEST(Keys, F3TogglesTheOverlayOncePerFrame) {
  Running r;
  r.app->set_run_options(platform::RunOptions{.perf = true}, ExitCodeCell{});
  EXPECT_TRUE(r.app->window.perf_visible);
  tarlumen::testing::LogCapture capture;
  r.frame(AppInput{.f3_presses = 2});
  EXPECT_FALSE(r.app->window.perf_visible);
  EXPECT_EQ(capture.once("perf overlay toggled").field("visible"), "false");
}

// The run configuration takes precedence over the profile settings, and the host is called only
// when the resulting value changes.
TEST(Look, FirstFrameAppliesThemeAndScaleAndOverridesWin) {
  Running r;
  r.app->run.config.theme = Theme::Light;
  r.app->run.config.ui_scale = 1.5F;
  tarlumen::testing::LogCapture capture;
  r.frame();
  EXPECT_EQ(r.host->themes, (std::vector<Theme>{Theme::Light}));
  EXPECT_EQ(r.host->scales, (std::vector<float>{1.5F}));
  EXPECT_EQ(capture.count("theme applied"), 1u);
  EXPECT_EQ(capture.count("ui scale applied"), 1u);
  r.app->settings.theme = Theme::HighContrast;  // the override still wins
  r.frame();
  // The setting changed but the effective theme is still Light, so no second call reaches the
  // host.
  EXPECT_EQ(r.host->themes.size(), 1u);
  // With the override gone, the effective theme becomes the HighContrast stored in the settings,
  // and the next frame applies it.
  r.app->run.config.theme.reset();
  r.frame();
  EXPECT_EQ(r.host->themes.back(), Theme::HighContrast);
}

// Order of precedence within one frame: the screen's own navigation, then the sidebar, then
// Escape. Escape itself counts only if no popup is open and the screen does not consume it.
TEST(EscapeAndSidebar, WhoseRequestWins) {
  struct Case {
    const char* why;
    bool escape;
    bool popup;
    std::optional<SidebarEntry> sidebar;
    std::optional<Navigation> screen_nav;
    bool consumes;
    Strings after;
  };
  // `after` lists the stack bottom first with the current screen last. Each case starts from
  // main_menu, library. In the last row the screen opens song 9 on top of library, and the
  // sidebar's request for progress is lost.
  const Case cases[] = {
      {"Escape closes the screen", true, false, std::nullopt, std::nullopt, false, {"main_menu"}},
      {"Escape with a popup open does nothing", true, true, std::nullopt, std::nullopt, false, {"main_menu", "library"}},
      {"a consumed Escape does nothing", true, false, std::nullopt, std::nullopt, true, {"main_menu", "library"}},
      {"the sidebar beats Escape", true, false, SidebarEntry::Progress, std::nullopt, false, {"main_menu", "progress"}},
      {"the screen beats the sidebar", false, false, SidebarEntry::Progress, Navigation::open(ScreenId::PreStart, 9),
       false, {"main_menu", "library", "pre_start#9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Running r;
    // Gets the work of the first frame out of the way before the stack is replaced, so that the
    // next frame shows only the effect of the case.
    r.frame();
    r.set_stack({{ScreenId::MainMenu, 0}, {ScreenId::Library, 0}});
    r.host->sidebar_result = c.sidebar;
    if (c.screen_nav) r.script->ui_returns[ScreenId::Library] = *c.screen_nav;
    r.script->consumes_escape[ScreenId::Library] = c.consumes;
    r.frame(AppInput{.escape = c.escape, .popup_open = c.popup});
    EXPECT_EQ(r.stack_labels(), c.after);
  }
}

// Quit is a window command and not a navigation, so it does not compete with what the screen
// returns: both take effect in the same frame.
TEST(EscapeAndSidebar, QuitClosesTheWindowAndTheScreenStillNavigates) {
  Running r;
  r.frame();
  r.set_stack({{ScreenId::MainMenu, 0}});
  r.host->sidebar_result = SidebarEntry::Quit;
  r.script->ui_returns[ScreenId::MainMenu] = Navigation::open(ScreenId::Library);
  tarlumen::testing::LogCapture capture;
  r.frame();
  EXPECT_EQ(r.host->closes, 1);
  EXPECT_EQ(capture.once("exit requested from the sidebar").field("from"), "main_menu");
  EXPECT_EQ(r.stack_labels(), (Strings{"main_menu", "library"}));
  // The margin belongs to the main menu, which was drawn in this frame. Library becomes current
  // only after its request is returned from that drawing.
  EXPECT_EQ(r.host->margins.back(), 24.0F);
}

// `set_stack` does not reset the sidebar counter, so the counts add up over the test: 0 for
// profiles, still 0 for game, then 1 for tuner.
TEST(EscapeAndSidebar, SidebarOnlyOnSectionScreens) {
  Running r;
  r.frame();  // profiles: no sidebar
  EXPECT_EQ(r.host->sidebar_calls, 0);
  r.set_stack({{ScreenId::MainMenu, 0}, {ScreenId::Game, 0}});
  r.frame();
  EXPECT_EQ(r.host->sidebar_calls, 0);
  // A screen without the sidebar such as game gets the narrow margin of 8, against 24 on the main
  // menu.
  EXPECT_EQ(r.host->margins.back(), 8.0F);
  r.set_stack({{ScreenId::MainMenu, 0}, {ScreenId::Tuner, 0}});
  r.frame();
  EXPECT_EQ(r.host->sidebar_calls, 1);
}

TEST(EscapeAndSidebar, VisibilityAndCurrentItemPerScreen) {
  struct Case {
    ScreenId id;
    std::optional<SidebarEntry> item;  // none: no sidebar on this screen
  };
  // A new ScreenId needs a row here, as nothing in the loop notices one that is absent. An empty
  // item means that the sidebar is not called at all, not that it is called without a selection.
  const Case cases[] = {{ScreenId::MainMenu, SidebarEntry::Home},   {ScreenId::Library, SidebarEntry::Songs},
                        {ScreenId::Exercises, SidebarEntry::Exercises}, {ScreenId::Tuner, SidebarEntry::Tuner},
                        {ScreenId::Progress, SidebarEntry::Progress}, {ScreenId::Settings, SidebarEntry::Settings},
                        {ScreenId::Wizard, {}},  {ScreenId::PreStart, {}},   {ScreenId::Game, {}},
                        {ScreenId::Results, {}}, {ScreenId::RangeTest, {}},  {ScreenId::Profiles, {}}};
  Running r;
  r.frame();
  for (const auto& c : cases) {
    SCOPED_TRACE(screen_name(c.id));
    r.set_stack({{c.id, 0}});
    // `set_stack` clears the script's events and the repaint count but not this list, so items
    // from the previous row would otherwise remain.
    r.host->sidebar_items.clear();
    r.frame();
    EXPECT_EQ(r.host->sidebar_items, c.item ? std::vector<SidebarEntry>{*c.item} : std::vector<SidebarEntry>{});
  }
}

// Choosing a section keeps the main menu at the bottom and replaces what lies above it. Choosing
// the section that is already open only reactivates the existing screen.
TEST(EscapeAndSidebar, EachItemBecomesASectionRequest) {
  struct Case {
    SidebarEntry item;
    const char* to;
    Strings after;
    Strings events;
  };
  // The order of events is part of the contract: the old screen finishes its drawing, exits and is
  // destroyed before the next one is entered. The new screen has no "ui" event because it is first
  // drawn in the following frame.
  const Case cases[] = {
      {SidebarEntry::Home, "main_menu", {"main_menu"}, {"ui library", "exit library", "drop library", "enter main_menu"}},
      {SidebarEntry::Songs, "library", {"main_menu", "library"}, {"ui library", "reactivate library"}},
      {SidebarEntry::Exercises, "exercises", {"main_menu", "exercises"},
       {"ui library", "exit library", "drop library", "enter exercises"}},
      {SidebarEntry::Tuner, "tuner", {"main_menu", "tuner"}, {"ui library", "exit library", "drop library", "enter tuner"}},
      {SidebarEntry::Progress, "progress", {"main_menu", "progress"}, {"ui library", "exit library", "drop library", "enter progress"}},
      {SidebarEntry::Settings, "settings", {"main_menu", "settings"}, {"ui library", "exit library", "drop library", "enter settings"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    Running r;
    r.frame();
    r.set_stack({{ScreenId::MainMenu, 0}, {ScreenId::Library, 0}});
    r.host->sidebar_result = c.item;
    tarlumen::testing::LogCapture capture;
    r.frame();
    const auto& chosen = capture.once("sidebar item chosen");
    EXPECT_EQ(chosen.target, kAppLogTarget);
    EXPECT_EQ(chosen.field("from"), "library");
    EXPECT_EQ(chosen.field("to"), c.to);
    EXPECT_EQ(r.stack_labels(), c.after);
    EXPECT_EQ(r.script->events, c.events);
    EXPECT_EQ(r.host->closes, 0);
  }
}

// A calibration reply the test answers itself.
std::pair<workers::ReplySender<workers::Reply<workers::Calibration>>, workers::DbReply<workers::Calibration>> calibration_slot() {
  // The test keeps the sending end, so it decides in which frame the answer arrives. The receiving
  // end is wrapped in the type that the App stores.
  auto [sender, receiver] = workers::make_reply<workers::Reply<workers::Calibration>>();
  return {std::move(sender), workers::DbReply<workers::Calibration>(std::move(receiver))};
}

// Latency is rounded to steps of 5 ms and limited to 300. A gate value goes to the audio service
// only if one was stored. `calibrated` says whether a latency was stored at all, which a value of
// 0 alone cannot tell.
TEST(SavedCalibration, AppliedRoundedOrIgnored) {
  struct Case {
    const char* why;
    workers::Reply<workers::Calibration> reply;
    double latency;
    bool calibrated;
    std::vector<float> gates;
  };
  // 12.4 / 5 = 2.48 rounds to 2 and gives 10. -12.5 / 5 = -2.5 is a tie, goes to -3 and gives -15.
  // The last two rows leave the defaults untouched.
  const Case cases[] = {
      {"latency rounded, gate sent", workers::Calibration{-42.0F, 12.4}, 10.0, true, {-42.0F}},
      {"a tie goes away from zero", workers::Calibration{std::nullopt, -12.5}, -15.0, true, {}},
      {"clamped to 300", workers::Calibration{std::nullopt, 512.0}, 300.0, true, {}},
      {"NaN gives 0 but counts as calibrated", workers::Calibration{std::nullopt, std::nan("")}, 0.0, true, {}},
      {"nothing stored", workers::Calibration{}, 0.0, false, {}},
      {"a failure is ignored", std::unexpected(workers::WorkerError{workers::WorkerError::Kind::Database, {}}), 0.0, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Running r;
    r.frame();
    r.frame();  // audio runs
    auto [sender, reply] = calibration_slot();
    // Puts the test's slot in place of whatever the App holds. `received` has to be false as well,
    // since it marks the answer as already handled.
    r.app->calibration.reply.emplace(std::move(reply));
    r.app->calibration.received = false;
    r.frame();
    EXPECT_FALSE(r.app->calibration.received);  // not answered yet: waits
    sender.send(workers::Reply<workers::Calibration>(c.reply));
    r.frame();
    EXPECT_TRUE(r.app->calibration.received);
    // The slot is emptied once the answer is taken, for a failed answer too, so the App does not
    // go on polling a finished reply.
    EXPECT_FALSE(r.app->calibration.reply.has_value());
    EXPECT_EQ(r.app->calibration.latency_ms, c.latency);
    EXPECT_EQ(r.app->calibration.latency_saved, c.calibrated);
    EXPECT_EQ(r.audio->gates, c.gates);
    // Holds for the database failure as well: the user is not told, and the defaults stay in use.
    EXPECT_TRUE(r.host->toasts.empty());
  }
}

// An answer asked for before a restart may belong to other devices. The App lets go of the
// receiving end, so the late -30 gate and 100 ms latency reach nobody.
TEST(SavedCalibration, ARestartDropsThePendingReply) {
  Running r;
  r.frame();
  r.frame();
  auto [old_sender, old_reply] = calibration_slot();
  r.app->calibration.reply.emplace(std::move(old_reply));
  r.app->restart_audio();
  old_sender.send(workers::Calibration{-30.0F, 100.0});
  r.frame();
  EXPECT_EQ(r.app->calibration.latency_ms, 0.0);
  EXPECT_TRUE(r.audio->gates.empty());
}

TEST(SavedCalibration, RequestedForTheProfileAndTheOpenDevices) {
  Running r(true, R"({"wizard_done": true})");
  ASSERT_TRUE(r.app->active_profile.has_value());
  r.frame();
  r.frame();  // audio runs: the request is on its way (or already answered)
  // The real database thread answers here, so both states are possible at this point. Checking
  // only one of them would make the test depend on timing.
  ASSERT_TRUE(r.app->calibration.reply.has_value() || r.app->calibration.received);
  // Waits by drawing frames, because the reply is picked up in the frame pass.
  ASSERT_TRUE(wait_until("the saved calibration", [&] { return r.app->calibration.received; }, [&] { r.frame(); }));
  EXPECT_FALSE(r.app->calibration.latency_saved);  // nothing stored yet
}

// Walks one App through the five states. The status is worked out anew in each frame, but a log
// record is written only when it changes.
TEST(MicStatus, FollowsTheAudioService) {
  Running r;
  tarlumen::testing::LogCapture capture;
  r.frame();
  EXPECT_EQ(r.app->audio_status.mic, MicStatus::Starting);
  r.frame();
  EXPECT_EQ(r.app->audio_status.mic, MicStatus::Ready);
  // The service keeps running without its analysis, which is reported as a missing device and not
  // as an error.
  r.audio->analysis_running = false;
  r.frame();
  EXPECT_EQ(r.app->audio_status.mic, MicStatus::NoDevice);
  // The scripted error takes effect at the next start only, hence the explicit restart. That start
  // happens in the very next frame, without the one-frame delay of the launch.
  r.audio->start_error = "no audio output device";
  r.app->restart_audio();
  r.frame();
  EXPECT_EQ(r.app->audio_status.mic, MicStatus::Error);
  EXPECT_EQ(r.app->audio_status.error, "no audio output device");
  EXPECT_EQ(capture.once("audio start failed").field("error"), "no audio output device");
  r.app->audio_status.wanted = false;
  r.app->restart_audio();
  r.frame();
  EXPECT_EQ(r.app->audio_status.mic, MicStatus::Off);  // not wanted wins over a recorded error
  Strings statuses;
  for (const auto& record : capture.with_message("microphone status changed")) statuses.push_back(record.field("status"));
  // Five records for five changes. A record written per frame or per restart would add repeated
  // entries.
  EXPECT_EQ(statuses, (Strings{"starting", "ready", "no_device", "error", "off"}));
  EXPECT_EQ(capture.count("audio is disabled, devices are not opened"), 1u);
}

TEST(AudioNotices, EachBecomesItsToast) {
  Running r(true, R"({"lang": "en", "wizard_done": true})");
  r.frame();
  r.frame();
  r.host->toasts.clear();
  // Five notices arrive in one poll. They must become five toasts in the same order, none merged,
  // and only the fallback to the default device is Info instead of Error.
  r.audio->notices = {AudioNoticeCode::StreamFailed, AudioNoticeCode::SourceFailed,
                      AudioNoticeCode::AnalysisUnavailable, AudioNoticeCode::AnalysisStopped,
                      AudioNoticeCode::DefaultDevicesUsed};
  r.frame();
  using T = std::pair<ToastLevel, std::string>;
  EXPECT_EQ(r.host->toasts,
            (std::vector<T>{
                {ToastLevel::Error, "The audio device is unavailable"},
                {ToastLevel::Error, "Could not play the audio file"},
                {ToastLevel::Error, "The microphone is unavailable. Check the connection and the microphone permission"},
                {ToastLevel::Error, "Voice analysis has stopped. Restart audio in the settings"},
                {ToastLevel::Info, "The saved audio device was not found, using the default device"},
            }));
  // Turning notices into toasts does not remove them from the poll result, so other code can still
  // read them during this frame.
  EXPECT_EQ(r.app->audio_status.poll.notices.size(), 5u);
  EXPECT_EQ(r.host->delayed_repaints.back(), 50ms);
}

// Without a profile the text comes out in Russian, while the profile with "lang": "en" above gives
// English. The failed start produces a single toast.
TEST(AudioNotices, FailedStartToastInTheProfileLanguage) {
  Running r;
  r.audio->start_error = "boom";
  r.frame();
  r.frame();
  ASSERT_EQ(r.host->toasts.size(), 1u);
  EXPECT_EQ(r.host->toasts[0].second, "Аудиоустройство недоступно");
}

TEST(Statistics, DriftAndMicrophoneToScreen) {
  ClockFitSums fit;
  fit.n = 49;
  EXPECT_FALSE(drift_ppm_from(fit).has_value());
  // y = slope * x over x = 0..99
  const auto fit_for = [](double slope) {
    // Collects the sums of a least-squares line. Its slope compares two clocks, so 1 means no
    // drift and the excess over 1, times a million, is the drift in ppm.
    ClockFitSums f;
    for (int i = 0; i < 100; ++i) {
      const double x = i, y = slope * i;
      ++f.n, f.sx += x, f.sy += y, f.sxx += x * x, f.sxy += x * y;
    }
    return f;
  };
  EXPECT_NEAR(*drift_ppm_from(fit_for(1.0001)), 100.0, 1e-3);
  // A slope of 1.0025 would be 2500 ppm, which is treated as implausible and reported as exactly
  // 0.
  EXPECT_EQ(*drift_ppm_from(fit_for(1.0025)), 0.0);

  FrameRing frames;
  frames.push(20.0F);
  const CaptureTiming t{48000, 48000, 0.95};  // 1 s captured, newest frame 50 ms old, mean frame 20 ms
  auto first = smooth_mic_to_screen(std::nullopt, t, frames);
  ASSERT_TRUE(first.has_value());
  // The age of the newest sample plus the mean frame time: (48000 / 48000 - 0.95) s is 50 ms, and
  // 50 + 20 = 70. With no earlier value it is taken unsmoothed.
  EXPECT_NEAR(*first, 70.0F, 1e-3);
  const CaptureTiming later{48000, 48000, 0.75};  // 270 ms
  // A tenth of the difference is added: 70 + 0.1 * (270 - 70) = 90.
  EXPECT_NEAR(*smooth_mic_to_screen(first, later, frames), 90.0F, 1e-3);
  const CaptureTiming stale{48000 * 2, 48000, 0.78};  // 1240 ms: dropped
  // (2 - 0.78) s + 20 ms = 1240 ms is too large to be believed, so the earlier value is returned
  // unchanged.
  EXPECT_EQ(smooth_mic_to_screen(first, stale, frames), first);
}

// The scan refuses to finish until it sees its cancel flag. Shutdown therefore has to set the flag
// before it waits for the worker, or the scan sits there until the deadline and reports false.
TEST(Shutdown, ARunningScanIsCancelledBeforeTheDatabaseStops) {
  auto saw_cancel = std::make_shared<std::promise<bool>>();
  auto result = saw_cancel->get_future();
  {
    AppHarness h;
    h.start([&](AppDeps& deps, storage::Storage&) {
      deps.scan = [saw_cancel](library::ScanRequest& job) -> library::ScanReply {
        saw_cancel->set_value(static_cast<bool>(wait_until("the cancel", [&] { return job.cancel->load(); })));
        return library::ScanResult{};
      };
    });
    h.app->restart_library_scan();
    h.app.reset();
  }
  // The test itself holds the promise, so if the scan had not run, `get` would block for ever. The
  // bounded wait turns that into a failure.
  ASSERT_EQ(result.wait_for(tarlumen::testing::kWaitDeadline), std::future_status::ready);
  EXPECT_TRUE(result.get());
}

TEST(LibraryScan, ARestartCancelsTheRunningScanAndAFailureIsReported) {
  auto release = std::make_shared<std::promise<void>>();
  // Shared because both scans wait on the same gate. Holding them back keeps the first one running
  // while the second is requested.
  auto gate = release->get_future().share();
  AppHarness h;
  h.start([&](AppDeps& deps, storage::Storage&) {
    deps.scan = [gate](library::ScanRequest& job) -> library::ScanReply {
      gate.wait();
      if (job.cancel->load()) return library::ScanResult{};
      return std::unexpected(workers::WorkerError{workers::WorkerError::Kind::Database, {}});
    };
  });
  h.app->restart_library_scan();
  // Copied before the restart, since afterwards `scan_task` describes the new scan and the old
  // flag can no longer be reached through it.
  const auto first = h.app->library.scan_task->cancel;
  h.app->restart_library_scan();
  EXPECT_TRUE(first->load());
  EXPECT_FALSE(h.app->library.scan_task->cancel->load());
  release->set_value();
  tarlumen::testing::LogCapture capture;
  ASSERT_TRUE(wait_until("the failed scan", [&] { return !h.app->library.scan_task; }, [&] { h.app->pump(); }));
  EXPECT_EQ(capture.once("library scan failed").field("error"), "database error");
  // Two scans ended but there is one toast: the cancelled scan returns an ordinary result and is
  // dropped silently, and only the failure of the current one is shown.
  ASSERT_EQ(h.host->toasts.size(), 1u);
  EXPECT_EQ(h.host->toasts[0].second, "Не удалось обновить библиотеку");
}

TEST(Covers, PumpedEveryFrameAndRetriedWhenTheLibraryChanged) {
  AppHarness h;
  h.start();
  tarlumen::testing::LogCapture capture;
  const std::string missing = (h.dir.path() / "missing" / "cover.png").string();
  const std::uint64_t tick = h.app->covers.tick();
  // The request is repeated after each pump, as a screen that draws the cover would do. The single
  // log record below shows that repeating it does not repeat the failure.
  ASSERT_TRUE(wait_until("the missing cover to fail", [&] { return h.app->covers.state(3) == library::CoverState::Failed; },
                         [&] {
                           h.app->pump();
                           h.app->covers.request(3, missing);
                         }));
  EXPECT_GT(h.app->covers.tick(), tick);
  EXPECT_EQ(capture.once("cover is not usable").field("reason"), "file is not readable");
  h.app->pump();
  EXPECT_EQ(h.app->covers.state(3), library::CoverState::Failed) << "same song list: stays failed";
  // A failure is remembered per song list. A new generation clears it, so the state is empty again
  // and the next request may try the file once more.
  ++h.app->library.generation;  // a new song list arrived
  h.app->pump();
  EXPECT_FALSE(h.app->covers.state(3).has_value());
}

}  // namespace
}  // namespace tarlumen::app
