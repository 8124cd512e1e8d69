// The home and profiles screens drawn through the screen harness: one whole App frame (logic,
// layout and painting into a recording painter) at 1280x720 over a large library and history.
// The home frame also counts how often the song rows and the quick-start decoration were
// rebuilt while the frames ran (both should stay 0: nothing changed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "screens/main_menu/main_menu.hpp"
#include "screens/profiles/profiles.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/core/log.hpp"

namespace {

using namespace tarlumen;
using namespace tarlumen::app;

// Drives an App through ScreenHarness and times it once its data is in place. Setup seeds a
// database or hands the App a song list and opens a screen; where a benchmark depends on loaded
// data, settle runs frames until it has arrived. Two benchmarks then time whole frames, while the
// song-row one calls refresh directly. settle tests its condition before the first frame, sleeps 1
// ms between frames to leave time for the loading, and returns after 20 s even if the condition
// still does not hold.
template <typename F>
void settle(app::testing::ScreenHarness& h, F done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    h.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Home with a profile of 10,000 sessions (a level, a streak, a saved range) over 10,000 songs.
void BM_HomeFrame(benchmark::State& state) {
  // Keeps messages below Warn out of the log, so that writing them does not count towards the
  // frame time.
  log::set_own_level(log::Level::Warn);
  app::testing::ScreenHarness h({1280.0F, 720.0F});
  h.start([](AppDeps&, storage::Storage& db) {
    const auto profile = db.create_profile("Anna", 1000).value();
    (void)db.set_app_state("active_profile_id", std::to_string(profile.id));
    (void)db.set_profile_settings(profile.id, R"({"lang": "en", "wizard_done": true})");
    (void)db.update_profile_progress(profile.id, 250000, {12, 0, std::nullopt});
    (void)db.record_range(profile.id, 48, 67, 10);
    (void)db.transaction([&](storage::Storage& tx) -> std::expected<void, storage::StorageError> {
    // The inserts share one transaction, so the 10,000 rows are committed together instead of one
    // by one. Start times are 1 s apart, which gives each session its own place in time.
    for (int i = 0; i < 10000; ++i) {
      storage::NewSession s;
      s.profile = profile.id;
      s.mode = storage::SessionMode::Exercise;
      s.exercise_code = "hold";
      s.difficulty = "medium";
      s.started_at = 1'600'000'000 + i;
      s.score = static_cast<std::uint32_t>(i % 10000);
      s.accuracy = 0.5F;
      (void)tx.insert_session(s);
    }
    return {};
    });
  });
  h.open(ScreenId::MainMenu);
  // The cast gives null if the open screen is of another type. The pointer does not own the
  // screen, so it may be used only while this screen stays the current one.
  auto* screen = dynamic_cast<screens::main_menu::MainMenuScreen*>(h.app->current.screen.get());
  // Both loads have to finish before the list is replaced below: a library load that ended later
  // could put its own result over the 10,000 rows.
  settle(h, [&] { return h.app->library.songs.is_loaded() && screen->practice_today.is_loaded(); });
  std::vector<storage::SongRow> rows(10000);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].id = static_cast<std::int64_t>(i + 1);
    rows[i].title = "Song " + std::to_string(i);
    rows[i].artist = "Artist " + std::to_string(i % 97);
    rows[i].duration = 120.0 + static_cast<double>(i % 300);
    // Scatters the times so that the rows do not arrive already sorted: i = 0, 1, 2, 3 give 0,
    // 7919, 5831, 3743. As 10007 is prime and larger than the row count, no two rows get the same
    // value.
    rows[i].added_at = static_cast<std::int64_t>(i * 7919 % 10007);
  }
  h.app->library.songs.set_loaded(std::move(rows));
  // Marks the song list as changed. The three untimed frames that follow let the screen take in
  // the new rows before the baselines are read.
  ++h.app->library.generation;
  h.frames(3);
  // Setup has already caused rebuilds, so the counts so far are kept and subtracted at the end;
  // the counters then show only what happened during the timed frames.
  const std::uint64_t rows_before = screen->song_rebuilds;
  const std::uint64_t art_before = screen->quick_start_art.builds;
  for (auto _ : state) {
    h.frame();
    benchmark::DoNotOptimize(h.painter.shapes.data());
  }
  state.counters["shapes"] = static_cast<double>(h.painter.shapes.size());
  state.counters["row_rebuilds"] = static_cast<double>(screen->song_rebuilds - rows_before);
  state.counters["art_rebuilds"] = static_cast<double>(screen->quick_start_art.builds - art_before);
}
BENCHMARK(BM_HomeFrame)->Unit(benchmark::kMicrosecond);

// The song rows' rebuild itself over 10,000 songs (a new list or another language).
void BM_HomeSongRowsRebuild(benchmark::State& state) {
  log::set_own_level(log::Level::Warn);
  app::testing::ScreenHarness h({1280.0F, 720.0F});
  h.start();
  h.open(ScreenId::MainMenu);
  std::vector<storage::SongRow> rows(10000);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].id = static_cast<std::int64_t>(i + 1);
    rows[i].title = "Song " + std::to_string(i);
    rows[i].added_at = static_cast<std::int64_t>(i * 7919 % 10007);
  }
  h.app->library.songs.set_loaded(std::move(rows));
  auto* screen = dynamic_cast<screens::main_menu::MainMenuScreen*>(h.app->current.screen.get());
  for (auto _ : state) {
    // A new generation makes refresh treat the list as changed. Without the increment, later
    // iterations would find the rows up to date and time almost nothing.
    ++h.app->library.generation;
    // Called directly rather than through a frame, which leaves layout and painting out of the
    // measured time.
    screen->refresh(*h.app);
    benchmark::DoNotOptimize(screen->song_rows.data());
  }
}
BENCHMARK(BM_HomeSongRowsRebuild)->Unit(benchmark::kMicrosecond);

// The profile list with 50 profiles.
void BM_ProfilesFrame(benchmark::State& state) {
  log::set_own_level(log::Level::Warn);
  app::testing::ScreenHarness h({1280.0F, 720.0F});
  h.start([](AppDeps&, storage::Storage& db) {
    for (int i = 0; i < 50; ++i) {
      const auto p = db.create_profile("Profile " + std::to_string(i), 1000 + i).value();
      (void)db.update_profile_progress(p.id, static_cast<std::uint64_t>(i) * 977, {static_cast<std::uint32_t>(i), 0, std::nullopt});
      // Only the first profile is made active. Its id comes from the database, so it is taken from
      // the created row and not assumed from i.
      if (i == 0) (void)db.set_app_state("active_profile_id", std::to_string(p.id));
    }
  });
  h.open(ScreenId::Profiles);
  auto* screen = dynamic_cast<screens::profiles::ProfilesScreen*>(h.app->current.screen.get());
  // The timed frames should show the filled list, so they wait until the profiles have been
  // loaded.
  settle(h, [&] { return screen->profiles.is_loaded(); });
  h.frames(3);
  for (auto _ : state) {
    h.frame();
    benchmark::DoNotOptimize(h.painter.shapes.data());
  }
  state.counters["shapes"] = static_cast<double>(h.painter.shapes.size());
}
BENCHMARK(BM_ProfilesFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
