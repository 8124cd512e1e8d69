// The attempt's scorer: one switch over the two kinds.
#include "tarlumen/scoring/scorer.hpp"

namespace tarlumen::scoring {

// Forwards each call to whichever scorer `inner_` holds, with std::visit choosing at run time.
// Each lambda is compiled for both alternatives, so the two scorers must keep matching method
// names and identical return types.
Judgement Scorer::judge(double song_time_s, std::optional<float> sung_midi) {
  return std::visit([&](auto& s) { return s.judge(song_time_s, sung_midi); }, inner_);
}

SessionResult Scorer::result() {
  return std::visit([](auto& s) { return s.result(); }, inner_);
}

LiveScore Scorer::live() const {
  return std::visit([](const auto& s) { return s.live(); }, inner_);
}

std::vector<ScoringEvent> Scorer::take_events() {
  return std::visit([](auto& s) { return s.take_events(); }, inner_);
}

void Scorer::take_events(std::vector<ScoringEvent>& into) {
  std::visit([&](auto& s) { s.take_events(into); }, inner_);
}

}  // namespace tarlumen::scoring
