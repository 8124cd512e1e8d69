// The console tuner's run on the fake audio layer: the output it writes and the errors that
// end it (no input, no device, a failed stream, a stopped analysis thread).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console_tuner/console_tuner.hpp"
#include "tarlumen/audio/device/fake_host.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app {
namespace {

namespace td = tarlumen::audio::device;

// Each test builds a Rig, passes the RunDeps it hands out to console_tuner::run, and checks the
// returned error together with the text left in the temporary file. Where the run gets going, the
// each_round hook ends it from inside by acting on the fake input stream or on the analysis
// worker. The missing-device tests leave the microphone, or both devices, out of the fake host
// instead. The deps hold pointers into the Rig, so the Rig has to outlive the run.
td::FakeDeviceSpec device(const std::string& id, bool capture) {
  td::FakeDeviceSpec s;
  s.id = id;
  s.name = "Device " + id;
  s.render = !capture;
  s.capture = capture;
  s.config = td::DeviceConfig{static_cast<std::uint16_t>(capture ? 1 : 2), 48000, std::nullopt,
                              capture ? td::SampleFormat::I16 : td::SampleFormat::F32};
  return s;
}

// A fake audio layer and a temporary file for standard output.
struct Rig {
  td::FakeHost host;
  std::FILE* out = std::tmpfile();
  explicit Rig(bool speaker = true, bool mic = true) {
    if (speaker) {
      host.add_device(device("spk", false));
      host.set_default(td::Direction::Output, "spk");
    }
    if (mic) {
      host.add_device(device("mic", true));
      host.set_default(td::Direction::Input, "mic");
    }
  }
  ~Rig() { std::fclose(out); }
  console_tuner::RunDeps deps() {
    console_tuner::RunDeps d;
    d.host = &host;
    d.out = out;
    d.period = std::chrono::milliseconds(1);
    return d;
  }
  std::string written() {
    // The run wrote through this same FILE, so its buffer is flushed and the position moved back
    // to the start; without the rewind, reading would begin at the end of the output.
    std::fflush(out);
    std::rewind(out);
    std::string text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    return text;
  }
};

TEST(ConsoleTunerRun, AFailedStreamEndsTheLineAndTheRun) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  auto deps = rig.deps();
  int rounds = 0;
  deps.each_round = [&](tarlumen::audio::AudioEngine&, audio::AnalysisWorker&) {
    // Failing on the third round instead of the first shows that the loop keeps going until the
    // stream reports an error.
    if (++rounds == 3) rig.host.last_stream(td::Direction::Input)->raise({td::StreamErrorReport::Kind::Failure, "unplugged"});
  };
  const auto result = console_tuner::run(deps);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().message().starts_with("audio stream failed: ")) << result.error().message();
  EXPECT_NE(result.error().message().find("unplugged"), std::string::npos);
  // The carriage return redraws the status line in place, so a newline has to be written when the
  // run ends.
  const std::string silence = "\r--           [----------|----------]  -200.0 dBFS";
  const std::string text = rig.written();
  EXPECT_TRUE(text.starts_with("Спойте ноту. Выход — Ctrl+C\n" + silence)) << text;
  EXPECT_TRUE(text.ends_with(silence + "\n")) << text;
  logs.once("console tuner started");
}

TEST(ConsoleTunerRun, AStoppedAnalysisThreadEndsTheRun) {
  Rig rig;
  auto deps = rig.deps();
  deps.each_round = [&](tarlumen::audio::AudioEngine&, audio::AnalysisWorker& worker) {
    // The audio stream is left alone here, so the error checked below must name the analysis and
    // not the stream.
    worker.send(audio::AnalysisCommand{audio::AnalysisCommand::Stop{}});
  };
  const auto result = console_tuner::run(deps);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "voice analysis has stopped");
  EXPECT_TRUE(rig.written().ends_with("\n"));
}

TEST(ConsoleTunerRun, NoInputAndNoDevice) {
  Rig speaker_only(true, false);
  const auto no_input = console_tuner::run(speaker_only.deps());
  ASSERT_FALSE(no_input.has_value());
  EXPECT_EQ(no_input.error().message(), "no audio input device");
  EXPECT_EQ(speaker_only.written(), "Микрофон не найден\n");

  // With no device at all the engine itself cannot start, and the output stays empty, without even
  // the microphone message.
  Rig nothing(false, false);
  const auto no_device = console_tuner::run(nothing.deps());
  ASSERT_FALSE(no_device.has_value());
  EXPECT_TRUE(no_device.error().message().starts_with("cannot start the audio engine: ")) << no_device.error().message();
  EXPECT_EQ(nothing.written(), "");
}

}  // namespace
}  // namespace tarlumen::app
