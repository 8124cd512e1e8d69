// The clap test end to end over the real audio service on the fake device host: the engine
// renders the click track and a fake microphone claps 120 ms after each scored click left the
// output (or not at all), the real analysis thread detects the onsets, and the panel's run
// ends in Done with that latency or in Failed. Render and capture step together by 10 ms; each
// step waits for the analysis thread's pitch frame of that block, so the clock pairs it takes
// see the device clock of the same moment.
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/audio_port.hpp"
#include "tarlumen/app_testing/calibration_host.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/audio/device/fake_host.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::app {
namespace {

namespace dev = tarlumen::audio::device;
namespace st = screens::latency::state;
using testing::CalibrationHost;
using testing::CalibrationPanel;
using testing::ScreenHarness;

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kBlock = 480;  // 10 ms, one analysis hop

dev::FakeDeviceSpec fake_device(std::string id, bool capture) {
  dev::FakeDeviceSpec s;
  s.id = id;
  s.name = "Device " + id;
  s.render = !capture;
  s.capture = capture;
  s.config = dev::DeviceConfig{static_cast<std::uint16_t>(capture ? 1 : 2), kRate, std::nullopt,
                               capture ? dev::SampleFormat::I16 : dev::SampleFormat::F32};
  return s;
}

struct ClapRig {
  ClapRig() {
    host->add_device(fake_device("spk", false));
    host->set_default(dev::Direction::Output, "spk");
    host->add_device(fake_device("mic", true));
    host->set_default(dev::Direction::Input, "mic");
    h.start([this](AppDeps& deps, storage::Storage&) {
      deps.start_audio = [this](const ProfileSettings& settings,
                                Repaint repaint) -> std::expected<std::unique_ptr<AudioPort>, std::string> {
        auto service = audio::AudioService::start(settings, std::nullopt, std::move(repaint), host.get());
        if (!service) return std::unexpected(service.error().message());
        return std::make_unique<ServiceAudioPort>(std::move(*service));
      };
    });
    h.app->current = ScreenEntry{ScreenId::Settings, 0, std::make_unique<CalibrationHost>(CalibrationPanel::Latency)};
  }
  CalibrationHost& panel() { return static_cast<CalibrationHost&>(*h.app->current.screen); }
  audio::AudioService& service() { return static_cast<ServiceAudioPort&>(*h.app->audio).service(); }

  // Runs the test to its end; with a delay, claps that long after each scored click (or each
  // count-in click too) is rendered.
  void run(std::optional<double> clap_delay_s, bool clap_on_count_in = false) {
    auto out = host->last_stream(dev::Direction::Output);
    auto mic = host->last_stream(dev::Direction::Input);
    ASSERT_TRUE(out && mic);
    const screens::latency::ClickSchedule schedule = screens::latency::click_schedule();
    std::vector<double> clicks = clap_on_count_in ? schedule.clicks : schedule.scored;
    std::vector<std::uint64_t> claps;  // capture sample positions
    std::uint64_t device_frame = 0;
    panel().latency.start(*h.app);
    std::vector<std::int16_t> block(kBlock);
    for (int step = 0; step < 1500 && (panel().latency.running() || step == 0); ++step) {
      // Render first, noting where the clicks leave the output.
      const std::uint64_t song_before = h.app->audio->session_audio()->song_frame();
      const bool playing = service().engine.shared->playing.load();
      (void)out->render(kBlock);
      if (playing && clap_delay_s) {
        for (const double c : clicks) {
          const auto click_frame = static_cast<std::uint64_t>(std::llround(c * kRate));
          if (click_frame >= song_before && click_frame < song_before + kBlock) {
            claps.push_back(device_frame + (click_frame - song_before) +
                            static_cast<std::uint64_t>(std::llround(*clap_delay_s * kRate)));
          }
        }
      }
      // Then the microphone's block of the same 10 ms.
      for (std::size_t i = 0; i < kBlock; ++i) {
        const std::uint64_t at = device_frame + i;
        double v = 0.0;
        for (const std::uint64_t c : claps) {
          if (at >= c && at < c + 960) {
            const double t = static_cast<double>(at - c) / kRate;
            v += 0.8 * std::exp(-t / 0.004) * (((at * 2654435761u) >> 7) % 2 ? 1.0 : -1.0);
          }
        }
        block[i] = static_cast<std::int16_t>(std::clamp(v, -1.0, 1.0) * 32000.0);
      }
      const auto before_time = service().last_pitch_time;
      mic->capture_samples<std::int16_t>(block);
      // Once pitch frames flow, each 10 ms block brings one: the analysis thread has taken the
      // block (and its onsets) when it comes. Before the first window is full none is due.
      const auto analysed = [&] {
        service().poll();
        return service().last_pitch_time != before_time;
      };
      if (before_time) {
        ASSERT_TRUE(tarlumen::testing::wait_until("the block's pitch frame", analysed));
      } else {
        for (int wait = 0; wait < 200 && !analysed(); ++wait) std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      device_frame += kBlock;
      h.frame();
    }
  }

  std::shared_ptr<dev::FakeHost> host = std::make_shared<dev::FakeHost>();
  ScreenHarness h;
};

TEST(LatencyEndToEnd, ClapsOnTheFakeMicrophoneGiveTheirDelay) {
  tarlumen::testing::LogCapture logs;
  ClapRig rig;
  rig.run(0.120);
  ASSERT_TRUE(std::holds_alternative<st::Done>(rig.panel().latency.state))
      << screens::latency::state_name(rig.panel().latency.state) << " onsets " << rig.panel().latency.onsets.size();
  const tarlumen::audio::LatencyEstimate e = std::get<st::Done>(rig.panel().latency.state).estimate;
  EXPECT_NEAR(e.offset_ms, 120.0, 10.0);
  EXPECT_EQ(e.matched, 12u);
  (void)rig.host->last_stream(dev::Direction::Output)->render(kBlock);  // the callback takes the unload
  EXPECT_FALSE(rig.service().engine.shared->playing.load());
}

TEST(LatencyEndToEnd, CountInClapsAreNotKept) {
  ClapRig rig;
  rig.run(0.120, true);
  ASSERT_TRUE(std::holds_alternative<st::Done>(rig.panel().latency.state));
  EXPECT_EQ(std::get<st::Done>(rig.panel().latency.state).estimate.matched, 12u);
  for (const double t : rig.panel().latency.onsets) EXPECT_GE(t, 2.8);
}

TEST(LatencyEndToEnd, NoClapsFail) {
  ClapRig rig;
  rig.run(std::nullopt);
  ASSERT_TRUE(std::holds_alternative<st::Failed>(rig.panel().latency.state));
  EXPECT_EQ(screens::latency::status_line(rig.panel().latency.state, Language::En, false, 0),
            tr(Language::En, Text::not_enough_claps));
}

}  // namespace
}  // namespace tarlumen::app
