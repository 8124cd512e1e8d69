// The library scan on 10,000 song folders in a RAM-backed folder (/dev/shm when there is one),
// each with a ~5 KB UltraStar text naming its audio and cover stubs, nested 2 to 4 folders
// deep: the cold scan into a fresh database (apply included, with the peak RSS after it), a
// rescan of the unchanged library (which must read no file), a rescan after 1 % of the files
// were touched, and one search over the 10,000 listed songs as a keystroke would run it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/scan_job.hpp"
#include "library_fixtures.hpp"
#include "screens/library/search.hpp"
#include "tarlumen/core/log.hpp"
#include "workers/db.hpp"
#include "workers/db_jobs.hpp"

namespace {

namespace fs = std::filesystem;
namespace library = tarlumen::app::library;
namespace workers = tarlumen::app::workers;
using tarlumen::app::workers::DbWorker;

constexpr int kSongs = 10000;

const char* const kArtists[] = {"ABBA", "Кино", "Queen", "Сплин", "Björk", "Ωmega", "The Beatles", "Ария"};
const char* const kWords[] = {"love", "night", "звезда", "road", "лето", "heart", "fire", "дождь", "gold", "river"};

// The tree, made once for every benchmark and removed at exit.
struct Library {
  fs::path base;
  fs::path root;
  std::vector<fs::path> files;

  Library() {
    const fs::path shm = "/dev/shm";
    std::string pattern = ((fs::is_directory(shm) ? shm : fs::temp_directory_path()) / "tarlumen-scan-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    base = pattern;
    root = base / "music";
    const tarlumen::app::testing::SongTree tree(root);
    for (int i = 0; i < kSongs; ++i) {
      std::string folder;
      const int depth = 2 + i % 3;  // 2..4 grouping folders above the song's own
      for (int d = 0; d < depth; ++d) folder += "g" + std::to_string(d) + "_" + std::to_string((i / (d + 3)) % 6) + "/";
      folder += "song" + std::to_string(i) + "/";
      const std::string title = std::string(kWords[i % 10]) + " " + kWords[(i / 10) % 10] + " " + std::to_string(i);
      files.push_back(tree.file(folder + "song.txt",
                                tarlumen::app::testing::ultrastar_song(title, kArtists[i % 8], 320, "song.mp3", "cover.jpg")));
      tree.file(folder + "song.mp3", "ID3");
      tree.file(folder + "cover.jpg", "\xFF\xD8\xFF");
    }
  }
  ~Library() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
};

Library& the_library() {
  static Library library;
  return library;
}

// Closed, then its files removed, so that no later run can open a filled one.
struct Database {
  fs::path file;
  DbWorker worker;
  Database(fs::path f, DbWorker w) : file(std::move(f)), worker(std::move(w)) {}
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() {
    worker.shutdown();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(file.native() + suffix), ec);
  }
};

// A fresh database with the library folder as its one root. Every call gets a file name of its
// own: repetitions of a benchmark run its body again and must not find the last run's songs.
std::unique_ptr<Database> fresh_database(const Library& library) {
  static std::atomic<int> made{0};
  const fs::path file = library.base / ("db" + std::to_string(made++) + ".sqlite");
  auto storage = tarlumen::storage::Storage::open(file);
  if (!storage) throw std::runtime_error(storage.error().message());
  auto database = std::make_unique<Database>(file, DbWorker::start(std::move(*storage), {}));
  if (!database->worker.call(workers::add_library_root_job(library.root.native(), 1))) throw std::runtime_error("root");
  return database;
}

library::ScanReply scan(DbWorker& worker) {
  std::atomic<bool> cancel{false};
  library::ScanProgress progress;
  auto client = worker.client();
  return library::run_scan(std::nullopt, client, cancel, progress);
}

// Keeps the walk's own time from "library scan finished", so the database's share shows too.
struct WalkTimeSink final : tarlumen::log::Sink {
  std::atomic<std::uint64_t> walk_ms{0};
  void write(const tarlumen::log::Record& record) override {
    if (record.message == "library scan finished") walk_ms = std::stoull(record.field("elapsed_ms"));
  }
};

WalkTimeSink& quiet() {
  static auto sink = std::make_shared<WalkTimeSink>();
  tarlumen::log::set_sinks({sink});
  return *sink;
}

double per_run(std::uint64_t total, const benchmark::State& state) {
  return static_cast<double>(total) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_ColdScan10k(benchmark::State& state) {
  WalkTimeSink& walk = quiet();
  std::uint64_t walk_total = 0;
  Library& library = the_library();
  for (auto _ : state) {
    state.PauseTiming();
    auto database = fresh_database(library);
    state.ResumeTiming();
    auto reply = scan(database->worker);
    walk_total += walk.walk_ms;
    // A skipped run leaves at once: timing calls after the skip abort the benchmark.
    if (!reply || reply->summary.parsed != static_cast<std::uint64_t>(kSongs)) {
      state.SkipWithError("cold scan failed");
      break;
    }
    state.PauseTiming();
    database.reset();
    state.ResumeTiming();
  }
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["walk_ms"] = per_run(walk_total, state);
}
BENCHMARK(BM_ColdScan10k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_UnchangedRescan10k(benchmark::State& state) {
  WalkTimeSink& walk = quiet();
  std::uint64_t walk_total = 0;
  Library& library = the_library();
  auto database = fresh_database(library);
  if (!scan(database->worker)) {
    state.SkipWithError("cold scan failed");
    return;
  }
  for (auto _ : state) {
    auto reply = scan(database->worker);
    walk_total += walk.walk_ms;
    // Every file must be recognised as unchanged: none may be opened again.
    if (!reply || reply->summary.parsed != 0 || reply->songs.size() != static_cast<std::size_t>(kSongs)) {
      state.SkipWithError("the unchanged rescan read files");
      break;
    }
  }
  state.counters["walk_ms"] = per_run(walk_total, state);
}
BENCHMARK(BM_UnchangedRescan10k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_OnePercentTouchedRescan10k(benchmark::State& state) {
  WalkTimeSink& walk = quiet();
  std::uint64_t walk_total = 0;
  Library& library = the_library();
  auto database = fresh_database(library);
  if (!scan(database->worker)) {
    state.SkipWithError("cold scan failed");
    return;
  }
  const tarlumen::app::testing::SongTree tree(library.root);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    for (int i = round; i < kSongs; i += 100) tree.set_mtime(library.files[i], tree.mtime(library.files[i]) + 2);
    state.ResumeTiming();
    auto reply = scan(database->worker);
    walk_total += walk.walk_ms;
    if (!reply || reply->summary.parsed != static_cast<std::uint64_t>(kSongs / 100)) {
      state.SkipWithError("touched rescan");
      break;
    }
  }
  state.counters["walk_ms"] = per_run(walk_total, state);
}
BENCHMARK(BM_OnePercentTouchedRescan10k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_SearchKeystroke10k(benchmark::State& state) {
  quiet();
  Library& library = the_library();
  auto database = fresh_database(library);
  auto reply = scan(database->worker);
  if (!reply) {
    state.SkipWithError("scan failed");
    return;
  }
  const std::vector<tarlumen::storage::SongRow>& songs = reply->songs;
  // What the field holds after each keystroke of "кино лето".
  const std::string typed = "кино лето";
  std::vector<std::string> queries;
  for (std::size_t n = 1; n <= typed.size(); ++n) {
    if ((static_cast<unsigned char>(typed[n - 1]) & 0xC0) != 0x80 &&
        (n == typed.size() || (static_cast<unsigned char>(typed[n]) & 0xC0) != 0x80)) {
      queries.push_back(typed.substr(0, n));
    }
  }
  std::size_t i = 0;
  for (auto _ : state) {
    auto found = tarlumen::app::screens::library::search_songs(songs, queries[i++ % queries.size()],
                                                                tarlumen::app::screens::library::LibrarySort::Artist);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SearchKeystroke10k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
