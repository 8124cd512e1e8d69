// AudioEngine on the fake host: start with and without input, rates that rule out the
// monitor, gains, clip loading and playback, the poll's events and warnings, and the drop.
#include "tarlumen/audio/engine.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "tarlumen/audio/device/fake_host.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::audio {
namespace {

using device::DeviceConfig;
using device::Direction;
using device::FakeDeviceSpec;
using device::FakeHost;
using device::SampleFormat;

// The fake host gets a stereo F32 default output and, unless with_mic is false, a mono I16 default
// input. The two rates are separate so a test can make them differ. config() hands out the address
// of the host member, so a Rig must stay where it is while a config made from it is in use.
struct Rig {
  FakeHost host;
  explicit Rig(std::uint32_t in_rate = 48000, std::uint32_t out_rate = 48000, bool with_mic = true) {
    FakeDeviceSpec spk;
    spk.id = "spk";
    spk.name = "Speakers";
    spk.config = DeviceConfig{2, out_rate, std::nullopt, SampleFormat::F32};
    host.add_device(spk);
    host.set_default(Direction::Output, "spk");
    if (with_mic) {
      FakeDeviceSpec mic;
      mic.id = "mic";
      mic.name = "Mic";
      mic.render = false;
      mic.capture = true;
      mic.config = DeviceConfig{1, in_rate, std::nullopt, SampleFormat::I16};
      host.add_device(mic);
      host.set_default(Direction::Input, "mic");
    }
  }
  // With both device ids left empty, the engine takes the defaults set in the constructor. The
  // tests see 512 again as the buffer_frames field and as a Fixed(512) stream request.
  EngineConfig config() { return EngineConfig{std::nullopt, std::nullopt, true, 512, &host}; }
};

TEST(Engine, StartsWithInputAtOneRateWithMonitor) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  auto engine = AudioEngine::start(rig.config());
  ASSERT_TRUE(engine.has_value()) << engine.error().message();
  // The host puts "fake:" before the spec's id, so "spk" is reported as "fake:spk". A config that
  // names a device must use this longer form.
  EXPECT_EQ(engine->output.id, "fake:spk");
  EXPECT_EQ(engine->input_rate, 48000u);
  EXPECT_TRUE(engine->monitor_available);
  EXPECT_TRUE(engine->capture.has_value());
  EXPECT_TRUE(engine->music_reference.has_value());
  const auto& started = logs.once("audio engine started");
  EXPECT_EQ(started.field("input"), "Mic");
  EXPECT_EQ(started.field("buffer_frames"), "512");
  engine->set_monitor(true);
  EXPECT_TRUE(engine->bus_gains->monitor_on());
  logs.once("monitor switched");
  EXPECT_TRUE(engine->poll_events().empty());

  // Both stream handles are fetched while the engine lives, so closed() can still be asked of them
  // after it is destroyed.
  auto out = rig.host.last_stream(Direction::Output);
  auto in = rig.host.last_stream(Direction::Input);
  EXPECT_EQ(out->request.buffer.text(), "Fixed(512)");
  { auto moved = std::move(*engine); }
  // The engine was moved into the inner scope and destroyed at its brace, which wrote this record
  // and closed both streams. The moved-from object in the outer variable lives until the test
  // ends, so it cannot be the source of the record.
  EXPECT_EQ(logs.once("audio engine stopped").field("underruns"), "0");
  EXPECT_TRUE(out->closed());
  EXPECT_TRUE(in->closed());
}

TEST(Engine, MissingInputStartsOutputOnlyAndReportsOnFirstPoll) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  auto config = rig.config();
  // The default mic is still present, but an explicit id that is not found does not fall back to
  // it. The engine runs without input instead.
  config.input_device = "fake:gone";
  auto engine = AudioEngine::start(config);
  ASSERT_TRUE(engine.has_value());
  EXPECT_FALSE(engine->input_rate.has_value());
  EXPECT_FALSE(engine->capture.has_value());
  EXPECT_FALSE(engine->music_reference.has_value());
  EXPECT_FALSE(engine->monitor_available);
  EXPECT_EQ(logs.once("input device is unavailable, engine starts without input").field("error"),
            "audio device not found: fake:gone");
  // The input failed during start, before anyone could poll. The error is kept and handed out by
  // the first poll with "input: " in front, and the second poll is empty.
  auto events = engine->poll_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<EngineEvent::StreamError>(events[0].value).text, "input: audio device not found: fake:gone");
  EXPECT_TRUE(engine->poll_events().empty());
  EXPECT_EQ(rig.host.last_stream(Direction::Input), nullptr);
}

TEST(Engine, DifferentRatesHaveCaptureAndReferenceButNoMonitor) {
  tarlumen::testing::LogCapture logs;
  // The monitor needs input and output at one rate. At 44100 against 48000 capture and the music
  // reference still exist, and a request to switch the monitor on is logged and leaves the gain
  // state off.
  Rig rig(44100, 48000);
  auto engine = AudioEngine::start(rig.config());
  ASSERT_TRUE(engine.has_value());
  EXPECT_EQ(engine->input_rate, 44100u);
  EXPECT_TRUE(engine->capture.has_value());
  EXPECT_TRUE(engine->music_reference.has_value());
  EXPECT_FALSE(engine->monitor_available);
  engine->set_monitor(true);
  EXPECT_FALSE(engine->bus_gains->monitor_on());
  EXPECT_EQ(logs.once("monitor is unavailable, request ignored").field("on"), "true");
}

TEST(Engine, OutputFailureFailsTheStartAndLeavesNothingRunning) {
  Rig rig(48000, 48000, true);
  // A host with no devices has no default output, so the start fails outright, whereas a missing
  // input is tolerated.
  FakeHost none;
  EXPECT_EQ(AudioEngine::start(EngineConfig{std::nullopt, std::nullopt, true, 512, &none}).error(),
            AudioError::no_default_device("output"));
  FakeDeviceSpec bad;
  bad.id = "bad";
  bad.name = "Bad";
  bad.build_error = "busy";
  rig.host.add_device(bad);
  auto config = rig.config();
  config.output_device = "fake:bad";
  EXPECT_EQ(AudioEngine::start(config).error(), AudioError::stream("busy"));
  // The rig has a working mic, so an input stream may exist by the time the output fails; each
  // stream the host knows of must be closed. The loop also passes when none was made.
  for (const auto& s : rig.host.streams()) EXPECT_TRUE(s->closed());
}

TEST(Engine, BusGainsAreSanitised) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  auto engine = AudioEngine::start(rig.config());
  struct Case {
    float in, stored;
  };
  // Values that are not finite become 0 and mute the bus: infinity is not capped at the 1.5
  // maximum as 2.0 is. Negative gains rise to 0, and 0.7 lies in range and is stored unchanged.
  const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0.0f},
                        {std::numeric_limits<float>::infinity(), 0.0f},
                        {2.0f, 1.5f},
                        {-0.3f, 0.0f},
                        {0.7f, 0.7f}};
  for (const Case& c : cases) {
    engine->set_bus_gain(Bus::Voice, c.in);
    EXPECT_EQ(engine->bus_gains->voice.load(), c.stored);
  }
  EXPECT_EQ(logs.with_message("bus gain set").back().field("bus"), "Voice");
}

TEST(Engine, StreamReportsUnderrunsAndOverrunsArePolledOnce) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  auto engine = AudioEngine::start(rig.config());
  auto out = rig.host.last_stream(Direction::Output);
  out->raise({device::StreamErrorReport::Kind::Glitch, "xrun"});
  out->raise({device::StreamErrorReport::Kind::Warning, "odd"});
  out->raise({device::StreamErrorReport::Kind::Failure, "device lost"});
  // The counters are set by hand in place of running streams. Of the six conditions raised here,
  // three become events: the failure, the underruns and the overruns, in that order. The glitch,
  // the warning and the dropped events only reach the log.
  engine->shared->underruns.store(3);
  engine->capture_stats->overrun_frames.store(480);
  engine->shared->dropped_events.store(2);
  auto events = engine->poll_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(std::get<EngineEvent::StreamError>(events[0].value).text, "device lost");
  EXPECT_EQ(std::get<EngineEvent::Underruns>(events[1].value).total, 3u);
  EXPECT_EQ(std::get<EngineEvent::InputOverruns>(events[2].value).total_frames, 480u);
  EXPECT_EQ(logs.once("audio stream glitch").field("total"), "1");
  logs.once("audio stream warning");
  logs.once("transport events dropped");
  // The events carry totals, so the poll has to remember what it has already reported. With the
  // counters unchanged, a second poll must add neither an event nor a log record.
  const std::size_t before = logs.records().size();
  EXPECT_TRUE(engine->poll_events().empty());
  EXPECT_EQ(logs.records().size(), before);
}

TEST(Engine, ClipPlaysThroughTheOutputStream) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  auto engine = AudioEngine::start(rig.config());
  AudioClip bad;
  bad.sample_rate = 48000;
  EXPECT_EQ(engine->load_clip(bad, 0.0, Bus::Music).error(),
            AudioError::invalid_param("clip must have channels and a sample rate"));

  AudioClip clip;
  clip.sample_rate = 48000;
  clip.channels = 1;
  // One second at a constant level, so a rendered sample can be checked without knowing its exact
  // position in the clip.
  clip.samples.assign(48000, 0.25f);
  ASSERT_TRUE(engine->load_clip(clip, 0.0, Bus::Music).has_value());
  bool ready = false;
  ASSERT_TRUE(tarlumen::testing::wait_until("the clip to be ready", [&] {
    // A poll hands each event out once, so the flag has to keep its value from one poll to the
    // next.
    for (const auto& e : engine->poll_events()) ready = ready || std::holds_alternative<EngineEvent::SourceReady>(e.value);
    return ready;
  }));
  engine->transport.send(RenderCommand::Play{});
  auto out = rig.host.last_stream(Direction::Output);
  std::vector<float> samples = out->render_as<float>(512);
  samples = out->render_as<float>(512);  // past the gain ramp
  // The output is stereo, so 512 frames give 1024 samples. Index 1000 is the left sample of frame
  // 500 in the second block, 1012 frames after the first render began.
  EXPECT_NEAR(samples[1000], 0.25f, 1e-3f);
  bool started = false;
  for (const auto& e : engine->poll_events()) {
    if (auto* t = std::get_if<EngineEvent::Transport>(&e.value)) started = t->event.kind == TransportEventKind::Started;
  }
  EXPECT_TRUE(started);
}

TEST(Engine, ASourceThatFailsBeforeReadyGivesOneErrorAndNoReady) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  auto engine = AudioEngine::start(rig.config());
  // Loading a missing file still succeeds here, because the failure only shows up later, through
  // the poll.
  ASSERT_TRUE(engine->load_file("/nonexistent/song.ogg", 0.0, Bus::Music).has_value());
  logs.once("loading file source");
  std::size_t errors = 0, ready = 0;
  EXPECT_TRUE(tarlumen::testing::wait_until("the source's error", [&] {
    for (const auto& e : engine->poll_events()) {
      errors += std::holds_alternative<EngineEvent::SourceError>(e.value);
      ready += std::holds_alternative<EngineEvent::SourceReady>(e.value);
    }
    return errors > 0;
  }));
  // One more poll after the error catches a ready event that arrives late.
  for (const auto& e : engine->poll_events()) ready += std::holds_alternative<EngineEvent::SourceReady>(e.value);
  EXPECT_EQ(errors, 1u);
  EXPECT_EQ(ready, 0u);
  EXPECT_EQ(logs.once("source failed").target, "tarlumen_audio::transport");
}

}  // namespace
}  // namespace tarlumen::audio
