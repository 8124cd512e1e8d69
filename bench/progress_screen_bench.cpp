// The progress screen through the screen harness: one whole App frame (logic, layout and
// painting into a recording painter) at 1280x720 for each tab, the history with 10,000 loaded
// attempts (200 pages), and the row texts of one page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "screens/progress/progress.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/goals/achievements.hpp"

namespace {

using namespace tarlumen;
using namespace tarlumen::app;

// Makes `count` attempts, newest first and one hour apart. Each fourth one (i = 3, 7, 11, ...) is
// an exercise with a code, the others are songs with numbered titles, so a drawn list mixes both
// kinds of row. Nothing is random, so runs stay comparable.
std::vector<storage::SessionRow> rows(std::size_t count) {
  std::vector<storage::SessionRow> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    storage::SessionRow& r = out[i];
    r.mode = i % 4 == 3 ? storage::SessionMode::Exercise : storage::SessionMode::Song;
    if (r.mode == storage::SessionMode::Exercise) {
      r.exercise_code = "siren";
    } else {
      r.song_title = "Blue Morning " + std::to_string(i);
      r.song_artist = "The Lanterns";
    }
    r.difficulty = i % 2 == 0 ? "medium" : "hard";
    r.started_at = 1'700'000'000 - static_cast<std::int64_t>(i) * 3600;
    // Spreads the scores over 0 to 10000: i = 10 gives 9370, i = 11 gives 10307 % 10001 = 306.
    // Accuracy is that score divided by 10000, so it stays within 0 to 1.
    r.score = static_cast<std::uint32_t>((i * 937) % 10001);
    r.accuracy = static_cast<float>(r.score) / 10000.0F;
  }
  return out;
}

// A harness on the progress screen of a profile, its overview replaced by `history` attempts,
// three achievements and three measurements.
struct Loaded {
  // The order matters: the profile is seeded and made active before the screen opens, the screen's
  // own load is waited for, and only then is its data replaced.
  explicit Loaded(std::size_t history) {
    log::set_own_level(log::Level::Warn);
    h.start([](AppDeps&, storage::Storage& db) {
      const auto profile = db.create_profile("Anna", 1000).value();
      (void)db.set_app_state("active_profile_id", std::to_string(profile.id)).value();
      (void)db.set_profile_settings(profile.id, R"({"lang": "en", "wizard_done": true})").value();
      (void)db.record_range(profile.id, 48, 72, 1'700'000'000).value();
    });
    h.open(ScreenId::Progress);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Draws frames until the screen has data of its own or 3 s have passed. Waiting first keeps
    // that load from arriving later and covering the data set below.
    while (screen().load_state.data() == nullptr && std::chrono::steady_clock::now() < deadline) {
      h.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    workers::ProgressData data;
    data.history = rows(history);
    data.achievements = {{"first_song", 1'700'000'000}, {"combo_50", 1'700'100'000}, {"grade_s", 1'700'200'000}};
    data.ranges = {{1'699'000'000, 50, 70}, {1'699'500'000, 48, 72}, {1'700'000'000, 47, 74}};
    // These three texts are derived from `data`, so they must be made before it is moved into the
    // load state below.
    screen().achievements_summary = screens::progress::achievements_summary(Language::En, data.achievements.size());
    screen().card_states = screens::progress::card_states(Language::En, data.achievements);
    screen().measurement_rows = screens::progress::measurement_rows(Language::En, NoteNames::Letters, data.ranges);
    // Drops the rows built from the earlier overview, so that the call to extend_history_rows()
    // builds the texts of the new attempts from the first one on.
    screen().history_rows.clear();
    screen().load_state.value = screens::progress::ProgressLoad::Loaded{std::move(data)};
    screen().extend_history_rows(Language::En);
    screen().history_exhausted = true;  // 200 pages came; no more are asked for
  }
  // The cast to a reference throws std::bad_cast when another screen is current, so call this only
  // after the progress screen was opened.
  screens::progress::ProgressScreen& screen() { return dynamic_cast<screens::progress::ProgressScreen&>(*h.app->current.screen); }

  app::testing::ScreenHarness h{{1280.0F, 720.0F}};
};

void run_frames(benchmark::State& state, Loaded& l) {
  // Four untimed frames let a new tab or scroll target take effect before timing starts.
  for (int i = 0; i < 4; ++i) l.h.frame();
  for (auto _ : state) {
    l.h.frame();
    benchmark::DoNotOptimize(l.h.painter.shapes.data());
  }
  state.counters["shapes"] = static_cast<double>(l.h.painter.shapes.size());
}

// The history tab with 10,000 rows, scrolled to the middle.
void BM_ProgressHistoryFrame(benchmark::State& state) {
  Loaded l(10'000);
  l.h.frames(2);  // the list learns its content height
  // Half of the 10,000 rows at 44 each, an offset of 220,000.
  l.screen().history_view.scroll_to = 5'000 * 44.0F;
  run_frames(state, l);
  // Reports where the list really stands, which shows whether the scroll took effect.
  state.counters["offset"] = l.screen().list_offset;
}
BENCHMARK(BM_ProgressHistoryFrame)->Unit(benchmark::kMicrosecond);

void BM_ProgressAchievementsFrame(benchmark::State& state) {
  Loaded l(50);
  // The tab changes after loading, so the untimed frames of run_frames() already draw it.
  l.screen().tab = screens::progress::ProgressTab::Achievements;
  run_frames(state, l);
}
BENCHMARK(BM_ProgressAchievementsFrame)->Unit(benchmark::kMicrosecond);

void BM_ProgressRangeFrame(benchmark::State& state) {
  Loaded l(50);
  l.screen().tab = screens::progress::ProgressTab::Range;
  run_frames(state, l);
}
BENCHMARK(BM_ProgressRangeFrame)->Unit(benchmark::kMicrosecond);

// The row texts of one 50-row page.
void BM_ExtendHistoryRows(benchmark::State& state) {
  // No harness here: the screen gets only its load state, and nothing is laid out or painted.
  screens::progress::ProgressScreen screen;
  workers::ProgressData data;
  data.history = rows(workers::kHistoryPage);
  screen.load_state.value = screens::progress::ProgressLoad::Loaded{std::move(data)};
  for (auto _ : state) {
    // Each iteration must start without rows, or the extend call would find the page's texts
    // already there.
    screen.history_rows.clear();
    screen.extend_history_rows(Language::En);
    benchmark::DoNotOptimize(screen.history_rows.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * workers::kHistoryPage);
}
BENCHMARK(BM_ExtendHistoryRows)->Unit(benchmark::kMicrosecond);

}  // namespace
