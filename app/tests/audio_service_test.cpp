// AudioService on the fake host: device resolution and notices, the single retry on the
// defaults, start without input, the poll's events, histories, clock-pair admission, drift
// report, the stopped analysis thread, voice frames from a fake microphone, the repaint
// rule, and the failures of the start (input, device listing, analysis, unwinding).
#include "audio/service.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <numbers>
#include <thread>

#include "tarlumen/audio/device/fake_host.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::app::audio {
namespace {

namespace ta = tarlumen::audio;
using ta::device::DeviceConfig;
using ta::device::Direction;
using ta::device::FakeDeviceSpec;
using ta::device::FakeHost;
using ta::device::SampleFormat;
using N = AudioNotice;

// A device is either render (stereo F32) or capture (mono I16). The id is given bare here, while
// saved settings and the engine's output id carry the host's prefix: "spk" becomes "fake:spk".
FakeDeviceSpec device(std::string id, bool capture, std::uint32_t rate = 48000) {
  FakeDeviceSpec s;
  s.id = id;
  s.name = "Device " + id;
  s.render = !capture;
  s.capture = capture;
  s.config = DeviceConfig{static_cast<std::uint16_t>(capture ? 1 : 2), rate, std::nullopt,
                          capture ? SampleFormat::I16 : SampleFormat::F32};
  return s;
}

// The host and the settings of one test. Tests declare the rig before the service, so the service
// is destroyed first and the host is still there when its streams close.
struct Rig {
  FakeHost host;
  ProfileSettings settings;
  // Without a microphone there is neither a capture device nor a default input, which is how tests
  // get a service that plays but has no analysis thread feeding it messages of its own.
  explicit Rig(bool with_mic = true) {
    host.add_device(device("spk", false));
    host.set_default(Direction::Output, "spk");
    if (with_mic) {
      host.add_device(device("mic", true));
      host.set_default(Direction::Input, "mic");
    }
  }
  // Reads the settings at the moment of the call, so a test has to change them, and add its
  // devices, before this.
  std::expected<AudioService, AudioServiceError> start() { return AudioService::start(settings, std::nullopt, {}, &host); }
};

TEST(AudioService, StartsWithAnalysisGainsAndMonitor) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  rig.settings.gain_voice = 2.0f;
  rig.settings.gain_effects = 0.25f;
  rig.settings.monitor = true;
  rig.settings.input_device = "fake:mic";
  auto service = rig.start();
  ASSERT_TRUE(service.has_value()) << service.error().message();
  EXPECT_TRUE(service->analysis.has_value());
  EXPECT_TRUE(service->engine_handles.capture.has_value());
  EXPECT_EQ(service->noise_gate_dbfs, -50.0f);
  // The voice gain of 2.0 is limited to 1.5, while the effects gain of 0.25 is within range and
  // passes unchanged. Both values are exact in binary, so plain equality works.
  EXPECT_EQ(service->engine.bus_gains->voice.load(), 1.5f);
  EXPECT_EQ(service->engine.bus_gains->effects.load(), 0.25f);
  EXPECT_TRUE(service->engine.bus_gains->monitor_on());
  const auto& started = logs.once("audio started");
  EXPECT_EQ(started.field("input"), "Device mic");
  EXPECT_EQ(started.field("monitor_available"), "true");
  const auto r = service->poll();
  EXPECT_TRUE(r.notices.empty());
  // Opening the devices is not playback: the source and transport flags stay false until the
  // engine sends such events.
  EXPECT_FALSE(r.source_ready || r.started || r.finished);
  EXPECT_FALSE(service->last_pitch_time.has_value());
  logs.once("analysis thread started");
}

TEST(AudioService, MissingSavedDevicesUseTheDefaultsWithOneNotice) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  rig.settings.output_device = "fake:gone";
  // An id with another host's prefix is handled like an unplugged device: it is not in the
  // listing, so the default input replaces it.
  rig.settings.input_device = "wasapi:{0.0.1}";
  auto service = rig.start();
  ASSERT_TRUE(service.has_value());
  EXPECT_EQ(logs.count("the saved audio device is missing, using the default one"), 2u);
  // The missing ids were replaced before the engine tried to open anything, so the first attempt
  // succeeds and the retry path is not entered.
  EXPECT_EQ(logs.count("saved audio devices cannot be opened, trying defaults"), 0u);
  // Two devices were replaced and two warnings logged, but the player gets a single notice.
  // Polling hands the notices over and clears them, hence the empty second poll.
  EXPECT_EQ(service->poll().notices, std::vector<N>{N::DefaultDevicesUsed});
  EXPECT_TRUE(service->poll().notices.empty());
}

TEST(AudioService, SavedDevicesThatFailToOpenAreRetriedOnceWithTheDefaults) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  auto bad = device("bad", false);
  // The device is listed, so the saved id passes the lookup, and the failure comes later, when its
  // stream is built. That is the path to the retry, unlike a missing id.
  bad.build_error = "device busy";
  rig.host.add_device(bad);
  rig.settings.output_device = "fake:bad";
  auto service = rig.start();
  ASSERT_TRUE(service.has_value());
  EXPECT_EQ(logs.once("saved audio devices cannot be opened, trying defaults").field("error"),
            "audio stream error: device busy");
  EXPECT_EQ(service->engine.output.id, "fake:spk");
  EXPECT_EQ(service->poll().notices, std::vector<N>{N::DefaultDevicesUsed});
}

TEST(AudioService, NoDeviceAtAllFailsWithoutARetryAndLeavesNothingRunning) {
  tarlumen::testing::LogCapture logs;
  FakeHost empty;
  auto service = AudioService::start(ProfileSettings{}, std::nullopt, {}, &empty);
  ASSERT_FALSE(service.has_value());
  EXPECT_EQ(service.error().message(), "cannot start the audio engine: no default output device");
  // No device was saved, so the first attempt already used the defaults, and repeating it with the
  // same choice could not end differently.
  EXPECT_EQ(logs.count("saved audio devices cannot be opened, trying defaults"), 0u);
  EXPECT_TRUE(empty.streams().empty());
}

TEST(AudioService, WithoutInputTheServicePlaysAndReportsAnalysisUnavailable) {
  tarlumen::testing::LogCapture logs;
  Rig rig(false);
  auto service = rig.start();
  ASSERT_TRUE(service.has_value());
  EXPECT_FALSE(service->analysis.has_value());
  EXPECT_FALSE(service->engine_handles.capture.has_value());
  // The missing input arrives as an engine event, not as an error of the start. The start consumes
  // it and turns it into AnalysisUnavailable, so the first poll does not report a StreamFailed as
  // well.
  EXPECT_EQ(logs.once("audio input is unavailable").field("event"),
            "StreamError(\"input: no default input device\")");
  EXPECT_EQ(logs.once("audio started").field("input"), "none");
  EXPECT_EQ(service->poll().notices, std::vector<N>{N::AnalysisUnavailable});  // the event was consumed at start
}

TEST(AudioService, PollTurnsEngineEventsIntoNoticesOnce) {
  tarlumen::testing::LogCapture logs;
  Rig rig(false);
  auto service = rig.start();
  AudioPollResult r;
  // Events are handed in directly with one shared result, as if they had come in a single poll.
  // Two source errors then give one notice, though both are logged.
  service->handle_event({ta::EngineEvent::SourceError{"a"}}, r);
  service->handle_event({ta::EngineEvent::SourceError{"b"}}, r);
  service->handle_event({ta::EngineEvent::SourceReady{}}, r);
  service->handle_event({ta::EngineEvent::Transport{{ta::TransportEventKind::Started, 10, 0}}}, r);
  EXPECT_EQ(r.notices, std::vector<N>{N::SourceFailed});
  EXPECT_EQ(logs.count("audio source failed"), 2u);
  EXPECT_TRUE(r.source_ready && r.started && !r.finished);
  // The Started event also opens the first segment of the clock's timeline, so playback time can
  // be mapped from there on.
  EXPECT_EQ(service->clock_sync.timeline().segments().size(), 1u);

  // An Underruns event carries a running total, and the log shows the increase since the last one.
  // From 0 to 5 gives 5 new. A total that falls to 3 gives 0 new, since 3 - 5 would wrap in
  // unsigned arithmetic, and 3 becomes the base for the next comparison.
  service->handle_event({ta::EngineEvent::Underruns{5}}, r);
  service->handle_event({ta::EngineEvent::Underruns{3}}, r);
  const auto underruns = logs.with_message("output underruns");
  ASSERT_EQ(underruns.size(), 2u);
  EXPECT_EQ(underruns[0].field("new"), "5");
  EXPECT_EQ(underruns[1].field("new"), "0");
  EXPECT_EQ(service->underruns_seen, 3u);

  // A stream failure on the running stream comes after the notices left by start.
  rig.host.last_stream(Direction::Output)->raise({ta::device::StreamErrorReport::Kind::Failure, "unplugged"});
  // This is the first poll, so the notice kept from the start is still waiting; the calls above
  // wrote to r and did not touch it. Waiting notices come before those of new events.
  EXPECT_EQ(service->poll().notices, (std::vector<N>{N::AnalysisUnavailable, N::StreamFailed}));
  EXPECT_EQ(logs.once("audio stream failed").field("error"), "unplugged");
}

TEST(AudioService, HistoriesAreTrimmedInBlocks) {
  Rig rig(false);
  auto service = rig.start();
  // The 257th frame triggers a trim that drops the oldest 128 at once: 257 - 128 = 129 remain, and
  // the front is the frame of time 128. Cutting in blocks avoids moving the history for each new
  // frame.
  for (int i = 0; i < 257; ++i) {
    pitch::PitchFrame f;
    f.time_s = i;
    service->handle_message({AnalysisMessage::Pitch{f}});
  }
  ASSERT_EQ(service->frames.size(), 129u);
  EXPECT_EQ(service->frames.front().time_s, 128.0);
  EXPECT_EQ(service->last_pitch_time, 256.0);
  // Onsets follow the same scheme with smaller numbers: the 65th drops the oldest 32, leaving 33
  // that begin at time 32.
  for (int i = 0; i < 65; ++i) service->handle_message({AnalysisMessage::Onset{static_cast<double>(i), -10.0f}});
  ASSERT_EQ(service->onsets.size(), 33u);
  EXPECT_EQ(service->onsets.front().first, 32.0);
  // The level has no history; a new message replaces the pair.
  service->handle_message({AnalysisMessage::Level{0.5f, -6.0f}});
  EXPECT_EQ(service->level, (std::pair<float, float>{0.5f, -6.0f}));
}

TEST(AudioService, ClockPairsAreAdmittedAndTheDriftIsReportedEveryTenSeconds) {
  tarlumen::testing::LogCapture logs;
  Rig rig(false);
  auto service = rig.start();
  const double inf = std::numeric_limits<double>::infinity();
  // A pair with a non-finite time must not become the anchor, since the later mapping is computed
  // from it.
  service->handle_message({AnalysisMessage::ClockPair{inf, 1.0}});
  EXPECT_FALSE(service->clock_sync.anchor().has_value());
  // These pairs are 0.05 s apart, too close for the window: 1.00 is kept, 1.05 dropped, 1.10 kept,
  // 1.15 dropped.
  for (int i = 0; i < 4; ++i) service->handle_message({AnalysisMessage::ClockPair{1.0 + 0.05 * i, 2.0 + 0.05 * i}});
  EXPECT_EQ(service->clock_sync.window().size(), 2u);  // every second one dropped

  const auto t0 = std::chrono::steady_clock::now();
  // Too few pairs to report, but the ten-second timer still restarts here. That is why the poll at
  // 15 s, 4 s later, stays silent with enough pairs, and the one at 22 s, 11 s later, reports.
  service->poll_at(t0 + std::chrono::seconds(11));  // fewer than 50 pairs: nothing
  EXPECT_EQ(logs.count("clock drift"), 0u);
  for (int i = 1; i <= 60; ++i) {
    // A spacing of 0.125 s is wide enough for the pairs to be admitted, which lifts the window
    // over the 50 needed. The second clock gains 0.3 %, or 3000 ppm, and the report expected below
    // is still 0 ppm.
    service->handle_message({AnalysisMessage::ClockPair{1.25 + 0.125 * i, 2.25 + 0.125 * i * 1.003}});
  }
  service->poll_at(t0 + std::chrono::seconds(15));  // within ten seconds of the last report
  EXPECT_EQ(logs.count("clock drift"), 0u);
  service->poll_at(t0 + std::chrono::seconds(22));
  EXPECT_EQ(logs.once("clock drift").field("ppm"), "0");
}

TEST(AudioService, FakeMicrophoneBecomesVoicedFramesAndAStoppedThreadIsReportedOnce) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  auto service = rig.start();
  ASSERT_TRUE(service.has_value());
  auto mic = rig.host.last_stream(Direction::Input);
  std::vector<std::int16_t> tone(480);
  std::size_t voiced = 0;
  for (int block = 0; block < 100; ++block) {
    for (std::size_t i = 0; i < tone.size(); ++i) {
      // The time runs on across the blocks. A 10 ms block holds 2.2 periods of 220 Hz, so
      // restarting the phase in each one would put a jump at every boundary and spoil the pitch.
      const double t = static_cast<double>(block * 480 + i) / 48000;
      tone[i] = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 220 * t));
    }
    mic->capture_samples<std::int16_t>(tone);
  }
  // The samples are analysed on another thread, so the test polls until the results arrive. The
  // count starts from zero on each try because it covers the whole stored history, not just the
  // new frames.
  EXPECT_TRUE(tarlumen::testing::wait_until("50 voiced frames of the tone", [&] {
    service->poll();
    voiced = 0;
    for (const auto& f : service->frames) voiced += f.hz && std::abs(*f.hz - 220.0f) < 2.0f;
    return voiced >= 50;
  }));
  EXPECT_FALSE(service->clock_sync.window().empty());
  EXPECT_LT(service->level.second, 0.0f);

  // Stopping the thread behind the service's back stands for one that ended by itself. The service
  // notices it while polling and reports it once, not on each later poll.
  service->analysis->send({AnalysisCommand::Stop{}});
  EXPECT_TRUE(tarlumen::testing::wait_until("the stopped analysis thread's notice", [&] {
    const auto r = service->poll();
    return std::find(r.notices.begin(), r.notices.end(), N::AnalysisStopped) != r.notices.end();
  }));
  EXPECT_TRUE(service->poll().notices.empty());
  logs.once("the analysis thread has stopped");
}

TEST(AudioService, ReleaseStopsTheEngineBeforeTheAnalysisThread) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  {
    // The inner scope destroys the service while the rig and the log capture live on, so the
    // shutdown can be examined afterwards.
    auto service = rig.start();
    ASSERT_TRUE(service.has_value());
  }
  const auto records = logs.records();
  // The record count serves as "not found". The two assertions below rule it out first; otherwise
  // a missing engine line would fail the order check misleadingly and a missing analysis line
  // could pass it.
  std::size_t engine_at = records.size(), analysis_at = records.size();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].message == "audio engine stopped") engine_at = i;
    if (records[i].message == "analysis thread stopped") analysis_at = i;
  }
  ASSERT_LT(engine_at, records.size());
  ASSERT_LT(analysis_at, records.size());
  EXPECT_LT(engine_at, analysis_at);
  for (const auto& s : rig.host.streams()) EXPECT_TRUE(s->closed());
}

// The saved input can be found but its stream does not build: the output plays, the input
// is reported unavailable and no analysis runs.
TEST(AudioService, ASelectedInputWhoseStreamFailsToBuildPlaysWithoutAnalysis) {
  tarlumen::testing::LogCapture logs;
  // The rig adds no microphone of its own, so the one with the build error can take the id "mic"
  // and be the default too. Falling back to the default input therefore cannot help.
  Rig rig(false);
  auto mic = device("mic", true);
  mic.build_error = "device busy";
  rig.host.add_device(mic);
  rig.host.set_default(Direction::Input, "mic");
  rig.settings.input_device = "fake:mic";
  auto service = rig.start();
  ASSERT_TRUE(service.has_value()) << service.error().message();
  EXPECT_FALSE(service->analysis.has_value());
  EXPECT_FALSE(service->engine_handles.capture.has_value());
  EXPECT_EQ(service->engine.output.id, "fake:spk");
  EXPECT_NE(logs.once("audio input is unavailable").field("event").find("device busy"), std::string::npos);
  EXPECT_EQ(logs.once("audio started").field("input"), "none");
  // Searched rather than compared as a whole: the test requires this notice and leaves open
  // whether others accompany it.
  const auto notices = service->poll().notices;
  EXPECT_NE(std::find(notices.begin(), notices.end(), N::AnalysisUnavailable), notices.end());
}

// The host cannot list its devices: the saved ids are passed on as they are, with a warning
// for each, and the engine starts on them.
TEST(AudioService, AFailingDeviceListingKeepsTheSavedDevices) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  // With no listing, the service cannot tell whether a saved device exists. Treating that as
  // missing would replace a choice that may well work, so the ids go to the engine unchecked.
  rig.host.fail_enumeration("enumeration refused");
  rig.settings.output_device = "fake:spk";
  rig.settings.input_device = "fake:mic";
  auto service = rig.start();
  ASSERT_TRUE(service.has_value()) << service.error().message();
  const auto warnings = logs.with_message("cannot list audio devices");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].field("error").find("enumeration refused"), std::string::npos);
  EXPECT_EQ(logs.count("the saved audio device is missing, using the default one"), 0u);
  EXPECT_EQ(service->engine.output.id, "fake:spk");
  EXPECT_TRUE(service->analysis.has_value());
}

// A microphone whose rate the analysis cannot take: the engine plays on, the analysis is
// reported unavailable with the reason in the log.
TEST(AudioService, AnalysisThatCannotStartIsLoggedAndReported) {
  tarlumen::testing::LogCapture logs;
  Rig rig(false);
  // The input itself is a valid default device; it is the rate of 4000 Hz that the analysis
  // refuses. The failure therefore comes after the engine's, and a single "audio started" shows
  // that the engine is not restarted for it.
  rig.host.add_device(device("slow-mic", true, 4000));
  rig.host.set_default(Direction::Input, "slow-mic");
  auto service = rig.start();
  ASSERT_TRUE(service.has_value()) << service.error().message();
  EXPECT_FALSE(service->analysis.has_value());
  const auto failed = logs.once("cannot start voice analysis");
  EXPECT_EQ(failed.level, log::Level::Error);
  EXPECT_EQ(failed.field("error"), "input sample rate 4000 Hz is not supported");
  EXPECT_EQ(logs.count("audio started"), 1u);
  EXPECT_EQ(service->poll().notices, std::vector<N>{N::AnalysisUnavailable});
}

// The analysis thread asks for repaints while the frames were taken less than 0.5 s ago, and
// when the taking time lies ahead of the poll's clock (a clock that went back).
TEST(AudioService, RepaintsAreWantedWhileFramesWereTakenLessThanHalfASecondAgo) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  auto service = rig.start();
  ASSERT_TRUE(service.has_value());
  ASSERT_TRUE(service->analysis.has_value());
  const auto now = std::chrono::steady_clock::now();
  using std::chrono::milliseconds;
  struct Case {
    std::optional<AudioService::Instant> taken;
    bool wanted;
  };
  // The limit is strict: at 499 ms repaints are wanted, at 500 ms no longer. A taking time 3 s
  // ahead gives an age of -3000 ms, which is below the limit and counts as fresh. Without a taking
  // time nothing is wanted.
  const Case cases[] = {{std::nullopt, false},         {now, true},
                        {now - milliseconds(499), true}, {now - milliseconds(500), false},
                        {now - milliseconds(5000), false}, {now + milliseconds(3000), true}};
  for (const Case& c : cases) {
    service->frames_taken_at = c.taken;
    // The poll gets the same instant the cases were computed from, so the ages are exact and the
    // 499/500 boundary does not depend on how fast the test runs.
    service->poll_at(now);
    EXPECT_EQ(service->analysis->repaint_wanted(), c.wanted)
        << (c.taken ? std::chrono::duration_cast<milliseconds>(now - *c.taken).count() : -1);
  }
}

// A failure part-way through the start (here a log sink that throws once the engine and the
// analysis run): everything already started is released on the way out.
TEST(AudioService, EverythingIsReleasedWhenTheStartUnwinds) {
  // A local type that nothing else can throw, so the expectation below matches just the sink's
  // exception.
  struct Thrown {};
  struct ThrowingSink final : log::Sink {
    // Taken when the sink is built, on the test's thread. The sink throws on that thread alone,
    // because an exception escaping the analysis thread would end the process.
    std::thread::id caller = std::this_thread::get_id();
    void write(const log::Record& record) override {
      if (record.message == "audio started" && std::this_thread::get_id() == caller) throw Thrown{};
    }
  };
  tarlumen::testing::LogCapture logs;
  Rig rig;
  auto sink = std::make_shared<ThrowingSink>();
  // Added after the start of the log capture and removed right after the throw, which EXPECT_THROW
  // has caught by then. Left in place, it would throw in later tests that start audio on this
  // thread.
  log::add_sink(sink);
  EXPECT_THROW((void)rig.start(), Thrown);
  log::remove_sink(sink);
  // Output and input had both been opened before the throw; without this check the loop below
  // would pass on an empty list.
  ASSERT_EQ(rig.host.streams().size(), 2u);
  for (const auto& s : rig.host.streams()) EXPECT_TRUE(s->closed());
  EXPECT_EQ(logs.count("analysis thread started"), 1u);
  EXPECT_EQ(logs.count("analysis thread stopped"), 1u);
  EXPECT_EQ(logs.count("audio engine stopped"), 1u);
}

}  // namespace
}  // namespace tarlumen::app::audio
