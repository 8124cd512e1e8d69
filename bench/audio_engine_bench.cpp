// Analysis thread costs: the pipeline's CPU per second of 48 kHz input, the worker thread's CPU
// while a real-time 48 kHz input arrives in 10 ms buffers, and the algorithmic latency from a
// pitch step in the capture stream to the first frame that carries the new pitch.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>
#include <thread>
#include <vector>

#include "audio/analysis.hpp"
#include "tarlumen/core/log.hpp"

namespace {

namespace ta = tarlumen::audio;
using namespace tarlumen::app::audio;

std::vector<float> voice(double hz, std::size_t n, double rate, double start_phase = 0) {
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double phase = start_phase + 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    double v = 0;
    for (int h = 1; h <= 5; ++h) v += std::sin(h * phase) / (h * 1.5);
    out[i] = static_cast<float>(0.25 * v);
  }
  return out;
}

struct NullSink final : MessageSink {
  std::size_t count = 0;
  void push(AnalysisMessage) override { ++count; }
};

tarlumen::pitch::AnalyzerConfig config() { return {480, -50.0f, 0.6f, true}; }

double cpu_seconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Pipeline work per second of input at 48 kHz (no resampler) and 44.1 kHz (with one).
void BM_PipelineCpuPerSecond(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  const auto x = voice(220.0, rate, rate);
  auto p = AnalysisPipeline::create(rate, config(), tarlumen::pitch::DetectorAlgorithm::Mpm);
  NullSink sink;
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    for (std::size_t at = 0; at < x.size(); at += 2048) {
      p->process(std::span<const float>(x).subspan(at, std::min<std::size_t>(2048, x.size() - at)), 0, sink);
    }
    cpu += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - c0;
  }
  // CPU seconds per second of audio, as percent of one core.
  state.counters["cpu_percent"] = 100.0 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PipelineCpuPerSecond)->Arg(48000)->Arg(44100)->Unit(benchmark::kMillisecond);

// The worker thread on a real-time input: 2 s of 10 ms buffers. Its CPU is the process CPU
// minus this (feeding and draining) thread's own.
void BM_WorkerCpuRealTime48k(benchmark::State& state) {
  for (auto _ : state) {
    auto stats = std::make_shared<ta::CaptureStats>();
    auto shared = std::make_shared<ta::EngineShared>();
    auto gains = std::make_shared<ta::BusGains>();
    auto [prod, cons] = ta::ring_buffer<float>(96000);
    ta::CaptureState capture(std::move(prod), std::nullopt, stats, gains, 8192);
    auto worker = AnalysisWorker::spawn(ta::CaptureReader(std::move(cons), stats, 48000), std::nullopt,
                                        ClockSources{shared, stats, 48000, 48000}, config(),
                                        tarlumen::pitch::DetectorAlgorithm::Mpm, {});
    const auto x = voice(220.0, 96000, 48000);
    const double proc0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID), self0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t block = 0; block < 200; ++block) {
      std::this_thread::sleep_until(t0 + std::chrono::milliseconds(10 * block));
      capture.process(std::span<const float>(x).subspan(block * 480, 480), 1);
      while (worker->try_recv()) {
      }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double worker_cpu =
        (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - proc0) - (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - self0);
    state.SetIterationTime(wall);
    state.counters["worker_cpu_percent"] = 100.0 * worker_cpu / wall;
  }
}
BENCHMARK(BM_WorkerCpuRealTime48k)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Input before the step in 10 ms buffers, after it in 1 ms buffers; the latency is the capture
// time from the step to the end of the buffer after which the first frame near the new pitch
// came out.
void BM_PitchStepLatency(benchmark::State& state) {
  double latency_ms = 0;
  for (auto _ : state) {
    auto p = AnalysisPipeline::create(48000, config(), tarlumen::pitch::DetectorAlgorithm::Mpm);
    struct StepSink final : MessageSink {
      bool seen = false;
      void push(AnalysisMessage m) override {
        if (auto* f = std::get_if<AnalysisMessage::Pitch>(&m.value); f && f->frame.hz && std::abs(*f->frame.hz - 330) < 5) {
          seen = true;
        }
      }
    } sink;
    const std::size_t step = 48000;
    const auto low = voice(220.0, step, 48000);
    const auto high = voice(330.0, 48000, 48000);
    for (std::size_t at = 0; at < step; at += 480) p->process(std::span<const float>(low).subspan(at, 480), 0, sink);
    std::size_t fed = 0;
    while (!sink.seen && fed < high.size()) {
      p->process(std::span<const float>(high).subspan(fed, 48), 0, sink);
      fed += 48;
    }
    latency_ms = 1000.0 * static_cast<double>(fed) / 48000;
  }
  state.counters["latency_ms"] = latency_ms;
}
BENCHMARK(BM_PitchStepLatency)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  tarlumen::log::set_sinks({});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
