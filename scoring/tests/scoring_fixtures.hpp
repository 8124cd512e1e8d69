// Small builders for scoring tests: phrases from note lists and frame feeders.
#pragma once

#include <cstdlib>
#include <optional>
#include <vector>

#include "tarlumen/core/song.hpp"
#include "tarlumen/scoring/scorer.hpp"

namespace tarlumen::scoring::testing {

struct N {
  double start;
  double duration;
  core::NoteKind kind = core::NoteKind::Normal;
  std::uint8_t midi = 60;
};

inline core::Phrase phrase(std::vector<N> notes) {
  std::vector<core::Note> out;
  for (const N& n : notes) out.push_back({"la", n.start, n.duration, n.kind, n.midi});
  auto p = core::Phrase::create(std::move(out));
  if (!p) std::abort();
  return *p;
}

// `count` notes of `duration` s, one every `step` s from `first`, each its own phrase.
inline std::vector<core::Phrase> note_row(std::size_t count, double first = 1.0, double duration = 0.5,
                                          double step = 1.0) {
  std::vector<core::Phrase> phrases;
  for (std::size_t i = 0; i < count; ++i) phrases.push_back(phrase({{first + static_cast<double>(i) * step, duration}}));
  return phrases;
}

// Frames every 10 ms over [from, to) with the given pitch (none = unvoiced).
template <typename Scorer>
void sing(Scorer& scorer, double from, double to, std::optional<float> midi) {
  for (int i = 0;; ++i) {
    const double t = from + 0.01 * i;
    if (t >= to - 1e-9) break;
    scorer.judge(t, midi);
  }
}

}  // namespace tarlumen::scoring::testing
