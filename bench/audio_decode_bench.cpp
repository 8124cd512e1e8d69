// Song audio path costs: decode + convert to 48 kHz stereo throughput for 3-minute files
// (seconds of audio per CPU-second; the budget is 200x real time), and the time from
// Transport::load to a ready source (0.2 s buffered) from the start and after a seek to 120 s
// (budget 20 ms). The files are generated with the ffmpeg tool when the benchmark starts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tarlumen/audio/decode.hpp"
#include "tarlumen/audio/feeder.hpp"
#include "tarlumen/audio/resample.hpp"
#include "tarlumen/audio/transport.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tarlumen::audio;

constexpr double song_seconds = 180.0;
const char* const formats[] = {"mp3", "flac", "ogg", "m4a"};

const fs::path& song(int format) {
  struct Songs {
    tarlumen::testing::TempDir folder;
    fs::path dir = folder.path();
    Songs() {
      for (const char* ext : formats) {
        const std::string cmd =
            "ffmpeg -nostdin -v error -y -f lavfi -i \"aevalsrc=0.3*sin(2*PI*(220+2*t)*t)+0.1*sin(2*PI*3000*t)|"
            "0.3*sin(2*PI*(330+1*t)*t):s=44100:d=180\" '" +
            (dir / (std::string("song.") + ext)).string() + "'";
        if (std::system(cmd.c_str()) != 0) std::abort();
      }
    }
  };
  static Songs songs;
  static fs::path paths[4];
  paths[format] = songs.dir / (std::string("song.") + formats[format]);
  return paths[format];
}

void BM_DecodeResampleTo48k(benchmark::State& state) {
  const fs::path& path = song(static_cast<int>(state.range(0)));
  std::uint64_t frames = 0;
  for (auto _ : state) {
    auto d = decode::open(path);
    if (!d || !d->seek(0)) {
      state.SkipWithError("cannot open");
      return;
    }
    auto rs = Resampler::create(d->sample_rate(), 48000, 2);
    std::vector<float> block, stereo, out;
    frames = 0;
    for (;;) {
      auto got = d->next_block(block);
      if (!got || !*got) break;
      map_to_stereo(block, d->channels(), stereo);
      out.clear();
      (void)rs->process(stereo, out);
      frames += out.size() / 2;
    }
    out.clear();
    (void)rs->flush(out);
    frames += out.size() / 2;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(formats[state.range(0)]);
  // Seconds of audio per CPU-second ("x real time").
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(frames) / 48000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeResampleTo48k)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Load to ready, timed on the wall clock: the work happens on the feeder thread.
void BM_LoadToReady(benchmark::State& state) {
  const fs::path& path = song(static_cast<int>(state.range(0)));
  const double start_s = static_cast<double>(state.range(1));
  tarlumen::log::set_sinks({});
  auto [producer, commands] = ring_buffer<RenderCommand>(command_ring_capacity);
  Transport transport(std::move(producer), 48000);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!transport.load(SourceSpec::file(path), start_s, Bus::Music)) {
      state.SkipWithError("load failed");
      return;
    }
    while (!transport.loaded()->feeder.ready()) std::this_thread::yield();
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    transport.unload();
    while (commands.try_pop()) {
    }
  }
  state.SetLabel(std::string(formats[state.range(0)]) + (start_s > 0 ? " seek 120 s" : " start"));
}
BENCHMARK(BM_LoadToReady)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 120}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The converter alone: 44.1 -> 48 kHz, stereo (feeder path) and mono (analysis path).
void BM_Resample44kTo48k(benchmark::State& state) {
  const auto channels = static_cast<std::uint16_t>(state.range(0));
  std::vector<float> in(4410u * channels);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = 0.3f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
  auto rs = Resampler::create(44100, 48000, channels);
  std::vector<float> out;
  for (auto _ : state) {
    out.clear();
    (void)rs->process(in, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(0.1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Resample44kTo48k)->Arg(2)->Arg(1);

}  // namespace
