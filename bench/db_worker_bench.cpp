// Database thread timings: the round trip of a trivial job from request to a successful poll
// (p50 / p99 reported as counters), and the song-list job on a 10,000-song library with
// 100,000 sessions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tarlumen/core/log.hpp"
#include "workers/db.hpp"
#include "workers/db_jobs.hpp"

namespace {

using namespace tarlumen::storage;
using tarlumen::app::workers::DbWorker;
namespace db = tarlumen::app::db;

constexpr int SONGS = 10000;
constexpr int SESSIONS = 100000;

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
  auto opened = Storage::open(path);
  if (!opened) throw std::runtime_error(opened.error().message());
  return std::move(*opened);
}

IndexedSong song(int i) {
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
  return s;
}

NewSession attempt(std::int64_t profile, std::int64_t song_id, int i) {
  NewSession s;
  s.profile = profile;
  s.song_id = song_id;
  s.difficulty = i % 3 == 0 ? "easy" : i % 3 == 1 ? "medium" : "hard";
  s.started_at = 1700000000 + i;
  s.duration_s = 200.0;
  s.score = static_cast<std::uint32_t>((i * 37) % 10001);
  s.accuracy = 0.75F;
  s.xp = 40;
  return s;
}

// The library of the storage benchmarks: 10,000 songs, 100,000 sessions of 8 profiles.
std::int64_t fill(Storage& db) {
  std::vector<std::int64_t> profiles;
  for (int p = 0; p < 8; ++p) profiles.push_back(db.create_profile("Singer " + std::to_string(p), p).value().id);
  std::vector<IndexedSong> songs;
  for (int i = 0; i < SONGS; ++i) songs.push_back(song(i));
  (void)db.apply_scan(songs, {}, {}, {"/music"}, 1);
  std::vector<std::int64_t> ids;
  const auto rows = db.list_songs(std::nullopt).value();
  for (const auto& row : rows) ids.push_back(row.id);
  (void)db.transaction([&](Storage& s) -> std::expected<void, StorageError> {
    for (int i = 0; i < SESSIONS; ++i) {
      auto id = s.insert_session(attempt(profiles[static_cast<std::size_t>(i % 8)], ids[static_cast<std::size_t>((i * 7) % SONGS)], i));
      if (!id) return std::unexpected(id.error());
    }
    return {};
  });
  return profiles[1];
}

void BM_TrivialJobRoundTrip(benchmark::State& state) {
  TempFolder folder;
  auto worker = DbWorker::start(open_quiet(folder.path / "tarlumen.db"), tarlumen::Repaint());
  std::vector<double> micros;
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
  const auto at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
}
BENCHMARK(BM_TrivialJobRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();

void BM_SongListJob10k(benchmark::State& state) {
  TempFolder folder;
  Storage storage = open_quiet(folder.path / "tarlumen.db");
  const auto profile = fill(storage);
  auto worker = DbWorker::start(std::move(storage), tarlumen::Repaint());
  for (auto _ : state) {
    auto songs = worker.call(db::song_list_job(profile));
    if (!songs || songs->size() != static_cast<std::size_t>(SONGS)) state.SkipWithError("list failed");
    benchmark::DoNotOptimize(songs);
  }
}
BENCHMARK(BM_SongListJob10k)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
