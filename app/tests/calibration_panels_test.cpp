// The calibration panels drawn on the screen harness: the clap test's Save is disabled at the
// stored value and its manual buttons step by 5 ms, Refresh is disabled while a listing runs,
// and every text of the panels comes from the Russian column in Russian.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tarlumen/app_testing/calibration_host.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"
#include "theme/texts.hpp"
#include "workers/channel.hpp"

namespace tarlumen::app {
namespace {

namespace as = screens::audio_setup;
using testing::CalibrationHost;
using testing::CalibrationPanel;
using testing::ScreenHarness;

// Starts the harness with one stored, active profile and then puts a host for the chosen panels in
// place of the app's current screen. Nothing of the panels is drawn until a frame runs, so a test
// may set the host's state between building the rig and the first frame.
struct PanelRig {
  explicit PanelRig(CalibrationPanel panel, Language lang = Language::En, as::DeviceLister lister = {}) {
    h.start([](AppDeps&, storage::Storage& db) {
      const auto profile = db.create_profile("Anna", 1000).value();
      (void)db.set_app_state("active_profile_id", std::to_string(profile.id)).value();
    });
    h.app->settings.lang = lang;
    h.app->current = ScreenEntry{ScreenId::Settings, 0, std::make_unique<CalibrationHost>(panel, std::move(lister))};
  }
  // The cast is unchecked and holds only while the current screen is a CalibrationHost. The screen
  // is looked up on every call, so this stays right after a test replaces it, but a reference kept
  // from before that would dangle.
  CalibrationHost& host() { return static_cast<CalibrationHost&>(*h.app->current.screen); }
  // Draws a frame first so that the text is looked for in the present state, then clicks its
  // centre, which works for a disabled button too. A missing text ends only this helper, not the
  // test that called it.
  void click_text(std::string_view text) {
    h.frame();
    const ui::Shape* shape = h.find_text(text);
    ASSERT_NE(shape, nullptr) << text;
    h.click(shape->rect.center());
  }
  // Other targets may log the same message, so a record counts only when its target is the app's
  // own.
  std::size_t app_latency_saves(const tarlumen::testing::LogCapture& logs) const {
    std::size_t n = 0;
    for (const auto& r : logs.with_message("latency saved")) n += r.target == kAppLogTarget;
    return n;
  }
  ScreenHarness h;
};

TEST(LatencyPanel, SaveIsDisabledAtTheStoredValueAndTheButtonsStepByFive) {
  tarlumen::testing::LogCapture logs;
  PanelRig rig(CalibrationPanel::Latency);
  // The saved calibration of the devices arrives first (none here), then the value is stored.
  rig.h.frame();
  ASSERT_TRUE(tarlumen::testing::wait_until("the saved calibration", [&] { return rig.h.app->calibration.received; },
                                            [&] { rig.h.frame(); }));
  // A new host has not taken over a value yet, so its first frame copies the stored 120 into
  // manual_ms. The host replaced here was already drawn before that value was stored.
  rig.h.app->current.screen = std::make_unique<CalibrationHost>(CalibrationPanel::Latency);
  rig.h.app->calibration.latency_ms = 120;
  rig.h.app->calibration.latency_saved = true;
  rig.h.frame();
  EXPECT_EQ(rig.host().latency.manual_ms, 120);
  EXPECT_NE(rig.h.find_text("Saved for this pair of devices"), nullptr);
  // The manual value equals the stored one, so this click must leave no save in the log.
  rig.click_text("Save");
  EXPECT_EQ(rig.app_latency_saves(logs), 0u);

  rig.click_text("+ 5 ms");
  EXPECT_EQ(rig.host().latency.manual_ms, 125);
  EXPECT_NE(rig.h.find_text("The value is not saved yet"), nullptr);
  // The label holds U+2212, not a hyphen. Two steps from 125 pass the stored 120 and end on 115,
  // so Save is enabled again.
  rig.click_text("\u2212 5 ms");
  rig.click_text("\u2212 5 ms");
  EXPECT_EQ(rig.host().latency.manual_ms, 115);
  rig.click_text("Save");
  EXPECT_EQ(rig.app_latency_saves(logs), 1u);
  EXPECT_EQ(rig.h.app->calibration.latency_ms, 115);
  rig.h.frame();
  EXPECT_NE(rig.h.find_text("Saved for this pair of devices"), nullptr);
}

TEST(DevicePicker, RefreshIsDisabledWhileAListingRuns) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  PanelRig rig(CalibrationPanel::Devices, Language::En, [calls](tarlumen::audio::device::Direction) {
    ++*calls;
    // An empty braced expected holds a value: a successful listing without devices.
    return std::expected<std::vector<tarlumen::audio::device::DeviceInfo>, tarlumen::audio::AudioError>{};
  });
  // The test keeps the sending end, so the listing stays pending until it answers.
  auto [sender, receiver] = workers::make_reply<as::ListResult>();
  rig.host().devices.value = as::DeviceTaskSlot::Pending{workers::TaskHandle<as::ListResult>(std::move(receiver))};
  rig.click_text("Refresh the list");
  EXPECT_TRUE(rig.host().devices.pending());
  sender.send(as::DeviceLists{});
  rig.h.frame();
  EXPECT_FALSE(rig.host().devices.pending());
  EXPECT_EQ(calls->load(), 0);
  rig.click_text("Refresh the list");
  // One listing asks once per direction, hence two calls.
  ASSERT_TRUE(tarlumen::testing::wait_until("a new listing of both directions", [&] { return calls->load() >= 2; }));
  EXPECT_EQ(calls->load(), 2) << "a new listing of both directions";
}

TEST(CalibrationPanels, RussianTextsComeFromTheRussianColumn) {
  PanelRig rig(CalibrationPanel::All, Language::Ru);
  rig.host().devices.value = as::DeviceLists{{}, {}};
  rig.host().noise.outcome = as::noise::NoSignal{};
  rig.h.frame();
  for (const Text id : {Text::input_device, Text::output_device, Text::no_microphone_continue_without,
                        Text::refresh_list, Text::stay_quiet, Text::record_silence, Text::microphone_no_signal,
                        Text::clap_on_clicks, Text::calibrate_same_output, Text::latency_not_measured, Text::start,
                        Text::manual_adjustment, Text::save, Text::value_not_saved}) {
    EXPECT_NE(rig.h.find_text(tr(Language::Ru, id)), nullptr) << tr(Language::En, id);
  }
  EXPECT_NE(rig.h.find_text("\u2212 5 \u043c\u0441"), nullptr);  // − 5 мс
}

}  // namespace
}  // namespace tarlumen::app
