// Costs of the song-model queries that the library scan runs on every song's main track, and of
// building an exercise on the interface thread.
#include <benchmark/benchmark.h>

#include <vector>

#include "tarlumen/core/exercise.hpp"
#include "tarlumen/core/song.hpp"

namespace {

using namespace tarlumen::core;

// 20,000 sung notes, 8 to a phrase, a zig-zag melody of 0.2 s notes.
Track long_track() {
  std::vector<Phrase> phrases;
  double t = 0.0;
  for (int p = 0; p < 2500; ++p) {
    std::vector<Note> notes;
    for (int k = 0; k < 8; ++k) {
      const auto midi = static_cast<std::uint8_t>(48 + (p * 8 + k) * 7 % 25);
      notes.push_back(Note{"la", t, 0.2, k == 3 ? NoteKind::Golden : NoteKind::Normal, midi});
      t += 0.25;
    }
    phrases.push_back(Phrase::create(std::move(notes)).value());
    t += 1.0;
  }
  return Track::create(std::move(phrases)).value();
}

void BM_Difficulty20kNotes(benchmark::State& state) {
  const Track track = long_track();
  for (auto _ : state) benchmark::DoNotOptimize(track.difficulty());
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_Difficulty20kNotes);

void BM_VocalRange20kNotes(benchmark::State& state) {
  const Track track = long_track();
  for (auto _ : state) benchmark::DoNotOptimize(track.vocal_range());
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_VocalRange20kNotes);

void BM_GenerateScale12Repetitions(benchmark::State& state) {
  ExerciseParams params;
  params.kind = ExerciseKind::scale(ScaleMode::Major);
  params.repetitions = 12;
  params.shift_every = 1;
  for (auto _ : state) benchmark::DoNotOptimize(generate_exercise(params, 48, 76));
}
BENCHMARK(BM_GenerateScale12Repetitions);

}  // namespace
