// Storage timings on real files: a 10,000-song scan apply, the song list with best scores over
// 100,000 sessions, a leaderboard and one attempt save.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_library.hpp"

namespace {

using namespace tarlumen::storage;

using tarlumen::bench::attempt;
using tarlumen::bench::library;
using tarlumen::bench::open_quiet;
using tarlumen::bench::SESSIONS;
using tarlumen::bench::SONGS;
using tarlumen::testing::TempDir;

// The shared library, built once.
struct Filled {
  TempDir folder;
  std::unique_ptr<Storage> db;
  tarlumen::bench::SeededLibrary seeded;

  // Seeding runs on the first call of get(), which the benchmarks make ahead of their timed loops,
  // so its cost stays out of the results.
  Filled() {
    db = std::make_unique<Storage>(open_quiet(folder.path() / "tarlumen.db"));
    seeded = tarlumen::bench::seed_library(*db);
  }
  static Filled& get() {
    // Initialised once, on the first call, and never deleted, so the database stays open for
    // whichever benchmarks run later. They share it: rows that one of them adds are seen by those
    // after it.
    static auto* filled = new Filled();
    return *filled;
  }
};

void BM_ApplyScanNewLibrary(benchmark::State& state) {
  const auto songs = library(SONGS);
  for (auto _ : state) {
    // Only apply_scan is timed. The clock stands still while the empty database is created, and
    // again from the end of the call until the inner block has closed, so closing the database and
    // removing its folder don't count.
    state.PauseTiming();
    {
      // Declared before the database, so it is destroyed after it: the file is closed before its
      // folder goes.
      TempDir folder;
      Storage db = open_quiet(folder.path() / "tarlumen.db");
      state.ResumeTiming();
      auto count = db.apply_scan(songs, {}, {}, {"/music"}, 100);
      state.PauseTiming();
      if (!count) state.SkipWithError(count.error().message().c_str());
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ApplyScanNewLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ApplyScanRescan(benchmark::State& state) {
  TempDir folder;
  Storage db = open_quiet(folder.path() / "tarlumen.db");
  auto songs = library(SONGS);
  (void)db.apply_scan(songs, {}, {}, {"/music"}, 100);
  // A rescan where every file changed and must be written again.
  for (auto _ : state) {
    // Applies the same list that filled the database before the loop, so the songs are already
    // there and the library doesn't grow from one iteration to the next.
    auto count = db.apply_scan(songs, {}, {}, {"/music"}, 200);
    if (!count) state.SkipWithError(count.error().message().c_str());
  }
}
BENCHMARK(BM_ApplyScanRescan)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ListSongsWithBestScores(benchmark::State& state) {
  auto& f = Filled::get();
  for (auto _ : state) {
    auto rows = f.db->list_songs(f.seeded.profiles[1]);
    // Checks the size as well as the error, because a list that came back short would look like a
    // fast one. The test for an error comes first, as rows can't be dereferenced without a value.
    if (!rows || rows->size() != static_cast<std::size_t>(SONGS)) state.SkipWithError("list failed");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_ListSongsWithBestScores)->Unit(benchmark::kMillisecond);

void BM_Leaderboard(benchmark::State& state) {
  auto& f = Filled::get();
  for (auto _ : state) {
    auto board = f.db->leaderboard(f.seeded.songs[7], "medium");
    if (!board) state.SkipWithError(board.error().message().c_str());
    benchmark::DoNotOptimize(board);
  }
}
BENCHMARK(BM_Leaderboard)->Unit(benchmark::kMicrosecond);

// The writes and reads of saving a finished song attempt, in one transaction. Argument 0: a
// profile with 1,000 sessions; 1: one with about 12,400 (song totals read all of them).
void BM_SaveAttempt(benchmark::State& state) {
  auto& f = Filled::get();
  // Numbers the new attempts from SESSIONS up. The inserted sessions stay in the shared database,
  // so the profile's history grows by one with each successful iteration.
  int i = SESSIONS;
  const auto profile = state.range(0) == 0 ? f.seeded.regular : f.seeded.profiles[2];
  for (auto _ : state) {
    const auto song = f.seeded.songs[42];
    // Any failing step returns its error at once and skips the rest, so an iteration counts as
    // saved only when all the steps succeeded.
    auto saved = f.db->transaction([&](Storage& s) -> std::expected<void, StorageError> {
      auto best = s.best_score(profile, song, "medium");
      if (!best) return std::unexpected(best.error());
      // The increment happens here, so the later steps see the next number: with i at 40 the
      // session gets 40, while the achievement below is "song_1", from 41 % 20.
      auto id = s.insert_session(attempt(profile, song, i++));
      if (!id) return std::unexpected(id.error());
      auto stats = s.song_stats(profile);
      if (!stats) return std::unexpected(stats.error());
      auto passed = s.passed_exercises(profile);
      if (!passed) return std::unexpected(passed.error());
      auto range = s.first_range(profile);
      if (!range) return std::unexpected(range.error());
      auto unlocked = s.list_achievements(profile);
      if (!unlocked) return std::unexpected(unlocked.error());
      // Only twenty achievement ids exist, so after twenty iterations the call meets ids that were
      // unlocked before.
      if (auto u = s.unlock_achievement(profile, "song_" + std::to_string(i % 20), i); !u) return std::unexpected(u.error());
      if (auto p = s.add_practice_seconds(profile, 20000, 200.0); !p) return std::unexpected(p.error());
      return s.update_profile_progress(profile, i, StreakState{3, 20000, std::nullopt});
    });
    if (!saved) state.SkipWithError(saved.error().message().c_str());
  }
}
BENCHMARK(BM_SaveAttempt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
