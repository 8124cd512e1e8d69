// Scores the siren's pitch glides: the target moves linearly from one pitch to the other over a
// segment. Each scored segment is graded like a phrase; there are no notes and no combo, and the
// score is the duration-weighted hit ratio times 10000.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarlumen/core/exercise.hpp"
#include "tarlumen/scoring/pitch.hpp"
#include "tarlumen/scoring/result.hpp"
#include "tarlumen/scoring/tally.hpp"

namespace tarlumen::scoring {

// A glide's first 0.2 s are not judged.
inline constexpr double kGlideAttackS = 0.2;

struct GlideTarget {
  std::uint32_t list_index = 0;  // position in the exercise's glide list
  double start_s = 0.0;
  double duration_s = 0.0;
  float from_midi = 0.0F;
  float to_midi = 0.0F;
  bool scored = false;  // duration - 0.2 holds one frame
  FrameTally frames;
  bool closed = false;
};

class GlideScorer {
 public:
  // Glides with a non-finite start, a duration that is not a finite number above 0 or a
  // non-finite pitch are skipped; the rest are sorted by start (stable).
  GlideScorer(std::span<const core::GlideSegment> glides, const ScoringSettings& settings);

  Judgement judge(double song_time_s, std::optional<float> sung_midi);
  SessionResult result();
  LiveScore live() const;
  std::vector<ScoringEvent> take_events();
  // The same into a reused buffer (replaced, room kept).
  void take_events(std::vector<ScoringEvent>& into);

  std::span<const GlideTarget> targets() const { return targets_; }
  float tolerance_cents() const { return tolerance_cents_; }

 private:
  void finish_segment(std::size_t index);

  std::vector<GlideTarget> targets_;
  std::vector<double> starts_;
  float tolerance_cents_ = 0.0F;
  double latency_s_ = 0.0;
  double total_duration_ = 0.0;
  std::size_t next_to_close_ = 0;
  double sum_duration_ratio_ = 0.0;
  double sum_duration_ = 0.0;
  FinishedTargets finished_;
  std::optional<SessionResult> result_;
};

}  // namespace tarlumen::scoring
