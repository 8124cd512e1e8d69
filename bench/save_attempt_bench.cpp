// Saving one finished song attempt for a heavy profile (about 12,400 sessions) of the seeded
// 10,000-song library: the whole transaction with its reads, the session row with a details
// text of 600 deviation points, the progress and achievement writes and the commit. The
// database thread reports a job over 50 ms as slow; the aim is 20 ms.
#include <benchmark/benchmark.h>

#include "bench_library.hpp"
#include "game/finish.hpp"

namespace {

using tarlumen::app::finish::FinishedAttempt;
namespace finish = tarlumen::app::finish;

FinishedAttempt heavy_attempt(std::int64_t profile, std::int64_t song, int i) {
  FinishedAttempt a;
  a.profile.id = profile;
  a.result.score = static_cast<std::uint32_t>((i * 613) % 10001);
  a.result.accuracy = 0.82F;
  a.result.max_combo = 37;
  a.result.best_phrase_accuracy = 0.93F;
  a.result.multiplier = 1.5F;
  a.result.notes_scored = 420;
  a.result.notes_passed = 350;
  a.result.mean_abs_error_cents = 18.5F;
  a.result.bias_cents = -3.25F;
  a.result.stability_cents = 11.75F;
  a.result.phrases.assign(40, tarlumen::scoring::PhraseGrade::Good);
  for (int p = 0; p < 1200; ++p) {
    a.result.deviations.push_back({0.25 * p, static_cast<float>((p * 37) % 101 - 50) * 0.5F});
  }
  a.song_id = song;
  a.difficulty = tarlumen::core::Difficulty::Hard;
  a.started_at = 1800000000 + i;
  a.duration_s = 215.0;
  a.active_s = 190.0;
  a.now = 1800000300 + i;
  a.day = 20833 + i / 50;
  return a;
}

void BM_SaveAttemptHeavyProfile(benchmark::State& state) {
  tarlumen::testing::TempDir folder;
  auto storage = tarlumen::bench::open_quiet(folder.path() / "tarlumen.db");
  const auto seeded = tarlumen::bench::seed_library(storage);
  const std::int64_t profile = seeded.profiles[1];
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FinishedAttempt attempt = heavy_attempt(profile, seeded.songs[static_cast<std::size_t>((i * 13) % 10000)], i);
    ++i;
    state.ResumeTiming();
    auto outcome = finish::save_attempt(storage, std::move(attempt));
    if (!outcome) state.SkipWithError("save failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_SaveAttemptHeavyProfile)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

}  // namespace
