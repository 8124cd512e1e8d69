// Database thread timings: the round trip of a trivial job from request to a successful poll
// (p50 / p99 reported as counters), and the song-list job on a 10,000-song library with
// 100,000 sessions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_library.hpp"
#include "workers/db.hpp"
#include "workers/db_jobs.hpp"

namespace {

using namespace tarlumen::storage;
using tarlumen::app::workers::DbWorker;
namespace db = tarlumen::app::db;

using tarlumen::bench::open_quiet;
using tarlumen::bench::SONGS;
using tarlumen::testing::TempDir;

// Measures what a caller waits for when database work runs behind DbWorker. The first benchmark
// sends a barrier job and spins on the reply, keeping its own list of latencies for the
// percentiles; the second seeds a library, hands the Storage over to the worker by move and times
// blocking list calls. Both use real time, since the caller's CPU time would not cover work done
// on the worker's thread.
void BM_TrivialJobRoundTrip(benchmark::State& state) {
  TempDir folder;
  auto worker = DbWorker::start(open_quiet(folder.path() / "tarlumen.db"), tarlumen::Repaint());
  std::vector<double> micros;
  // Room for 65,536 samples, more than the 20,000 fixed iterations, so the vector does not
  // reallocate inside the measured loop.
  micros.reserve(1 << 16);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto reply = worker.request(db::barrier_job());
    for (;;) {
      auto result = reply.poll();
      if (result) {
        if (!*result) state.SkipWithError("barrier failed");
        break;
      }
    }
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  // Needs the sorted vector. The rank is truncated, not interpolated: with 20,000 samples, 0.99 *
  // 19999 = 19799.01 picks index 19799.
  const auto at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
}
BENCHMARK(BM_TrivialJobRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();

void BM_SongListJob10k(benchmark::State& state) {
  TempDir folder;
  Storage storage = open_quiet(folder.path() / "tarlumen.db");
  const auto profile = tarlumen::bench::seed_library(storage).profiles[1];
  auto worker = DbWorker::start(std::move(storage), tarlumen::Repaint());
  for (auto _ : state) {
    auto songs = worker.call(db::song_list_job(profile));
    // The count check keeps a short or empty list from passing as a fast result.
    if (!songs || songs->size() != static_cast<std::size_t>(SONGS)) state.SkipWithError("list failed");
    benchmark::DoNotOptimize(songs);
  }
}
BENCHMARK(BM_SongListJob10k)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
