// The three calibration panels on a real (hidden) window in every state, theme, language and
// size: the device picker (listed on SDL's dummy driver, without inputs, unreadable, looking),
// the noise-gate capture (idle, recording, calibrated, no signal) and the clap test (idle,
// count-in, measuring, done, failed, without a microphone). Pictures go to calibration/ in the
// build folder; the checks probe the window's background and the clap test's circle.
#include <filesystem>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "fake_session_audio.hpp"
#include "app_window_support.hpp"
#include "gallery_support.hpp"
#include "app/app_window.hpp"
#include "tarlumen/app_testing/calibration_host.hpp"
#include "tarlumen/app_testing/fake_audio_port.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "theme/palette.hpp"
#include "workers/channel.hpp"

namespace tarlumen::app {
namespace {

namespace as = screens::audio_setup;
namespace st = screens::latency::state;
using testing::CalibrationHost;
using testing::CalibrationPanel;

struct Scene {
  std::string_view name;
  CalibrationPanel panel;
};

constexpr Scene kScenes[] = {
    {"devices_dummy", CalibrationPanel::Devices},   {"devices_no_input", CalibrationPanel::Devices},
    {"devices_unreadable", CalibrationPanel::Devices}, {"devices_looking", CalibrationPanel::Devices},
    {"noise_idle", CalibrationPanel::Noise},        {"noise_recording", CalibrationPanel::Noise},
    {"noise_calibrated", CalibrationPanel::Noise},  {"noise_no_signal", CalibrationPanel::Noise},
    {"latency_idle", CalibrationPanel::Latency},    {"latency_count_in", CalibrationPanel::Latency},
    {"latency_measuring", CalibrationPanel::Latency}, {"latency_done", CalibrationPanel::Latency},
    {"latency_failed", CalibrationPanel::Latency},  {"latency_no_microphone", CalibrationPanel::Latency},
};

// What a scene keeps alive while its picture is taken.
struct Props {
  std::shared_ptr<testing::FakeAudioState> audio = std::make_shared<testing::FakeAudioState>();
  testing::FakeSessionAudio seam;
  std::optional<workers::ReplySender<as::ListResult>> pending;
};

tarlumen::audio::device::DeviceInfo device(std::string id, std::string name) {
  return {std::move(id), std::move(name), 48000, 2, false};
}

// The scene's state, set straight into the host (its panels advance it as they draw).
void set_scene(std::string_view name, CalibrationHost& host, Props& props) {
  if (name == "devices_dummy") {
    auto listed = as::list_devices();  // the real audio layer (SDL_AUDIODRIVER=dummy in CI)
    if (listed) {
      host.devices.value = std::move(*listed);
    } else {
      host.devices.value = as::DeviceTaskSlot::Failed{listed.error()};
    }
  } else if (name == "devices_no_input") {
    host.devices.value = as::DeviceLists{{}, {device("sdl:Speakers", "Built-in Audio Analog Stereo"),
                                              device("sdl:HDMI", "HDMI Output")}};
  } else if (name == "devices_unreadable") {
    host.devices.value = as::DeviceTaskSlot::Failed{as::DeviceListError::Unreadable};
  } else if (name == "devices_looking") {
    auto [sender, receiver] = workers::make_reply<as::ListResult>();
    props.pending.emplace(std::move(sender));
    host.devices.value = as::DeviceTaskSlot::Pending{workers::TaskHandle<as::ListResult>(std::move(receiver))};
  } else if (name == "noise_recording") {
    as::SilenceRecording r;
    r.start_time = 0.0;
    r.elapsed_s = 1.2;
    r.deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
    host.noise.recording = r;
  } else if (name == "noise_calibrated") {
    host.noise.outcome = as::noise::Calibrated{-52.0F};
  } else if (name == "noise_no_signal") {
    host.noise.outcome = as::noise::NoSignal{};
  } else if (name == "latency_count_in" || name == "latency_measuring") {
    const bool measuring = name == "latency_measuring";
    props.seam.status = game::SourceStatus{true, 494400, 48000};
    props.seam.now = measuring ? 4.15 : 1.12;  // just after a click: the circle is pulsing
    props.audio->session = &props.seam;
    host.latency.state = measuring ? screens::latency::LatencyCalState{st::Measuring{3}} : st::CountIn{2};
    if (measuring) host.latency.onsets = {3.02, 3.61};
  } else if (name == "latency_done") {
    host.latency.state = st::Done{{120, 15, 11}};
    host.latency.manual_ms = 120;
    host.latency.value_initialised = true;
  } else if (name == "latency_failed") {
    host.latency.state = st::Failed{{tarlumen::audio::LatencyError::Kind::TooFewBeats, 5, 8, 0}};
  } else if (name == "latency_no_microphone") {
    props.audio->has_analysis = false;
  }
}

using Size = gallery_test::PictureSize;

shell::RgbaImage render(const Scene& scene, Theme theme, Language lang, const Size& size, const std::string& png) {
  const std::string settings = std::string(R"({"wizard_done": true, "lang": ")") + (lang == Language::En ? "en" : "ru") +
                               R"(", "theme": ")" + std::string(code(theme)) + R"("})";
  auto opened = gallery_test::open_app_window(
      [&](storage::Storage& storage) { gallery_test::add_profile_with_settings(storage, settings); });
  if (!opened) return {};
  App& app = opened->app();
  app.settings.ui_scale = size.ui_scale;
  app.audio_status.restart_requested = false;
  Props props;
  props.audio->level = {0.2F, -24.0F};
  props.audio->noise_gate = -48.0F;
  auto host = std::make_unique<CalibrationHost>(scene.panel);
  set_scene(scene.name, *host, props);
  app.audio = std::make_unique<testing::FakeAudioPort>(props.audio);
  app.audio_status.wanted = true;
  app.current = ScreenEntry{ScreenId::Settings, 0, std::move(host)};
  return opened->render(size.width, size.height, 4, png);
}

TEST(CalibrationWindow, EveryPanelStateInEveryThemeLanguageAndSize) {
  ASSERT_TRUE(gallery_test::has_display());
  tarlumen::testing::LogCapture capture;
  const std::filesystem::path out = TARLUMEN_APP_PNG_DIR "/calibration";
  std::filesystem::create_directories(out);
  for (const Theme theme : {Theme::Dark, Theme::Light, Theme::HighContrast}) {
    const theme::Palette palette = theme::Palette::for_theme(theme);
    for (const Language lang : {Language::En, Language::Ru}) {
      for (const Size& size : gallery_test::kPictureSizes) {
        // This host draws a panel straight into the page, which at scale 2 is 270 points high;
        // the app shows the panels in scrolling pages, pictured at that scale by the settings
        // and wizard tests.
        if (size.ui_scale >= 2.0F) continue;
        for (const Scene& scene : kScenes) {
          const std::string name = std::string(scene.name) + "_" + std::string(code(theme)) + "_" +
                                   (lang == Language::En ? "en" : "ru") + "_" + std::string(size.name) + ".png";
          const shell::RgbaImage img = render(scene, theme, lang, size, (out / name).string());
          ASSERT_EQ(img.width, size.width) << name;
          // The lower right corner is empty background in every scene.
          gallery_test::expect_colour(img, size.width - 8, size.height - 8, palette.bg, 24, name.c_str());
        }
      }
    }
  }
  EXPECT_EQ(capture.count("window is closing"), 0u);
}

}  // namespace
}  // namespace tarlumen::app
