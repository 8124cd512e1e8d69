// Scoring costs: judging a frame of a long song, the final result, and the session details text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <vector>

#include "game/finish.hpp"
#include "tarlumen/scoring/note_scorer.hpp"

namespace {

using namespace tarlumen;

// 20,000 notes of 0.3 s every 0.4 s in phrases of 8 (one golden, one freestyle each), 8,000 s.
std::vector<core::Phrase> long_track() {
  std::vector<core::Phrase> phrases;
  for (int p = 0; p < 2500; ++p) {
    std::vector<core::Note> notes;
    for (int i = 0; i < 8; ++i) {
      // Numbers the notes across phrases: p = 1, i = 0 is note 8 and starts at 3.2 s. Each note
      // lasts 0.3 s, which leaves a gap of 0.1 s before the next.
      const double start = (p * 8 + i) * 0.4;
      const auto kind = i == 3 ? core::NoteKind::Golden : i == 6 ? core::NoteKind::Freestyle : core::NoteKind::Normal;
      // Pitches stay within 55 to 74: p = 1, i = 2 gives 55 + 11 = 66.
      notes.push_back({"la", start, 0.3, kind, static_cast<std::uint8_t>(55 + (p * 5 + i * 3) % 20)});
    }
    phrases.push_back(core::Phrase::create(std::move(notes)).value());
  }
  return phrases;
}

struct Frame {
  double t;
  std::optional<float> midi;
};

// A frame every 10 ms over the whole track: near the note with some vibrato, silent now and then.
std::vector<Frame> frames_for(const std::vector<core::Phrase>& phrases) {
  std::vector<Frame> frames;
  // The last note starts at 19,999 * 0.4 = 7999.6 s and ends at 7999.9 s, so frames run to about
  // 8000.4 s, some 80,000 of them.
  const double end = phrases.back().last().end() + 0.5;
  frames.reserve(static_cast<std::size_t>(end / 0.01) + 1);
  float midi = 60.0F;
  // Index of the first note that has not ended yet. It only moves forward, so the whole walk
  // passes over the notes once.
  std::size_t next = 0;
  // Points into `phrases`, which must stay unchanged while the frames are made.
  std::vector<const core::Note*> notes;
  for (const auto& p : phrases) {
    for (const auto& n : p.notes()) notes.push_back(&n);
  }
  for (std::size_t k = 0;; ++k) {
    // Computed from the index instead of summed up, so rounding errors do not grow over the track.
    const double t = static_cast<double>(k) * 0.01;
    if (t > end) break;
    while (next < notes.size() && notes[next]->end() <= t) ++next;
    // Between notes the last pitch is kept, so the gaps are sung too.
    if (next < notes.size() && notes[next]->start <= t) midi = static_cast<float>(notes[next]->midi);
    const float vibrato = 0.4F * static_cast<float>(std::sin(static_cast<double>(k) * 0.35));
    // Frames 0, 17, 34 and so on are silent; the others lie within 0.4 semitones of the pitch.
    frames.push_back({t, k % 17 == 0 ? std::nullopt : std::optional<float>(midi + vibrato)});
  }
  return frames;
}

void judge_all(scoring::NoteScorer& scorer, const std::vector<Frame>& frames) {
  for (const Frame& f : frames) benchmark::DoNotOptimize(scorer.judge(f.t, f.midi));
}

void BM_NoteScorerJudge(benchmark::State& state) {
  const auto phrases = long_track();
  const auto frames = frames_for(phrases);
  for (auto _ : state) {
    state.PauseTiming();
    // Judging changes the scorer, so each iteration gets a new one, made outside the timing.
    scoring::NoteScorer scorer(phrases, {});
    state.ResumeTiming();
    judge_all(scorer, frames);
  }
  state.counters["frames"] = static_cast<double>(frames.size());
  // The invariant rate multiplies the frames by the iterations and divides by the time; inverting
  // it gives seconds per frame. A pass of 8 ms over 80,000 frames would show 100 ns.
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(frames.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_NoteScorerJudge)->Unit(benchmark::kMillisecond);

void BM_NoteScorerResult(benchmark::State& state) {
  const auto phrases = long_track();
  const auto frames = frames_for(phrases);
  scoring::NoteScorer sung(phrases, {});
  judge_all(sung, frames);
  std::uint32_t score = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // result() also changes the scorer by finishing notes, so each iteration works on a fresh copy
    // of the sung one.
    scoring::NoteScorer scorer = sung;
    state.ResumeTiming();
    score = scorer.result().score;
    benchmark::DoNotOptimize(score);
  }
  state.counters["score"] = score;
}
BENCHMARK(BM_NoteScorerResult)->Unit(benchmark::kMicrosecond);

// The worst case: no frame judged, so the result finishes all 20,000 notes itself.
void BM_NoteScorerResultUnsung(benchmark::State& state) {
  const auto phrases = long_track();
  const scoring::NoteScorer fresh(phrases, {});
  for (auto _ : state) {
    state.PauseTiming();
    scoring::NoteScorer scorer = fresh;
    state.ResumeTiming();
    benchmark::DoNotOptimize(scorer.result().score);
  }
}
BENCHMARK(BM_NoteScorerResultUnsung)->Unit(benchmark::kMicrosecond);

void BM_SessionDetailsJson(benchmark::State& state) {
  app::finish::SessionDetails details;
  details.mean_abs_error_cents = 17.25F;
  details.bias_cents = -4.5F;
  details.stability_cents = 9.8125F;
  details.notes_scored = 1200;
  details.notes_passed = 950;
  // i % 3 is 0 for every third phrase: 50 "perfect" and 100 "great".
  for (int i = 0; i < 150; ++i) details.phrases.push_back(i % 3 ? "great" : "perfect");
  for (int i = 0; i < 600; ++i) {
    details.deviations.push_back({12.0 + i * 0.37, static_cast<float>(std::sin(i * 0.1) * 35.0)});
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The string's release at the end of each iteration is timed as well.
    const std::string text = app::finish::session_details_json(details);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SessionDetailsJson)->Unit(benchmark::kMicrosecond);

}  // namespace
