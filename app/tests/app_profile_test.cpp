// Profile activation and service control: reading the stored active profile, the start
// screen, saving settings and latencies.
#include <cmath>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "tarlumen/app_testing/fake_audio_port.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app {
namespace {

using namespace std::chrono_literals;
using testing::AppHarness;

TEST(LoadActiveProfile, StoredIdTexts) {
  struct Case {
    const char* stored;  // nullptr: no value
    bool found;
    const char* log;  // expected message, or nullptr
  };
  // A leading plus is accepted, but spaces, trailing letters and a second sign are not. Twenty
  // nines exceed the 64-bit range and count as no number, while 7 and -7 parse and fail later
  // because no such profile exists.
  const Case cases[] = {
      {nullptr, false, nullptr},
      {"+1", true, nullptr},
      {"1", true, nullptr},
      {" 1", false, "the stored active profile id is not a number"},
      {"1a", false, "the stored active profile id is not a number"},
      {"", false, "the stored active profile id is not a number"},
      {"-", false, "the stored active profile id is not a number"},
      {"+-1", false, "the stored active profile id is not a number"},
      {"99999999999999999999", false, "the stored active profile id is not a number"},
      {"7", false, "the active profile no longer exists"},
      {"-7", false, "the active profile no longer exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    // A new database for each row, so that no stored text carries over and the profile created
    // below gets id 1 again.
    tarlumen::testing::TempDir dir;
    auto storage = storage::Storage::open(dir.path() / "t.db");
    ASSERT_TRUE(storage.has_value());
    // The rows that are found rely on this id, so a different one stops the test here.
    ASSERT_EQ(storage->create_profile("Anna", 1)->id, 1);
    // With a null text the key is never written, which covers a database where no profile has been
    // chosen yet.
    if (c.stored) {
      ASSERT_TRUE(storage->set_app_state("active_profile_id", c.stored).has_value());
    }
    // Starts after the setup, so that its log records stay out of the count.
    tarlumen::testing::LogCapture capture;
    const auto profile = load_active_profile(*storage);
    EXPECT_EQ(profile.has_value(), c.found);
    if (c.log) {
      EXPECT_EQ(capture.count(c.log), 1u);
    }
  }
}

TEST(StartScreen, ByProfileAndWizard) {
  storage::Profile profile;
  ProfileSettings done;
  done.wizard_done = true;
  // A missing profile decides first, even with the wizard marked as done.
  EXPECT_EQ(start_screen(std::nullopt, done), ScreenId::Profiles);
  EXPECT_EQ(start_screen(profile, ProfileSettings{}), ScreenId::Wizard);
  EXPECT_EQ(start_screen(profile, done), ScreenId::MainMenu);
}

TEST(ApplyProfile, NoneGivesDefaultsAndLogsWithoutAProfile) {
  AppHarness h;
  h.start();
  // Moves the settings away from their defaults; without this the comparison below would hold even
  // if nothing were reset.
  h.app->settings.lang = Language::En;
  tarlumen::testing::LogCapture capture;
  h.app->apply_profile(std::nullopt);
  EXPECT_EQ(h.app->settings, ProfileSettings{});
  // The field has to be absent, not present with a zero or blank id.
  EXPECT_FALSE(capture.once("profile selected").has_field("profile"));
}

TEST(SaveSettings, WithoutAProfileDoesNothing) {
  AppHarness h;
  h.start();
  tarlumen::testing::LogCapture capture;
  h.app->save_settings();
  // A save that reached the database would leave its reply waiting here.
  EXPECT_TRUE(h.app->pending_replies.empty());
  EXPECT_TRUE(capture.records().empty());
}

TEST(SaveDeviceLatency, RoundingTable) {
  // Values go to the nearest multiple of 5, with halves away from zero, and are held within -300
  // to 300. So 12.4 / 5 = 2.48 gives 10, 12.5 / 5 = 2.5 gives 15, infinity ends at the limit and
  // NaN becomes 0.
  const std::pair<double, double> cases[] = {
      {12.4, 10.0}, {12.5, 15.0}, {-12.5, -15.0}, {-512.0, -300.0}, {std::nan(""), 0.0}, {-1.0, 0.0},
      {299.0, 300.0}, {std::numeric_limits<double>::infinity(), 300.0},
  };
  for (const auto& [in, out] : cases) {
    const double rounded = round_latency_ms(in);
    EXPECT_EQ(rounded, out) << in;
    // -0.0 equals 0.0, so the comparison above cannot tell them apart; -1.0 has to come out as
    // plain zero, without a sign.
    EXPECT_FALSE(std::signbit(rounded) && rounded == 0.0) << in;
  }
}

TEST(SaveDeviceLatency, WithoutAudioIsUsedButNotStored) {
  AppHarness h;
  h.start();
  tarlumen::testing::LogCapture capture;
  // 42 is rounded to 40 and takes effect in the calibration at once. No audio port is set, so
  // there is no device pair to store it for, and the flag stays false.
  h.app->save_device_latency(42.0, true);
  EXPECT_EQ(h.app->calibration.latency_ms, 40.0);
  EXPECT_FALSE(h.app->calibration.latency_saved);
  const auto& record = capture.once("latency saved");
  EXPECT_EQ(record.field("value_ms"), "40");
  EXPECT_EQ(record.field("manual"), "true");
  EXPECT_EQ(record.field("stored"), "false");
}

// An audio port with a microphone on a named pair of devices.
std::shared_ptr<testing::FakeAudioState> pair_audio() {
  auto state = std::make_shared<testing::FakeAudioState>();
  // The latency belongs to an input and output pair. The output is named here, and the input keeps
  // the fake state's own value.
  state->output = "sdl:Out";
  return state;
}

// Passed to start to prepare the storage, so the App finds Anna as its active profile. The stored
// "1" relies on the database being new, where the first profile gets that id.
void with_active_profile(AppDeps&, storage::Storage& storage) {
  ASSERT_TRUE(storage.create_profile("Anna", 1).has_value());
  ASSERT_TRUE(storage.set_app_state("active_profile_id", "1").has_value());
}

// Claims a store only once the database has answered.
TEST(SaveDeviceLatency, TheOutcomeIsLoggedWhenTheReplyArrives) {
  AppHarness h;
  h.start(with_active_profile);
  h.app->audio = std::make_unique<testing::FakeAudioPort>(pair_audio());
  tarlumen::testing::LogCapture capture;
  h.app->save_device_latency(-33.0, false);
  EXPECT_EQ(h.app->calibration.latency_ms, -35.0);
  // Set as soon as the store is requested, before any reply; a later failure has to take it back.
  EXPECT_TRUE(h.app->calibration.latency_saved);
  // The App's own record: the database thread logs one of its own when it stores the value.
  auto saved = capture.with_message("latency saved");
  std::erase_if(saved, [](const auto& r) { return r.target != kAppLogTarget; });
  ASSERT_EQ(saved.size(), 1u);
  // This record is written before the reply, so it reports the request and leaves the result to
  // "latency stored".
  EXPECT_EQ(saved[0].field("stored"), "false");
  EXPECT_EQ(saved[0].field("store_requested"), "true");
  // The database works on its own thread, so the App is pumped until the reply has come in and
  // been logged.
  ASSERT_TRUE(testing::pump_until(*h.app, [&] { return capture.count("latency stored") > 0; }, "the stored latency"));
  const auto& stored = capture.once("latency stored");
  EXPECT_EQ(stored.field("value_ms"), "-35");
  EXPECT_EQ(stored.field("stored"), "true");
  EXPECT_TRUE(h.host->toasts.empty());
}

// A failed store un-marks the pair so the panel offers Save again, but only when it is the
// newest store and the devices have not changed meanwhile.
TEST(SaveDeviceLatency, AFailedNewestStoreClearsTheStoredFlag) {
  // Runs once with the same devices and once with another input; each run has its own App, because
  // the database is shut down in it.
  for (const bool devices_changed : {false, true}) {
    AppHarness h;
    h.start(with_active_profile);
    const auto audio = pair_audio();
    h.app->audio = std::make_unique<testing::FakeAudioPort>(audio);
    h.app->db.shutdown();  // the store fails as an internal error
    tarlumen::testing::LogCapture capture;
    h.app->save_device_latency(120.0, false);
    ASSERT_TRUE(h.app->calibration.latency_saved);
    // The port shares this state, so the App sees a different input by the time it handles the
    // failed reply.
    if (devices_changed) audio->input = "sdl:Other";
    // Sets the flag again just before the reply is handled, so the value checked below is the
    // pump's doing.
    h.app->calibration.latency_saved = true;
    h.app->pump();
    EXPECT_EQ(capture.count("latency not stored"), 1u);
    ASSERT_EQ(h.host->toasts.size(), 1u);
    EXPECT_EQ(h.host->toasts[0].second, tr(Language::Ru, Text::internal_error));
    // With the pair unchanged the failure clears the flag. After a device change it stays true,
    // since the failed store was for the earlier pair.
    EXPECT_EQ(h.app->calibration.latency_saved, devices_changed) << devices_changed;
  }
}

TEST(PendingReplies, AFailedSaveBecomesItsToast) {
  AppHarness h;
  h.start();
  h.app->db.shutdown();  // every request now fails as an internal error
  // What the job does is of no matter: the request fails, and its reply is queued by hand as a
  // save would queue it.
  h.app->pending_replies.push_back(h.app->db.request(workers::barrier_job()));
  h.app->pump();
  // A failed reply is removed as well, so its toast is not shown again on the next pump.
  EXPECT_TRUE(h.app->pending_replies.empty());
  ASSERT_EQ(h.host->toasts.size(), 1u);
  EXPECT_EQ(h.host->toasts[0].first, ToastLevel::Error);
  EXPECT_EQ(h.host->toasts[0].second, tr(Language::Ru, Text::internal_error));
}

TEST(RunOptions, LoggedAndPerfShownAtOnce) {
  AppHarness h;
  h.start();
  tarlumen::testing::LogCapture capture;
  platform::RunOptions options;
  options.perf = true;
  options.soak_minutes = 5;
  h.app->set_run_options(options, ExitCodeCell{});
  EXPECT_TRUE(h.app->window.perf_visible);
  // Searches within the field, because its text holds the run options together and not this one
  // alone.
  EXPECT_NE(capture.once("run options set").field("run").find("soak_minutes: 5"), std::string::npos);
}

}  // namespace
}  // namespace tarlumen::app
