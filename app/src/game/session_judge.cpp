// Judging one pitch frame into the scorer and the voice trail, and turning finished phrases
// into popups and a feedback sound. Runs for every analysis frame: nothing here allocates
// beyond the reserved trail, popup and event buffers.
#include <algorithm>
#include <cmath>

#include "game/session.hpp"

namespace tarlumen::app::game {

std::optional<scoring::Judgement> GameSession::judge_frame(const pitch::PitchFrame& frame,
                                                           std::optional<double> song_time_s) {
  if (!song_time_s || !std::isfinite(*song_time_s)) return std::nullopt;
  const std::optional<float> sung = frame.hz ? scoring::midi_from_hz(*frame.hz) : std::nullopt;
  const scoring::Judgement judgement = scorer.judge(*song_time_s, sung);

  // A judgement earlier than the newest point (a clock fit correction) counts but is not drawn.
  if (trail_capacity_ != 0 && (trail.empty() || trail.back().time_s <= judgement.time_s)) {
    if (trail.size() >= trail_capacity_) {
      const std::size_t drop = std::max<std::size_t>(trail_capacity_ / 4, 1);
      trail.erase(trail.begin(), trail.begin() + static_cast<std::ptrdiff_t>(std::min(drop, trail.size())));
    }
    trail.push_back(scoring::TrailPoint{sung.has_value(), sung.value_or(0.0F), judgement.has_target,
                                        judgement.target_midi, judgement.grade, judgement.cents, judgement.time_s});
  }
  return judgement;
}

std::optional<std::size_t> GameSession::take_feedback(double now_s) {
  scorer.take_events(events_);
  bool perfect = false;
  bool good = false;
  for (const scoring::ScoringEvent& event : events_) {
    if (event.kind != scoring::ScoringEvent::Kind::PhraseFinished) continue;
    if (popups.size() >= kMaxPopups) popups.erase(popups.begin());
    popups.push_back(FeedbackPopup{now_s, event.grade});
    perfect = perfect || event.grade == scoring::PhraseGrade::Perfect;
    good = good || event.grade == scoring::PhraseGrade::Great || event.grade == scoring::PhraseGrade::Good;
  }
  events_.clear();
  if (perfect) return kPerfectClip;
  if (good) return kFeedbackClip;
  return std::nullopt;
}

}  // namespace tarlumen::app::game
