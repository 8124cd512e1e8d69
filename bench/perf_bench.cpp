// Costs of the performance overlay's figures, computed in every frame it is shown and in each
// soak record: the frame-time percentile over a full window, the eight lines, and the panel's
// body laid out on a windowless toolkit context.
#include <benchmark/benchmark.h>

#include <random>

#include "app/app.hpp"
#include "app/perf_look.hpp"
#include "perf/perf_overlay.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "ui/ui.hpp"

namespace {

using namespace tarlumen::app;

FrameStats full_stats() {
  FrameStats stats;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> ms(8.0F, 40.0F);
  for (std::size_t i = 0; i < FrameRing::kCapacity; ++i) stats.frame_ms.push(ms(random));
  stats.mic_to_screen_ms = 42.3F;
  stats.drift_ppm = -12.5;
  stats.underruns = 3;
  return stats;
}

void BM_FrameP99Of600(benchmark::State& state) {
  const FrameStats stats = full_stats();
  for (auto _ : state) benchmark::DoNotOptimize(frame_p99_ms(stats.frame_ms));
}
BENCHMARK(BM_FrameP99Of600);

void BM_PerfLines(benchmark::State& state) {
  const FrameStats stats = full_stats();
  for (auto _ : state) benchmark::DoNotOptimize(perf::perf_lines(stats));
}
BENCHMARK(BM_PerfLines);

// The panel's body: eight monospace labels into a recording painter.
void BM_PerfOverlayLines(benchmark::State& state) {
  testing::ScreenHarness h;
  h.start();
  h.app->stats = full_stats();
  const perf::PerfLook look = perf_look(Theme::Dark);
  for (auto _ : state) {
    h.painter.shapes.clear();
    ui::Ui body(nullptr, h.painter, {{1000.0F, 8.0F}, {1270.0F, 200.0F}}, ui::Layout::top_down());
    perf::perf_overlay_lines(look, *h.app, body);
    benchmark::DoNotOptimize(h.painter.shapes.size());
  }
}
BENCHMARK(BM_PerfOverlayLines);

}  // namespace
