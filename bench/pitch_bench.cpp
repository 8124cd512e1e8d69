// Costs of pitch detection: Detector::detect per window (MPM, YIN), and Analyzer::process in
// frames per CPU-second without a music reference and in the leak-rejection worst case; the
// echo canceller alone per second of 48-kHz input (share_of_core: CPU time / audio time).
#include <benchmark/benchmark.h>

#include "signals.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/pitch/analyzer.hpp"
#include "tarlumen/pitch/echo_canceller.hpp"
#include "tarlumen/pitch/playback.hpp"

namespace {

using namespace tarlumen;
using namespace tarlumen::pitch;

std::unique_ptr<Detector> make_detector(DetectorAlgorithm algorithm) {
  log::set_sinks({});
  auto d = detector::create(algorithm, DetectorConfig{});
  if (!d) std::abort();
  return std::move(*d);
}

void detect(benchmark::State& state, DetectorAlgorithm algorithm) {
  auto d = make_detector(algorithm);
  const std::vector<float> voice = signals::voice(220.0, 48000, {.vibrato_cents = 30, .jitter = 0.002});
  std::size_t offset = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d->detect(std::span(voice).subspan(offset, 2048)));
    offset = (offset + 480) % (voice.size() - 2048);
  }
}
void BM_DetectMpm(benchmark::State& state) { detect(state, DetectorAlgorithm::Mpm); }
void BM_DetectYin(benchmark::State& state) { detect(state, DetectorAlgorithm::Yin); }
BENCHMARK(BM_DetectMpm);
BENCHMARK(BM_DetectYin);

// One second of microphone input per iteration, in 480-sample blocks; items = frames.
void run_analyzer(benchmark::State& state, const std::vector<float>& mic, const std::vector<float>* music,
                  const AnalyzerConfig& config) {
  Analyzer analyzer(make_detector(DetectorAlgorithm::Mpm), config);
  std::int64_t frames = 0;
  std::int64_t voiced = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i + 480 <= mic.size(); i += 480) {
      if (music) analyzer.push_reference(std::span(*music).subspan(2 * i, 2 * 480), 480, 48000);
      analyzer.process(std::span(mic).subspan(i, 480), [&](const PitchFrame& f) {
        ++frames;
        voiced += f.hz.has_value();
      });
    }
  }
  state.SetItemsProcessed(frames);
  state.counters["voiced_share"] = frames > 0 ? static_cast<double>(voiced) / static_cast<double>(frames) : 0.0;
  state.counters["rejected_frames"] = static_cast<double>(analyzer.leak().rejections());
}

void BM_AnalyzerNoReference(benchmark::State& state) {
  const std::vector<float> mic = signals::voice(220.0, 48000, {.vibrato_cents = 30, .jitter = 0.002});
  run_analyzer(state, mic, nullptr, {});
}
BENCHMARK(BM_AnalyzerNoReference)->Unit(benchmark::kMillisecond);

// Worst case: stereo music with side content plays, the microphone holds a quiet confident voice
// (below -38 dBFS) and none of the music, so all four correlations search every alignment and the
// spectral check runs on every frame.
void BM_AnalyzerLeakWorstCase(benchmark::State& state) {
  const std::vector<float> music = signals::music(48000);
  const std::vector<float> mic = signals::voice(220.0, 48000, {.vibrato_cents = 30, .jitter = 0.002, .amplitude = 0.02});
  run_analyzer(state, mic, &music, {.noise_gate_dbfs = -70.0f});
}
BENCHMARK(BM_AnalyzerLeakWorstCase)->Unit(benchmark::kMillisecond);

// Leaked music at -6 dB on the microphone: most frames end at a strong correlation.
void BM_AnalyzerLeakedMusic(benchmark::State& state) {
  const std::vector<float> music = signals::music(48000);
  const std::vector<float> mic = signals::leak(music, 0.5, 480);
  run_analyzer(state, mic, &music, {});
}
BENCHMARK(BM_AnalyzerLeakedMusic)->Unit(benchmark::kMillisecond);

// The canceller with its delay found, cleaning one second of leaked music per iteration in
// 480-sample blocks; the argument is the number of 256-tap partitions (12 by default, 40 for a
// 200-ms room).
void BM_EchoCancel(benchmark::State& state) {
  log::set_sinks({});
  const std::vector<float> music = signals::music(4 * 48000);
  const std::vector<float> mic = signals::leak(music, 0.5, 720);
  EchoCanceller echo(48000, EchoConfig{.partitions = static_cast<std::size_t>(state.range(0))});
  std::size_t at = 0;
  const auto second = [&] {
    for (std::size_t n = 0; n < 48000; n += 480) {
      echo.push_reference(std::span(music).subspan(2 * at, 2 * 480), 480, 48000);
      benchmark::DoNotOptimize(echo.process(std::span(mic).subspan(at, 480)).data());
      at = (at + 480) % mic.size();
    }
  };
  second();  // the delay is found here
  if (!echo.active()) state.SkipWithError("no delay found");
  for (auto _ : state) second();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 48000);
}
BENCHMARK(BM_EchoCancel)->Arg(12)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_CorrelateFullSearch(benchmark::State& state) {
  const std::vector<float> noise = signals::voice(300.0, 1500);
  std::vector<float> mic(256);
  for (std::size_t i = 0; i < mic.size(); ++i) mic[i] = std::sin(0.37f * static_cast<float>(i));
  float energy = 0.0f;
  for (float v : mic) energy += v * v;
  for (auto _ : state) {
    benchmark::DoNotOptimize(playback::correlate(mic, energy, noise, -20.0f, false));
  }
}
BENCHMARK(BM_CorrelateFullSearch);

}  // namespace
