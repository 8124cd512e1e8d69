// Real-time audio core: cost of one render call with everything active, and ring throughput
// between two threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tarlumen/audio/rt/render.hpp"
#include "tarlumen/audio/rt/ring.hpp"
#include "tarlumen/audio/synth.hpp"
#include "tarlumen/audio/testing/offline_render.hpp"

namespace {

using namespace tarlumen::audio;

// RenderState::render for one 512-frame stereo buffer with a Music source, the monitor on,
// four clip voices and the music reference all active. The period is 10.67 ms at 48 kHz.
void BM_RenderFullBuffer(benchmark::State& state) {
  constexpr std::size_t frames = 512;
  testing::OfflineOptions o;
  o.monitor_capacity = 12000;
  o.music_reference_capacity = 12000;
  // Long tones so the four voices stay busy; re-triggered when one ends.
  std::vector<std::vector<float>> clips;
  for (float hz : {440.0f, 550.0f, 660.0f, 880.0f}) clips.push_back(synth::tone(hz, 5.0f, 48000));
  o.clips = std::make_shared<const std::vector<std::vector<float>>>(std::move(clips));
  testing::OfflineRender r(o);
  r.gains().set_monitor(true);
  auto source = r.load_source(96000);
  std::vector<float> music(2 * frames);
  for (std::size_t i = 0; i < music.size(); ++i) music[i] = 0.3f * static_cast<float>((i % 200)) / 200.0f;
  const std::vector<float> mic(frames, 0.05f);
  std::vector<StereoFrame> reference(frames);
  std::vector<float> out(2 * frames);
  source.writer.push_slice(music);
  r.send(RenderCommand::Play{});
  for (std::size_t c = 0; c < 4; ++c) r.send(RenderCommand::TriggerClip{c, Bus::Effects});
  r.render_into(out, 2);

  for (auto _ : state) {
    source.writer.push_slice(music);
    r.monitor_input().push_slice(mic);
    for (std::size_t v = 0; v < render_voices; ++v) {
      if (r.state().voices()[v].bus == free_bus_marker) r.send(RenderCommand::TriggerClip{v, Bus::Effects});
    }
    r.gains().set(Bus::Music, (state.iterations() % 2) ? 0.8f : 1.0f);  // keep a ramp running
    const auto start = std::chrono::steady_clock::now();
    r.render_into(out, 2);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    benchmark::DoNotOptimize(out.data());
    r.music_reference().pop_slice(reference);
    r.take_events();
  }
  std::size_t busy = 0;
  for (const auto& v : r.state().voices()) busy += v.bus != free_bus_marker;
  state.counters["voices"] = static_cast<double>(busy);
  state.counters["underruns"] = static_cast<double>(r.shared().underruns.load());
}
BENCHMARK(BM_RenderFullBuffer)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One item per push and pop, producer and consumer on two threads.
void BM_RingSingleItemsTwoThreads(benchmark::State& state) {
  constexpr std::uint64_t items = 1'000'000;
  for (auto _ : state) {
    auto [p, c] = ring_buffer<std::uint64_t>(4096);
    std::thread producer([&p = p] {
      for (std::uint64_t i = 0; i < items;) {
        if (p.try_push(i)) ++i;
      }
    });
    std::uint64_t sum = 0;
    for (std::uint64_t n = 0; n < items;) {
      if (auto v = c.try_pop()) {
        sum += *v;
        ++n;
      }
    }
    producer.join();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
}
BENCHMARK(BM_RingSingleItemsTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Samples in chunks of 512 through a one-second stereo ring, as feeder and callback do.
void BM_RingChunksTwoThreads(benchmark::State& state) {
  constexpr std::uint64_t samples = 20'000'000;
  for (auto _ : state) {
    auto [p, c] = ring_buffer<float>(96000);
    std::thread producer([&p = p] {
      std::vector<float> chunk(512, 0.25f);
      for (std::uint64_t written = 0; written < samples;) written += p.push_slice(chunk);
    });
    std::vector<float> buf(512);
    for (std::uint64_t read = 0; read < samples;) read += c.pop_slice(buf);
    producer.join();
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples));
}
BENCHMARK(BM_RingChunksTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
