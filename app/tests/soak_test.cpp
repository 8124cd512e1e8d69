// The soak driver on a fake clock, a fake audio service and recording screens: when the run
// starts, every way it fails, the session restarts, the minute record and the verdict.
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/audio_port.hpp"
#include "app_fixture.hpp"
#include "tarlumen/audio/device/fake_host.hpp"
#include "fake_session_audio.hpp"
#include "soak/soak.hpp"
#include "tarlumen/app_testing/fake_audio_port.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app {
namespace {

using namespace std::chrono_literals;
using testing::AppHarness;

// Runs the whole App with a soak requested. The audio state is shared with the fake service, so a
// test can alter counters, notices or errors while the run goes on, and the next frame sees them.
struct SoakRig : AppHarness {
  std::shared_ptr<testing::FakeAudioState> audio = std::make_shared<testing::FakeAudioState>();
  testing::FakeSessionAudio session_audio;
  ExitCodeCell cell;

  // The App is started first and the soak requested afterwards. With audio_wanted false the App
  // does not start audio by itself, which serves the timeout case and the test that installs its
  // own service.
  explicit SoakRig(std::uint32_t minutes = 1, bool audio_wanted = true) {
    audio->session = &session_audio;
    start([&](AppDeps& deps, storage::Storage&) { deps.start_audio = testing::fake_audio_starter(audio); });
    app->audio_status.wanted = audio_wanted;
    app->audio_status.restart_requested = audio_wanted;
    platform::RunOptions options;
    options.soak_minutes = minutes;
    app->set_run_options(options, cell);
  }
  // Time moves only here and before the App runs, so the frame sees the clock at the end of the
  // step. That makes the limits testable to the millisecond.
  void frame(std::chrono::milliseconds step = 16ms) {
    advance(step);
    app->ui(AppInput{});
  }
  // A minimized window gets logic without ui, so the soak has to keep time and reach its verdict
  // from logic alone.
  void hidden_frame(std::chrono::milliseconds step = 16ms) {
    advance(step);
    app->logic(AppInput{.minimized = true});
  }
  // Frames until the run is running: the first frame, the audio start, then 2 s.
  void run_until_started() {
    frame();
    frame();
    // Four steps of 500 ms make up the 2 s wait and the fifth is spare. The state check stops the
    // loop at once, so no running time is used up beyond the start.
    for (int i = 0; i < 5 && !std::holds_alternative<soak::Running>(run().state()); ++i) frame(500ms);
    ASSERT_TRUE(std::holds_alternative<soak::Running>(run().state()));
  }
  // Throws unless the run is in the Running state, so call it only after the start and before the
  // verdict.
  const soak::Running& running() const { return std::get<soak::Running>(run().state()); }
  // The App's soak tool mode.
  soak::SoakRun& run() const { return dynamic_cast<soak::SoakRun&>(*app->run.soak_mode); }
};

TEST(SoakStart, TwoSecondsAfterTheFirstAudioFrameNotAfterTheRequest) {
  tarlumen::testing::LogCapture capture;
  SoakRig rig;
  EXPECT_EQ(capture.once("soak requested").field("minutes"), "1");
  // The exit code is a failure from the moment of the request and becomes 0 only with a pass, so a
  // run cut short at any point cannot look like a success.
  EXPECT_EQ(rig.cell.get(), 1);
  rig.advance(10s);  // the request is old, the audio new
  rig.frame();
  rig.frame();  // the audio starts here
  ASSERT_TRUE(rig.app->audio);
  // One millisecond short of 2 s still waits, and the next one starts the run: the limit itself
  // counts as reached. Had the wait been measured from the request, the earlier 10 s would have
  // started it already.
  rig.frame(1999ms);
  EXPECT_TRUE(std::holds_alternative<soak::Waiting>(rig.run().state()));
  EXPECT_EQ(capture.count("soak started"), 0U);
  rig.frame(1ms);
  ASSERT_TRUE(std::holds_alternative<soak::Running>(rig.run().state()));
  const log::Record started = capture.once("soak started");
  EXPECT_EQ(started.field("minutes"), "1");
  EXPECT_EQ(started.field("has_input"), "true");
  EXPECT_GE(std::stoi(started.field("cores")), 1);
  EXPECT_EQ(rig.audio->silenced, 1);
  EXPECT_EQ(rig.app->current_id(), ScreenId::Game);
  EXPECT_TRUE(rig.app->handover.prepared.has_value());
  // The loaded session is longer than a minute, so a one-minute run ends with no session
  // completed.
  EXPECT_GT(std::stod(capture.once("soak session loading").field("duration_s")), 60.0);
  EXPECT_EQ(rig.running().sessions, 0U);
  EXPECT_EQ(rig.cell.get(), 1);
}

TEST(SoakStart, FailuresBeforeTheRunStarts) {
  struct Case {
    const char* name;
    std::function<void(SoakRig&)> act;
    const char* reason;
  };
  const Case cases[] = {
      {"recorded start failure",
       [](SoakRig& r) {
         // The error must be in place before the frames, because the App tries to start the audio
         // in the second one.
         r.audio->start_error = "cannot start the audio engine";
         r.frame();
         r.frame();
       },
       "audio output is not available"},
      {"no audio for 30 s",
       [](SoakRig& r) {
         r.frame();
         // The first frame has already used 16 ms, so this step lands on exactly 30 s, which is
         // still allowed; the next millisecond fails.
         r.frame(30s - 16ms);  // exactly 30 s after the request
         EXPECT_FALSE(r.run().finished());
         r.frame(1ms);
       },
       "audio did not start"},
      {"the stream dies during the wait",
       [](SoakRig& r) {
         r.frame();
         r.frame();
         // The harmless notice comes first on purpose: the driver has to look through the whole
         // list and not stop at its first entry.
         r.audio->notices = {AudioNoticeCode::DefaultDevicesUsed, AudioNoticeCode::StreamFailed};
         r.frame(500ms);
       },
       "audio stream failed"},
      {"no source can be loaded",
       [](SoakRig& r) {
         // The audio itself starts normally here. The missing session interface shows only once
         // the 2 s are over and the run tries to load its source.
         r.audio->session = nullptr;
         r.frame();
         r.frame();
         r.frame(2s);
       },
       "audio source failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tarlumen::testing::LogCapture capture;
    // The timeout case is picked out by its name, so renaming it in the table means changing this
    // comparison too.
    SoakRig rig(1, std::string_view(c.name) != "no audio for 30 s");
    c.act(rig);
    ASSERT_TRUE(rig.run().finished());
    const log::Record result = capture.once("soak result");
    EXPECT_EQ(result.field("result"), "fail");
    EXPECT_EQ(result.field("reason"), c.reason);
    // From Waiting the run's figures are zeros and the CPU share is absent.
    for (const char* zero : {"elapsed_s", "sessions", "underruns", "device_xruns", "panics"}) {
      EXPECT_EQ(result.field(zero), "0") << zero;
    }
    // The share of CPU needs a starting point taken when the run begins, so here the field is left
    // out and not written as zero.
    EXPECT_FALSE(result.has_field("cpu_percent"));
    EXPECT_EQ(rig.cell.get(), 1);
    EXPECT_EQ(rig.host->closes, 1);
    EXPECT_NE(rig.app->current_id(), ScreenId::Game);
  }
}

TEST(SoakSessions, RestartOnlyAfterAResult) {
  {
    tarlumen::testing::LogCapture capture;
    SoakRig rig(5);
    rig.run_until_started();
    // The game screen took the prepared session and left it finished.
    ASSERT_TRUE(rig.app->handover.prepared.has_value());
    // Moving from an optional leaves it engaged with a moved-out value, so the reset is needed to
    // show that no prepared session remains.
    rig.app->handover.finished = std::move(rig.app->handover.prepared);
    rig.app->handover.prepared.reset();
    // The scripted screen asks for Results, as after a real game. The driver must take the
    // finished session and open the next game in its place.
    rig.script->ui_returns[ScreenId::Game] = Navigation::replace(ScreenId::Results);
    rig.script->events.clear();
    rig.frame();
    EXPECT_EQ(rig.running().sessions, 1U);
    EXPECT_FALSE(rig.app->handover.finished.has_value());
    EXPECT_TRUE(rig.app->handover.prepared.has_value());
    EXPECT_EQ(rig.app->current_id(), ScreenId::Game);
    // The new screen is entered before the old one is dropped, and no event of a results screen
    // appears in between.
    EXPECT_EQ(rig.script->events, (std::vector<std::string>{"ui game", "exit game", "enter game", "drop game"}));
    EXPECT_FALSE(rig.run().finished());
    EXPECT_EQ(capture.count("soak session loading"), 2U);
  }
  // Without a finished session in the handover, leaving the game is a failure whichever way it is
  // asked for: replacing, closing or going back.
  for (const Navigation leave : {Navigation::replace(ScreenId::Results), Navigation::close(),
                                 Navigation::back_to(ScreenId::MainMenu)}) {
    tarlumen::testing::LogCapture capture;
    SoakRig rig(5);
    rig.run_until_started();
    rig.script->ui_returns[ScreenId::Game] = leave;
    rig.frame();
    EXPECT_EQ(capture.once("soak result").field("reason"), "session ended without a result");
    EXPECT_EQ(rig.app->current_id(), ScreenId::Game);  // nothing more opens while the window closes
    EXPECT_EQ(rig.cell.get(), 1);
  }
}

TEST(SoakSessions, ASessionPastItsLimitFails) {
  tarlumen::testing::LogCapture capture;
  // An hour is requested so that the session's limit comes well before the end of the run.
  SoakRig rig(60);
  rig.run_until_started();
  const auto limit = rig.running().session_limit;
  // The cast rounds down, so this step cannot overshoot the limit. A session exactly at its limit
  // is still accepted.
  rig.frame(std::chrono::duration_cast<std::chrono::milliseconds>(limit));
  EXPECT_FALSE(rig.run().finished());
  rig.frame(1ms);
  EXPECT_EQ(capture.once("soak result").field("reason"), "session did not finish in time");
}

TEST(SoakSessions, FailuresWhileRunning) {
  struct Case {
    std::function<void(SoakRig&)> act;
    const char* reason;
  };
  // Unavailable analysis is tolerated, so the first case fails for its second notice. In the
  // second case both notices are fatal, and the stopped analysis is the one reported.
  const Case cases[] = {
      {[](SoakRig& r) { r.audio->notices = {AudioNoticeCode::AnalysisUnavailable, AudioNoticeCode::SourceFailed}; },
       "audio source failed"},
      {[](SoakRig& r) { r.audio->notices = {AudioNoticeCode::AnalysisStopped, AudioNoticeCode::StreamFailed}; },
       "analysis thread stopped"},
      {[](SoakRig& r) { r.app->audio.reset(); }, "audio output is not available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    tarlumen::testing::LogCapture capture;
    SoakRig rig(5);
    rig.run_until_started();
    c.act(rig);
    rig.frame();
    const log::Record result = capture.once("soak result");
    EXPECT_EQ(result.field("reason"), c.reason);
    // Once the run has started, a failed result carries the CPU share as well, unlike a failure
    // while waiting.
    EXPECT_TRUE(result.has_field("cpu_percent"));
  }
}

// Runs a one-minute soak to its verdict, half of it in hidden frames.
log::Record one_minute(SoakRig& rig, tarlumen::testing::LogCapture& capture,
                       const std::function<void(SoakRig&)>& midway = {}) {
  rig.run_until_started();
  for (int s = 0; s < 30; ++s) rig.frame(1s);
  // The change comes 30 s in, after the starting counts were taken, so whatever it adds counts
  // against this run.
  if (midway) midway(rig);
  // 30 visible and 29 hidden seconds make 59, where neither the minute record nor the verdict may
  // exist yet. The 60th second brings both.
  for (int s = 0; s < 29; ++s) rig.hidden_frame(1s);
  EXPECT_EQ(capture.count("soak"), 0U);
  EXPECT_FALSE(rig.run().finished());
  rig.hidden_frame(1s);
  EXPECT_TRUE(rig.run().finished());
  return capture.once("soak result");
}

TEST(SoakVerdict, OneMinuteWritesOneRecordAndPasses) {
  tarlumen::testing::LogCapture capture;
  SoakRig rig;
  // In order: underruns, device xruns, dropped input and dropped analysis. The first two are
  // reported as the increase since the start, so 7 and 2 become 0. The last two are reported as
  // they stand and do not stop the run from passing.
  rig.audio->counters = {7, 2, 11, 13};
  rig.audio->timing = CaptureTiming{480000, 48000, 9.95};
  const log::Record result = one_minute(rig, capture);
  const log::Record minute = capture.once("soak");
  EXPECT_EQ(minute.field("minute"), "1");
  EXPECT_EQ(minute.field("underruns"), "0");  // since the start, whose count was 7
  EXPECT_EQ(minute.field("device_xruns"), "0");
  EXPECT_EQ(minute.field("input_dropped"), "11");
  EXPECT_EQ(minute.field("analysis_dropped"), "13");
  EXPECT_EQ(minute.field("sessions"), "0");
  // The flag is true although half of the minute was visible.
  EXPECT_EQ(minute.field("hidden"), "true");
  EXPECT_TRUE(minute.has_field("fps"));
  EXPECT_TRUE(minute.has_field("frame_p99_ms"));
  EXPECT_TRUE(minute.has_field("mic_to_screen_ms"));
  EXPECT_TRUE(minute.has_field("cpu_percent"));
  EXPECT_EQ(result.field("result"), "pass");
  EXPECT_EQ(result.field("reason"), "no dropouts");
  EXPECT_EQ(result.field("elapsed_s"), "60");
  EXPECT_EQ(result.field("panics"), "0");
  EXPECT_EQ(rig.cell.get(), 0);
  EXPECT_EQ(rig.host->closes, 1);

  // Finished is final: later frames and the close change nothing.
  rig.frame(1s);
  rig.app->check_close(true);
  EXPECT_EQ(capture.count("soak result"), 1U);
  EXPECT_EQ(rig.cell.get(), 0);
}

TEST(SoakVerdict, DropoutsAndPanics) {
  {
    tarlumen::testing::LogCapture capture;
    SoakRig rig;
    // A single device xrun after the start is enough to fail the run.
    const log::Record result = one_minute(rig, capture, [](SoakRig& r) { r.audio->counters.device_xruns += 1; });
    EXPECT_EQ(result.field("reason"), "audio dropouts");
    EXPECT_EQ(result.field("device_xruns"), "1");
    EXPECT_EQ(rig.cell.get(), 1);
  }
  {
    // A job that throws on the task pool is a caught panic; it wins over the dropouts.
    tarlumen::testing::LogCapture capture;
    SoakRig rig;
    const log::Record result = one_minute(rig, capture, [](SoakRig& r) {
      r.audio->counters.underruns += 3;
      // The job has to be finished before the clock moves on, or its exception might be counted
      // only after the verdict. Polling waits for it in real time, since the fake clock does not
      // drive the pool.
      auto handle = r.app->pool.spawn([]() -> int { throw std::runtime_error("broken job"); });
      while (!handle.poll()) std::this_thread::sleep_for(1ms);
    });
    EXPECT_EQ(result.field("reason"), "a panic was caught");
    EXPECT_EQ(result.field("panics"), "1");
    EXPECT_EQ(result.field("underruns"), "3");
    EXPECT_EQ(rig.cell.get(), 1);
  }
}

// The real audio service on the fake device host: the run mutes every bus, and an output
// block that the source cannot fill is an underrun that fails the run.
TEST(SoakVerdict, AnUnderrunOfTheEngineIsADropout) {
  namespace ta = tarlumen::audio;
  // Declared before the rig, so it is destroyed after the App and the service that runs on these
  // devices.
  ta::device::FakeHost devices;
  // Adds a stereo float output and a mono 16-bit microphone, both at 48 kHz and both set as
  // defaults, so the service can start without any device chosen in the settings.
  for (const bool capture : {false, true}) {
    ta::device::FakeDeviceSpec spec;
    spec.id = capture ? "mic" : "spk";
    spec.name = spec.id;
    spec.render = !capture;
    spec.capture = capture;
    spec.config = ta::device::DeviceConfig{static_cast<std::uint16_t>(capture ? 1 : 2), 48000, std::nullopt,
                                           capture ? ta::device::SampleFormat::I16 : ta::device::SampleFormat::F32};
    devices.add_device(spec);
    devices.set_default(capture ? ta::device::Direction::Input : ta::device::Direction::Output, spec.id);
  }
  tarlumen::testing::LogCapture capture;
  // Audio is not requested from the App, which would otherwise start the rig's fake service. The
  // real one is put in its place below, and the 2 s wait then runs on it.
  SoakRig rig(1, false);
  auto service = audio::AudioService::start(rig.app->settings, std::nullopt, {}, &devices);
  ASSERT_TRUE(service.has_value()) << service.error().message();
  rig.app->audio = std::make_unique<ServiceAudioPort>(std::move(*service));
  const log::Record result = one_minute(rig, capture, [&](SoakRig& r) {
    EXPECT_EQ(capture.with_message("bus gain set").size(), 8U);  // the start's four, then the soak's four at 0
    // A source whose feeder never writes: the session's own feeder may keep pace with the fake
    // device (it does on a slow build), so it cannot be counted on to fall behind.
    auto [feed, samples] = ta::ring_buffer<float>(2 * 4800);
    r.app->audio->session_audio()->send(ta::RenderCommand{ta::RenderCommand::SetSource{std::make_unique<ta::RtSource>(
        ta::RtSource{std::move(samples), 0, ta::Bus::Music, std::make_shared<std::atomic<bool>>(false)})}});
    // Playback starts after the empty source is set, so the output asks for samples that never
    // arrive.
    r.app->audio->session_audio()->send(ta::RenderCommand{ta::RenderCommand::Play{}});
    (void)devices.last_stream(ta::device::Direction::Output)->render(48000 * 30);
  });
  EXPECT_EQ(result.field("reason"), "audio dropouts");
  // How many blocks run short depends on the engine, so only a count other than zero is required.
  EXPECT_NE(result.field("underruns"), "0");
  EXPECT_EQ(rig.cell.get(), 1);
}

TEST(SoakVerdict, ClosingTheWindowEndsTheRun) {
  tarlumen::testing::LogCapture capture;
  SoakRig rig(5);
  rig.run_until_started();
  rig.frame(10s);
  rig.app->ui(AppInput{.close_requested = true});
  const log::Record result = capture.once("soak result");
  EXPECT_EQ(result.field("reason"), "window closed before the run ended");
  // Elapsed time is counted from the start of the run, so the wait for the audio is not part of
  // the 10 s.
  EXPECT_EQ(result.field("elapsed_s"), "10");
  EXPECT_EQ(rig.cell.get(), 1);
}

}  // namespace
}  // namespace tarlumen::app
