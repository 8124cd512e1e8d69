// Memory held while a source plays: the resident set's growth from before a source is built
// to its highest point while its feeder pushes the whole source through a one-second ring,
// for an exercise's generated guide track of 200 s and of 1,800 s (the longest) and for a
// decoded 5-minute song file, which streams. `one_stereo_mib` is one stereo 32-bit float copy
// of the source at the output rate, the scale the generated sources are held to.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "tarlumen/audio/feeder.hpp"
#include "tarlumen/audio/rt/ring.hpp"
#include "tarlumen/audio/synth.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace ta = tarlumen::audio;

constexpr std::uint32_t kOutputRate = 48000;

double resident_mib() {
  long pages = 0;
  long resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// An exercise's guide track: a scale of one-second tones with a click, `seconds` long.
tarlumen::core::CueTrack cue_track(double seconds) {
  tarlumen::core::CueTrack cues;
  cues.length_s = seconds;
  cues.clicks = {0.5};
  for (double t = 1.0; t + 1.0 < seconds; t += 1.0) {
    cues.tones.push_back({t, 0.9, static_cast<float>(57 + static_cast<int>(t) % 12)});
  }
  return cues;
}

// Pushes the source through a one-second ring, read as fast as the feeder fills it, and returns
// the highest resident set seen, in MiB above `base`.
double peak_while_fed(ta::SourceSpec source, double base) {
  auto [producer, consumer] = ta::ring_buffer<float>(2 * kOutputRate);
  auto eof = std::make_shared<std::atomic<bool>>(false);
  auto [status, receiver] = ta::status_channel();
  ta::Feeder feeder = ta::Feeder::spawn(std::move(source), 0, kOutputRate, std::move(producer), eof, status);
  std::vector<float> block(4096);
  double peak = resident_mib();
  std::size_t reads = 0;
  for (;;) {
    const std::size_t got = consumer.pop_slice(block);
    if (got == 0) {
      if (eof->load(std::memory_order_acquire) && consumer.queued() == 0) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (++reads % 64 == 0) peak = std::max(peak, resident_mib());
  }
  peak = std::max(peak, resident_mib());
  feeder.stop();
  return peak - base;
}

void BM_GeneratedExerciseRss(benchmark::State& state) {
  tarlumen::log::set_sinks({});
  const auto seconds = static_cast<double>(state.range(0));
  double peak = 0;
  for (auto _ : state) {
    const double base = resident_mib();
    ta::AudioClip clip = ta::synth::render_cues(cue_track(seconds), kOutputRate);
    auto shared = std::make_shared<const ta::AudioClip>(std::move(clip));
    peak = peak_while_fed(ta::SourceSpec::clip(std::move(shared)), base);
  }
  const double one_stereo = seconds * kOutputRate * 2 * sizeof(float) / (1024.0 * 1024.0);
  state.counters["peak_rss_mib"] = peak;
  state.counters["one_stereo_mib"] = one_stereo;
  state.counters["x_one_stereo"] = peak / one_stereo;
}
BENCHMARK(BM_GeneratedExerciseRss)->Arg(200)->Arg(1800)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodedSongRss(benchmark::State& state) {
  tarlumen::log::set_sinks({});
  tarlumen::testing::TempDir folder;
  const fs::path path = folder.path() / "song.mp3";
  const std::string cmd =
      "ffmpeg -nostdin -v error -y -f lavfi -i \"aevalsrc=0.3*sin(2*PI*(220+2*t)*t)|0.3*sin(2*PI*(330+t)*t):"
      "s=44100:d=300\" '" + path.string() + "'";
  if (std::system(cmd.c_str()) != 0) {
    state.SkipWithError("ffmpeg could not make the song");
    return;
  }
  double peak = 0;
  for (auto _ : state) {
    const double base = resident_mib();
    peak = peak_while_fed(ta::SourceSpec::file(path), base);
  }
  state.counters["peak_rss_mib"] = peak;
  state.counters["one_stereo_mib"] = 300.0 * kOutputRate * 2 * sizeof(float) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DecodedSongRss)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
