// Storage timings on real files: a 10,000-song scan apply, the song list with best scores over
// 100,000 sessions, a leaderboard and one attempt save.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "tarlumen/core/log.hpp"
#include "tarlumen/storage/storage.hpp"

namespace {

using namespace tarlumen::storage;

constexpr int SONGS = 10000;
constexpr int SESSIONS = 100000;
constexpr int PROFILES = 8;

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarlumen-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

Storage open_quiet(const std::filesystem::path& path) {
  tarlumen::log::set_sinks({});
  auto db = Storage::open(path);
  if (!db) throw std::runtime_error(db.error().message());
  return std::move(*db);
}

std::vector<IndexedSong> library(int count) {
  std::vector<IndexedSong> songs;
  songs.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    IndexedSong s;
    s.path = "/music/artist " + std::to_string(i % 500) + "/song " + std::to_string(i) + ".txt";
    s.hash = "sha256:" + std::to_string(i * 7919);
    s.format = "ultrastar";
    s.title = "Song " + std::to_string(i);
    s.artist = "Artist " + std::to_string(i % 500);
    s.duration = 180.0 + i % 60;
    s.range = NoteRange{static_cast<std::uint8_t>(45 + i % 10), static_cast<std::uint8_t>(70 + i % 10)};
    s.difficulty = static_cast<std::uint8_t>(i % 10);
    s.audio_path = "/music/song " + std::to_string(i) + ".mp3";
    s.language = "English";
    s.year = static_cast<std::uint16_t>(1960 + i % 60);
    s.file_size = 4000 + static_cast<std::uint64_t>(i);
    s.file_mtime = 1700000000 + i;
    songs.push_back(std::move(s));
  }
  return songs;
}

NewSession attempt(std::int64_t profile, std::int64_t song, int i) {
  NewSession s;
  s.profile = profile;
  s.song_id = song;
  s.difficulty = i % 3 == 0 ? "easy" : i % 3 == 1 ? "medium" : "hard";
  s.started_at = 1700000000 + i;
  s.duration_s = 200.0;
  s.score = static_cast<std::uint32_t>((i * 37) % 10001);
  s.accuracy = 0.75F;
  s.max_combo = static_cast<std::uint32_t>(i % 90);
  s.best_phrase_accuracy = 0.8F;
  s.xp = 40;
  s.details_json = R"({"phrases":[0.8,0.9,0.7]})";
  return s;
}

// A library of 10,000 songs and 100,000 sessions of 8 profiles, built once.
struct Filled {
  TempFolder folder;
  std::unique_ptr<Storage> db;
  std::vector<std::int64_t> profiles;  // heavy singers, about 12,400 sessions each
  std::int64_t regular = 0;            // 1,000 sessions
  std::vector<std::int64_t> songs;

  Filled() {
    db = std::make_unique<Storage>(open_quiet(folder.path / "tarlumen.db"));
    for (int p = 0; p < PROFILES; ++p) profiles.push_back(db->create_profile("Singer " + std::to_string(p), p).value().id);
    regular = db->create_profile("Regular", 99).value().id;
    (void)db->apply_scan(library(SONGS), {}, {}, {"/music"}, 1);
    const auto rows = db->list_songs(std::nullopt).value();
    for (const auto& row : rows) songs.push_back(row.id);
    (void)db->transaction([&](Storage& s) -> std::expected<void, StorageError> {
      for (int i = 0; i < SESSIONS; ++i) {
        const auto song = songs[static_cast<std::size_t>((i * 7) % SONGS)];
        const auto who = i < 1000 ? regular : profiles[static_cast<std::size_t>(i % PROFILES)];
        if (auto id = s.insert_session(attempt(who, song, i)); !id) {
          return std::unexpected(id.error());
        }
      }
      return {};
    });
  }
  static Filled& get() {
    static auto* filled = new Filled();
    return *filled;
  }
};

void BM_ApplyScanNewLibrary(benchmark::State& state) {
  const auto songs = library(SONGS);
  for (auto _ : state) {
    state.PauseTiming();
    {
      TempFolder folder;
      Storage db = open_quiet(folder.path / "tarlumen.db");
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
  TempFolder folder;
  Storage db = open_quiet(folder.path / "tarlumen.db");
  auto songs = library(SONGS);
  (void)db.apply_scan(songs, {}, {}, {"/music"}, 100);
  // A rescan where every file changed and must be written again.
  for (auto _ : state) {
    auto count = db.apply_scan(songs, {}, {}, {"/music"}, 200);
    if (!count) state.SkipWithError(count.error().message().c_str());
  }
}
BENCHMARK(BM_ApplyScanRescan)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ListSongsWithBestScores(benchmark::State& state) {
  auto& f = Filled::get();
  for (auto _ : state) {
    auto rows = f.db->list_songs(f.profiles[1]);
    if (!rows || rows->size() != static_cast<std::size_t>(SONGS)) state.SkipWithError("list failed");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_ListSongsWithBestScores)->Unit(benchmark::kMillisecond);

void BM_Leaderboard(benchmark::State& state) {
  auto& f = Filled::get();
  for (auto _ : state) {
    auto board = f.db->leaderboard(f.songs[7], "medium");
    if (!board) state.SkipWithError(board.error().message().c_str());
    benchmark::DoNotOptimize(board);
  }
}
BENCHMARK(BM_Leaderboard)->Unit(benchmark::kMicrosecond);

// The writes and reads of saving a finished song attempt, in one transaction. Argument 0: a
// profile with 1,000 sessions; 1: one with about 12,400 (song totals read all of them).
void BM_SaveAttempt(benchmark::State& state) {
  auto& f = Filled::get();
  int i = SESSIONS;
  const auto profile = state.range(0) == 0 ? f.regular : f.profiles[2];
  for (auto _ : state) {
    const auto song = f.songs[42];
    auto saved = f.db->transaction([&](Storage& s) -> std::expected<void, StorageError> {
      auto best = s.best_score(profile, song, "medium");
      if (!best) return std::unexpected(best.error());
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
      if (auto u = s.unlock_achievement(profile, "song_" + std::to_string(i % 20), i); !u) return std::unexpected(u.error());
      if (auto p = s.add_practice_seconds(profile, 20000, 200.0); !p) return std::unexpected(p.error());
      return s.update_profile_progress(profile, i, StreakState{3, 20000, std::nullopt});
    });
    if (!saved) state.SkipWithError(saved.error().message().c_str());
  }
}
BENCHMARK(BM_SaveAttempt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
