// Per-frame costs of the shell's plain-data helpers: settings JSON, palettes and formatters.
#include <benchmark/benchmark.h>

#include "kit/format.hpp"
#include "settings.hpp"
#include "theme/palette.hpp"
#include "theme/texts.hpp"

namespace {

using namespace tarlumen::app;

// The device name is filled in so that the JSON carries a string of realistic length.
void BM_SettingsToJson(benchmark::State& state) {
  ProfileSettings s;
  s.input_device = "USB Audio Device Analog Stereo";
  for (auto _ : state) benchmark::DoNotOptimize(settings::to_json(s));
}
BENCHMARK(BM_SettingsToJson);

void BM_SettingsFromJson(benchmark::State& state) {
  ProfileSettings s;
  s.input_device = "USB Audio Device Analog Stereo";
  // The text comes from the writer itself and is made once before the loop, so the parser gets
  // exactly the form that to_json produces and the timing covers parsing only.
  const std::string text = settings::to_json(s);
  for (auto _ : state) benchmark::DoNotOptimize(settings::from_json(text));
}
BENCHMARK(BM_SettingsFromJson);

void BM_PaletteForTheme(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(theme::Palette::for_theme(Theme::Light));
}
BENCHMARK(BM_PaletteForTheme);

void BM_Tr(benchmark::State& state) {
  std::uint16_t id = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tr(false, static_cast<theme::Text>(id)));
    // Steps through the text ids in turn, so the time is an average over the whole table. The
    // modulo wraps before kTextIdCount, which keeps the cast to theme::Text within the ids in use.
    id = static_cast<std::uint16_t>((id + 1) % theme::kTextIdCount);
  }
}
BENCHMARK(BM_Tr);

// The worst case of the level curve: 999 costs to walk.
void BM_LevelStreakTextAtMaxLevel(benchmark::State& state) {
  // The streak's second value equals the last argument of the call below, so the streak is
  // formatted for that very day.
  const kit::ProfileProgress p{2'000'000'000, {3, 20152, std::nullopt}};
  for (auto _ : state) benchmark::DoNotOptimize(kit::level_streak_text(p, Language::Ru, 20152));
}
BENCHMARK(BM_LevelStreakTextAtMaxLevel);

void BM_HistoryRowTexts(benchmark::State& state) {
  kit::HistoryRow row;
  row.difficulty = "medium";
  row.started_at = 1741183620;
  row.score = 8400;
  row.accuracy = 0.83F;
  row.song_title = "Title";
  row.song_artist = "Artist";
  for (auto _ : state) benchmark::DoNotOptimize(kit::history_row_texts(Language::Ru, row));
}
BENCHMARK(BM_HistoryRowTexts);

}  // namespace
