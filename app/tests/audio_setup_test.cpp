// The device picker and the noise-gate capture: the listing and its failures, the picker's
// texts in each slot state, applying a choice with the fallback, and the capture's rules
// (counts, thresholds, its clock, the 512-level cap, storing only with a profile).
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "screens/audio_setup/devices.hpp"
#include "screens/audio_setup/noise_gate.hpp"
#include "tarlumen/app_testing/calibration_host.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"
#include "theme/texts.hpp"
#include "workers/channel.hpp"

namespace tarlumen::app {
namespace {

namespace as = screens::audio_setup;
namespace dev = tarlumen::audio::device;
using testing::CalibrationHost;
using testing::CalibrationPanel;
using testing::ScreenHarness;

using Devices = std::vector<dev::DeviceInfo>;

// Devices differ in id and name alone, so these two decide whether two lists compare equal.
dev::DeviceInfo device(std::string id, std::string name) { return {std::move(id), std::move(name), 48000, 2, false}; }

// A list that is nullopt means the listing fails, an empty one that it works and finds nothing.
// The lambda keeps copies of both lists, since the picker calls it on a pool thread after the
// arguments of this call are gone.
as::DeviceLister lister(std::optional<Devices> inputs, std::optional<Devices> outputs) {
  return [=](dev::Direction d) -> std::expected<Devices, tarlumen::audio::AudioError> {
    const auto& list = d == dev::Direction::Input ? inputs : outputs;
    if (!list) return std::unexpected(tarlumen::audio::AudioError::stream("host gone"));
    return *list;
  };
}

bool has_text(const ScreenHarness& h, std::string_view text) { return h.find_text(text) != nullptr; }

TEST(DeviceListing, OutputsAreRequiredInputsAreNot) {
  tarlumen::testing::LogCapture logs;
  const Devices outs{device("sdl:Speakers", "Speakers")};
  // The inputs are readable but empty, so the error can come from the outputs alone. Without
  // outputs there is nothing to choose from, and the whole listing fails.
  const auto no_outputs = as::list_devices(lister(Devices{}, std::nullopt));
  ASSERT_FALSE(no_outputs.has_value());
  EXPECT_EQ(no_outputs.error(), as::DeviceListError::Unreadable);
  EXPECT_EQ(logs.count("cannot list output devices"), 1u);

  // The reverse case: failing inputs are logged and become an empty list, because the program can
  // play without a microphone.
  const auto no_inputs = as::list_devices(lister(std::nullopt, outs));
  ASSERT_TRUE(no_inputs.has_value());
  EXPECT_TRUE(no_inputs->inputs.empty());
  EXPECT_EQ(no_inputs->outputs, outs);
  EXPECT_EQ(logs.count("cannot list input devices"), 1u);
  // The latest record is the one of the second call, the listing that succeeded with one output.
  EXPECT_EQ(logs.with_message("audio devices listed").back().field("outputs"), "1");

  as::list_devices_task(lister(Devices{}, std::nullopt))();
  EXPECT_EQ(logs.once("task failed").field("error"), "cannot list audio devices");
}

TEST(DeviceListing, AJobThatEndsWithoutAReplyIsAnInternalError) {
  auto [sender, receiver] = workers::make_reply<as::ListResult>();
  as::DeviceTaskSlot slot;
  slot.value = as::DeviceTaskSlot::Pending{workers::TaskHandle<as::ListResult>(std::move(receiver))};
  // The sender is alive and has not answered, so the slot stays pending. Once the sender is
  // destroyed in the inner scope no answer can come, and the next poll must end the wait, or the
  // picker would show a listing in progress forever.
  as::poll_listing(slot);
  EXPECT_TRUE(slot.pending());
  { auto dropped = std::move(sender); }
  as::poll_listing(slot);
  ASSERT_TRUE(std::holds_alternative<as::DeviceTaskSlot::Failed>(slot.value));
  // A lost job has its own error, distinct from Unreadable, which means that the host refused to
  // list its devices.
  EXPECT_EQ(std::get<as::DeviceTaskSlot::Failed>(slot.value).error, as::DeviceListError::Internal);
}

TEST(DeviceListing, EveryFailureShowsTheUnreadableLine) {
  for (const auto error : {as::DeviceListError::Unreadable, as::DeviceListError::Internal}) {
    // Both errors share one line on the screen; error_words tells them apart in the failure
    // output.
    EXPECT_EQ(as::device_list_error_text(error), Text::device_list_unreadable) << as::error_words(error);
  }
}

TEST(DeviceCombo, AnUnlistedSavedNameShowsTheDefaultAndNothingIsMarked) {
  const Devices mics{device("sdl:USB", "USB Mic"), device("sdl:Built-in", "Built-in Mic")};
  EXPECT_EQ(as::combo_options(Language::En, mics), (std::vector<std::string>{"System default", "USB Mic", "Built-in Mic"}));
  // Option 0 is the system default, so device i of the list is option i + 1: "sdl:Built-in" at
  // index 1 gives 2. A saved id that is not listed gives 0, the same as no saved id.
  EXPECT_EQ(as::combo_selection(mics, std::nullopt), 0u);
  EXPECT_EQ(as::combo_selection(mics, "sdl:Built-in"), 2u);
  EXPECT_EQ(as::combo_selection(mics, "sdl:Gone"), 0u);
}

// The picker on a screen: the harness App with the stand-in host.
struct PickerRig {
  explicit PickerRig(as::DeviceLister devices) {
    // The callback fills the storage before the app uses it, so the app starts with an active
    // profile.
    h.start([](AppDeps&, storage::Storage& db) {
      const auto profile = db.create_profile("Anna", 1000).value();
      (void)db.set_app_state("active_profile_id", std::to_string(profile.id)).value();
    });
    // The tests compare English texts, so the language is fixed here.
    h.app->settings.lang = Language::En;
    h.app->current = ScreenEntry{ScreenId::Settings, 0,
                                 std::make_unique<CalibrationHost>(CalibrationPanel::Devices, std::move(devices))};
    // The screen was put in place directly, without the app's navigation, so its entry hook has to
    // be called by hand.
    h.app->current.screen->on_enter(*h.app);
  }
  // Valid while the current screen is the host set by the constructor; a test that changes the
  // screen must not use it.
  CalibrationHost& host() { return static_cast<CalibrationHost&>(*h.app->current.screen); }
  // Frames until the listing answered (it runs on a pool thread).
  void until_listed() {
    h.frame();
    // The reply is picked up by the screen while it runs a frame, so waiting without frames would
    // not end. The frame after the wait draws the lists that have just arrived.
    ASSERT_TRUE(tarlumen::testing::wait_until("the device listing", [&] { return !host().devices.pending(); },
                                              [&] { h.frame(); }));
    h.frame();
  }
  ScreenHarness h;
};

TEST(DevicePicker, ShowsTheListsOrWhatWentWrong) {
  const std::string no_mic(tr(Language::En, Text::no_microphone_continue_without));
  const std::string unreadable(tr(Language::En, Text::device_list_unreadable));
  {
    PickerRig rig(lister(Devices{device("sdl:USB", "USB Mic")}, Devices{device("sdl:Speakers", "Speakers")}));
    rig.h.audio->input = "sdl:USB";
    rig.h.audio->input_name = "USB Mic";
    rig.h.audio->output_name = "Speakers";
    rig.h.frame();
    rig.until_listed();
    EXPECT_TRUE(has_text(rig.h, "Input device"));
    EXPECT_TRUE(has_text(rig.h, "Output device"));
    EXPECT_TRUE(has_text(rig.h, "In use now: USB Mic \u00b7 Speakers")) << "the names the lists show, not the ids";
    // With no input open the line shows a dash, although input_name still holds "USB Mic": the id
    // decides, not the name. The no-microphone line stays away because the listing does contain
    // one.
    rig.h.audio->input.reset();
    rig.h.frame();
    EXPECT_TRUE(has_text(rig.h, "In use now: \u2014 \u00b7 Speakers"));
    EXPECT_FALSE(has_text(rig.h, no_mic));
  }
  {
    // The inputs cannot be listed, which looks to the player like having none: the outputs remain
    // selectable and the line about continuing without a microphone appears.
    PickerRig rig(lister(std::nullopt, Devices{device("sdl:Speakers", "Speakers")}));
    rig.until_listed();
    EXPECT_TRUE(has_text(rig.h, "Output device"));
    EXPECT_TRUE(has_text(rig.h, no_mic));
  }
  {
    // Unreadable outputs fail the whole listing, so the error line takes the place of both
    // choices.
    PickerRig rig(lister(Devices{}, std::nullopt));
    rig.until_listed();
    EXPECT_TRUE(has_text(rig.h, unreadable));
    EXPECT_FALSE(has_text(rig.h, "Output device"));
  }
  {
    PickerRig rig(lister(Devices{}, Devices{}));
    // Audio that is not wanted is checked before the lists matter, so this case needs no wait for
    // the listing.
    rig.h.app->audio_status.wanted = false;
    rig.h.frame();
    std::vector<std::string> words = rig.h.texts();
    // 0xEE is the first UTF-8 byte of U+E000 to U+EFFF, in the private use area. Dropping those
    // strings leaves the words to compare exactly.
    std::erase_if(words, [](const std::string& t) { return t.starts_with("\xee"); });  // icon glyphs
    EXPECT_EQ(words, (std::vector<std::string>{"Microphone and audio output", "Audio is not running"}))
        << "nothing else is drawn without audio";
  }
}

TEST(DevicePicker, AnUnlistedSavedInputShowsTheDefaultAndIsKept) {
  PickerRig rig(lister(Devices{device("sdl:USB", "USB Mic")}, Devices{device("sdl:Speakers", "Speakers")}));
  rig.h.app->settings.input_device = "sdl:Unplugged";
  rig.until_listed();
  EXPECT_TRUE(has_text(rig.h, "System default"));
  // Showing the default is a matter of display. Writing it back would lose the player's choice,
  // which should apply again once the device is plugged in.
  EXPECT_EQ(rig.h.app->settings.input_device, "sdl:Unplugged");
}

TEST(ApplyDevices, TheSameChoiceChangesNothing) {
  tarlumen::testing::LogCapture logs;
  PickerRig rig(lister(Devices{}, Devices{}));
  const int starts = rig.h.audio->starts;
  // Both settings are unset in the fresh profile, so this equals the current choice: it counts as
  // success without restarting the audio, which would be heard as a gap.
  EXPECT_TRUE(as::apply_devices(*rig.h.app, std::nullopt, std::nullopt));
  EXPECT_EQ(rig.h.audio->starts, starts);
  EXPECT_EQ(logs.count("audio devices changed"), 0u);
}

TEST(ApplyDevices, NewDevicesRestartAndSaveAFailingOneIsRestored) {
  tarlumen::testing::LogCapture logs;
  ScreenHarness h;
  std::vector<std::optional<std::string>> started_with;
  h.start([&](AppDeps& deps, storage::Storage& db) {
    const auto profile = db.create_profile("Anna", 1000).value();
    (void)db.set_app_state("active_profile_id", std::to_string(profile.id)).value();
    // Replaces the harness's starter with one that notes the requested output and refuses
    // "sdl:Broken". Other requests go on to the fake starter, so the app gets a working port.
    deps.start_audio = [&, fake = testing::fake_audio_starter(h.audio)](const ProfileSettings& s, Repaint r)
        -> std::expected<std::unique_ptr<AudioPort>, std::string> {
      // Noted before the refusal, so failed attempts appear in the list too.
      started_with.push_back(s.output_device);
      if (s.output_device == "sdl:Broken") return std::unexpected(std::string("cannot open the device"));
      return fake(s, r);
    };
  });
  App& app = *h.app;
  const std::size_t replies = app.pending_replies.size();
  EXPECT_TRUE(as::apply_devices(app, "sdl:USB", std::nullopt));
  EXPECT_EQ(app.settings.input_device, "sdl:USB");
  EXPECT_EQ(logs.once("audio devices changed").field("custom_input"), "true");
  EXPECT_EQ(app.pending_replies.size(), replies + 1) << "the settings are saved";

  // Forgets the starts of the app itself and of the first change, leaving those of the failing
  // one.
  started_with.clear();
  EXPECT_FALSE(as::apply_devices(app, "sdl:USB", "sdl:Broken"));
  // First the chosen output, then the previous one, which was the default. The restart also brings
  // back the input "sdl:USB" saved before, not the state at the start of the test.
  EXPECT_EQ(started_with, (std::vector<std::optional<std::string>>{"sdl:Broken", std::nullopt}));
  EXPECT_EQ(app.settings.output_device, std::nullopt);
  EXPECT_EQ(app.settings.input_device, "sdl:USB");
  EXPECT_NE(app.audio, nullptr);
  EXPECT_EQ(logs.count("audio did not start with the chosen devices, restoring the previous ones"), 1u);
  // The stored settings still match the restored ones, so the count stays at the one save of the
  // first change.
  EXPECT_EQ(app.pending_replies.size(), replies + 1) << "nothing more is saved";
}

// ---- Noise-gate capture -------------------------------------------------------------------

struct NoiseRig {
  // Without a profile the storage stays empty, so a capture can be applied but has nowhere to be
  // saved.
  explicit NoiseRig(bool profile = true) {
    h.start([profile](AppDeps&, storage::Storage& db) {
      if (!profile) return;
      const auto p = db.create_profile("Anna", 1000).value();
      (void)db.set_app_state("active_profile_id", std::to_string(p.id)).value();
    });
    h.app->settings.lang = Language::En;
  }
  App& app() { return *h.app; }
  // A frame without a pitch: the capture works from the time and the level, as befits a silent
  // room.
  void add(double t, float dbfs) { h.audio->frames.push_back({std::nullopt, t, 0.0F, dbfs}); }
  // Levels are 10 ms apart, so 50 of them span 0.49 s, far below the 3 s that would end a
  // recording by frame time.
  void add_levels(std::size_t n, float dbfs, double t0 = 0.0) {
    for (std::size_t i = 0; i < n; ++i) add(t0 + 0.01 * static_cast<double>(i), dbfs);
  }
  // Takes the frames now queued, then lets the 5 s pass.
  void run_to_deadline() {
    // Taking the frames first sets the recording's start time while the app clock is still before
    // the deadline; the second call then finds the 5 s over.
    advance();
    h.advance(std::chrono::seconds(5));
    advance();
  }
  void advance() { as::advance_noise_capture(capture, app()); }
  // Gives nullopt for an outcome other than Calibrated, so a failed capture shows up as a failed
  // comparison.
  std::optional<float> threshold() const {
    const auto* c = std::get_if<as::noise::Calibrated>(&capture.outcome);
    return c ? std::optional(c->threshold_dbfs) : std::nullopt;
  }
  ScreenHarness h;
  as::NoiseGateCapture capture;
};

TEST(NoiseGateCapture, FiftyLevelsGiveAThresholdFortyNineTheHint) {
  tarlumen::testing::LogCapture logs;
  for (const std::size_t n : {49u, 50u}) {
    NoiseRig rig;
    rig.capture.start(rig.app(), rig.app().now());
    // Frames still queued when the deadline has passed are counted before the capture ends: a
    // single advance takes them and decides. 50 levels are enough, 49 are not.
    rig.add_levels(n, -60.0F);
    rig.h.advance(std::chrono::seconds(5));
    rig.advance();
    EXPECT_FALSE(rig.capture.recording.has_value());
    if (n == 49) {
      EXPECT_TRUE(std::holds_alternative<as::noise::NoSignal>(rig.capture.outcome));
      EXPECT_EQ(logs.once("noise capture got too few frames").field("frames"), "49");
    } else {
      // The threshold is 6 dB above the quiet level: -60 + 6 = -54.
      EXPECT_EQ(rig.threshold(), -54.0F);
    }
  }
}

TEST(NoiseGateCapture, ThresholdsFromTheRoom) {
  struct Case {
    std::vector<std::pair<std::size_t, float>> levels;
    float want;
  };
  // The level at 95 % of the sorted list counts, the 57th of 60, plus 6 dB. Three loud frames are
  // thus ignored, while a fourth moves the result from -54 to -40 + 6 = -34. The last two cases
  // hit the limits: -90 + 6 = -84 is raised to -70, and -20 + 6 = -14 is lowered to -30.
  const Case cases[] = {
      {{{57, -60.0F}, {3, -40.0F}}, -54.0F},  // the 57th of 60 is still quiet
      {{{56, -60.0F}, {4, -40.0F}}, -34.0F},  // the 57th is the loud one
      {{{60, -90.0F}}, -70.0F},
      {{{60, -20.0F}}, -30.0F},
  };
  for (const Case& c : cases) {
    NoiseRig rig;
    rig.capture.start(rig.app(), rig.app().now());
    // The time runs on from one group to the next, so the loud frames follow the quiet ones
    // instead of overlapping them.
    double t = 0.0;
    for (const auto& [n, dbfs] : c.levels) {
      for (std::size_t i = 0; i < n; ++i, t += 0.01) rig.add(t, dbfs);
    }
    rig.run_to_deadline();
    EXPECT_EQ(rig.threshold(), c.want);
    ASSERT_FALSE(rig.h.audio->gates.empty());
    EXPECT_EQ(rig.h.audio->gates.back(), c.want) << "applied to the analysis";
  }
}

TEST(NoiseGateCapture, ThreeSecondsCountFromTheFirstFrame) {
  NoiseRig rig;
  // Had this frame stayed in the queue, it would have set the start time to 5.0, and the next one,
  // at 100.0, would have ended the recording at once.
  rig.add(5.0, -60.0F);  // stale: dropped by the start
  rig.capture.start(rig.app(), rig.app().now());
  EXPECT_TRUE(rig.h.audio->frames.empty());
  // Half a second without frames passes on the app clock; it must not shorten the recording, whose
  // 3 s run on the frames' own times.
  rig.h.advance(std::chrono::milliseconds(500));
  rig.add_levels(290, -60.0F, 100.0);  // 100.00 .. 102.89
  rig.advance();
  ASSERT_TRUE(rig.capture.recording.has_value());
  EXPECT_EQ(rig.capture.recording->start_time, 100.0);
  // The app clock is now 3.4 s past the start, more than 3 s but less than the 5 s deadline. The
  // recording goes on because the newest frame is at 102.99 - 100.00 = 2.99 s; the one at 103.0
  // completes it.
  rig.h.advance(std::chrono::milliseconds(2900));
  rig.add(102.99, -60.0F);
  rig.advance();
  EXPECT_TRUE(rig.capture.recording.has_value()) << "2.99 s after the first frame";
  rig.add(103.0, -60.0F);
  rig.advance();
  EXPECT_FALSE(rig.capture.recording.has_value());
  EXPECT_EQ(rig.threshold(), -54.0F);
}

TEST(NoiseGateCapture, NoFramesEndAtFiveSecondsWithTheHint) {
  NoiseRig rig;
  rig.h.app->current = ScreenEntry{ScreenId::Settings, 0, std::make_unique<CalibrationHost>(CalibrationPanel::Noise)};
  auto& host = static_cast<CalibrationHost&>(*rig.h.app->current.screen);
  host.noise.start(rig.app(), rig.app().now());
  // Each frame moves the app clock by one second: after four the recording still runs, and the
  // fifth reaches the deadline. With no first frame the 3 s rule cannot end it, so the deadline
  // must.
  rig.h.step = std::chrono::milliseconds(1000);
  for (int i = 0; i < 4; ++i) rig.h.frame();
  EXPECT_TRUE(host.noise.recording.has_value());
  EXPECT_TRUE(has_text(rig.h, "Recording silence\u2026"));
  rig.h.frame();
  EXPECT_FALSE(host.noise.recording.has_value());
  // The hint is there in the very frame that ended the capture, so the screen advances it before
  // drawing.
  EXPECT_TRUE(has_text(rig.h, tr(Language::En, Text::microphone_no_signal)));
}

TEST(NoiseGateCapture, OnlyTheFirst512LevelsCount) {
  tarlumen::testing::LogCapture logs;
  NoiseRig rig;
  rig.capture.start(rig.app(), rig.app().now());
  // At 4 ms apart the 600 levels span 2.396 s, so the cap and not the 3 s cuts them off. If the 88
  // loud ones counted, the 570th of 600 would be -10, and the result the upper limit of -30
  // instead of -54.
  for (int i = 0; i < 600; ++i) rig.add(0.004 * i, i < 512 ? -60.0F : -10.0F);
  rig.advance();
  rig.h.advance(std::chrono::seconds(5));
  rig.advance();
  EXPECT_EQ(logs.once("noise gate calibrated").field("frames"), "512");
  EXPECT_EQ(rig.threshold(), -54.0F);
}

TEST(NoiseGateCapture, StoredOnlyWithAProfileAndAnOpenInput) {
  for (const bool profile : {true, false}) {
    NoiseRig rig(profile);
    rig.h.app->current = ScreenEntry{ScreenId::Settings, 0, std::make_unique<CalibrationHost>(CalibrationPanel::Noise)};
    auto& host = static_cast<CalibrationHost&>(*rig.h.app->current.screen);
    const std::size_t replies = rig.app().pending_replies.size();
    host.noise.start(rig.app(), rig.app().now());
    rig.add_levels(60, -60.0F);
    // One frame moves the clock by the full 5 s, so it takes the queued levels and ends the
    // capture together.
    rig.h.step = std::chrono::seconds(5);
    rig.h.frame();
    ASSERT_TRUE(std::holds_alternative<as::noise::Calibrated>(host.noise.outcome)) << profile;
    ASSERT_FALSE(rig.h.audio->gates.empty());
    // The threshold reaches the running analysis with or without a profile; the saved line and the
    // pending storage reply depend on the profile.
    EXPECT_EQ(rig.h.audio->gates.back(), -54.0F);
    EXPECT_TRUE(has_text(rig.h, "Noise threshold: -54 dBFS"));
    EXPECT_EQ(has_text(rig.h, tr(Language::En, Text::threshold_saved)), profile);
    EXPECT_EQ(rig.app().pending_replies.size(), replies + (profile ? 1u : 0u));
  }
}

TEST(NoiseGateCapture, WithoutLiveInputItGivesTheHintAtOnce) {
  tarlumen::testing::LogCapture logs;
  NoiseRig rig;
  // Without analysis no frames can arrive, so the start gives the hint itself instead of leaving
  // the player to wait 5 s for the same result.
  rig.h.audio->has_analysis = false;
  rig.capture.start(rig.app(), rig.app().now());
  EXPECT_FALSE(rig.capture.recording.has_value());
  EXPECT_TRUE(std::holds_alternative<as::noise::NoSignal>(rig.capture.outcome));
  EXPECT_EQ(logs.count("noise capture is impossible: no microphone"), 1u);
}

}  // namespace
}  // namespace tarlumen::app
