// One drawn frame of the library screen over a large song list (recording painter, the
// App's whole pass): the rows are virtual, so the time stays flat in the song count.
#include <benchmark/benchmark.h>

#include "tarlumen/app_testing/screen_harness.hpp"

namespace {

using namespace tarlumen;
using namespace tarlumen::app;

void BM_LibraryFrame(benchmark::State& state) {
  app::testing::ScreenHarness h;
  h.start();
  std::vector<storage::SongRow> rows;
  const auto count = static_cast<int>(state.range(0));
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    storage::SongRow r;
    r.id = i + 1;
    r.title = "Song number " + std::to_string(i);
    r.artist = "Artist " + std::to_string(i % 97);
    r.duration = 120.0 + i % 180;
    r.difficulty = static_cast<std::uint8_t>(i % 6);
    r.range = storage::NoteRange{50, 72};
    r.path = "/songs/" + std::to_string(i) + "/song.txt";
    rows.push_back(std::move(r));
  }
  h.app->library.songs.set_loaded(std::move(rows));
  ++h.app->library.generation;
  h.open(ScreenId::Library);
  h.frames(3);  // the view is computed once, then reused
  for (auto _ : state) {
    h.frame();
    benchmark::DoNotOptimize(h.painter.shapes.size());
  }
  state.counters["shapes"] = static_cast<double>(h.painter.shapes.size());
}
BENCHMARK(BM_LibraryFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
