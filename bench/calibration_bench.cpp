// The calibration pieces: the clap test's click track at 48 kHz, one device listing through
// the audio layer (SDL's dummy driver in CI), and a whole App frame showing each panel on the
// windowless screen harness (fake audio: the picker listed, the capture recording, the clap
// test measuring).
#include <benchmark/benchmark.h>

#include "game/session_audio.hpp"
#include "screens/latency/calibration_state.hpp"
#include "tarlumen/app_testing/calibration_host.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"

namespace {

using namespace tarlumen::app;
namespace as = screens::audio_setup;

// A transport whose source is always ready and whose song time the benchmark sets.
class ReadySeam final : public game::SessionAudio {
 public:
  void take_frames(std::vector<tarlumen::pitch::PitchFrame>& into) override { into.clear(); }
  void reset_song_timing() override {}
  std::uint32_t output_rate() const override { return 48000; }
  LoadResult load_file(const std::filesystem::path&, double, tarlumen::audio::Bus) override { return {}; }
  LoadResult load_clip(tarlumen::audio::AudioClip, double, tarlumen::audio::Bus) override { return {}; }
  LoadResult load_silence(std::uint64_t, double, tarlumen::audio::Bus) override { return {}; }
  void send(tarlumen::audio::RenderCommand) override {}
  void unload() override {}
  std::optional<game::SourceStatus> source_status() const override { return game::SourceStatus{true, 494400, 48000}; }
  std::uint64_t song_frame() const override { return 0; }
  std::uint64_t underruns() const override { return 0; }
  bool source_finished() const override { return false; }
  double song_time_now() override { return now; }
  std::optional<double> song_time_at(double capture_s) const override { return capture_s; }
  double now = 0.0;
};

void BM_ClickTrack48k(benchmark::State& state) {
  const screens::latency::ClickSchedule schedule = screens::latency::click_schedule();
  for (auto _ : state) benchmark::DoNotOptimize(screens::latency::click_track(schedule, 48000));
}
BENCHMARK(BM_ClickTrack48k)->Unit(benchmark::kMillisecond);

void BM_DeviceListing(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(as::list_devices());
}
BENCHMARK(BM_DeviceListing)->Unit(benchmark::kMillisecond);

void BM_PanelFrame(benchmark::State& state) {
  const auto panel = static_cast<testing::CalibrationPanel>(state.range(0));
  testing::ScreenHarness h;
  h.start();
  h.app->settings.lang = Language::En;
  ReadySeam seam;
  h.audio->session = &seam;
  auto host = std::make_unique<testing::CalibrationHost>(panel);
  host->devices.value = as::DeviceLists{{{"sdl:Mic", "USB Microphone", 48000, 1, true}},
                                        {{"sdl:Speakers", "Speakers", 48000, 2, true}}};
  testing::CalibrationHost& shown = *host;
  h.app->current = ScreenEntry{ScreenId::Settings, 0, std::move(host)};
  if (panel == testing::CalibrationPanel::Noise) {
    shown.noise.start(*h.app, h.app->now() + std::chrono::hours(1));
  }
  if (panel == testing::CalibrationPanel::Latency) {
    shown.latency.start(*h.app);
    h.frame();  // ready: Play
  }
  for (auto _ : state) {
    seam.now = 4.0;  // measuring, never over
    h.frame();
  }
  state.SetLabel(panel == testing::CalibrationPanel::Devices ? "devices"
                 : panel == testing::CalibrationPanel::Noise ? "noise"
                                                               : "latency");
}
BENCHMARK(BM_PanelFrame)
    ->Arg(static_cast<int>(testing::CalibrationPanel::Devices))
    ->Arg(static_cast<int>(testing::CalibrationPanel::Noise))
    ->Arg(static_cast<int>(testing::CalibrationPanel::Latency))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
