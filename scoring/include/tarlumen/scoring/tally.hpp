// The frame counts and cent sums that notes and glides collect, and the totals over finished
// targets that the result's metrics come from. Shared by both scorers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tarlumen/scoring/pitch.hpp"
#include "tarlumen/scoring/result.hpp"

namespace tarlumen::scoring {

// Counts of one target's judged frames (saturating) and sums over its voiced judged frames.
struct FrameTally {
  std::uint32_t judged_frames = 0;
  std::uint32_t hit_frames = 0;
  std::uint32_t voiced_frames = 0;
  double sum_cents = 0.0;
  double sum_abs_cents = 0.0;
  double sum_sq_cents = 0.0;

  // Every graded frame counts as judged, Silent included; Hit, Near and Off add their cents.
  void add(GradedPitch graded);
  // hit / judged, 0 when nothing was judged.
  double hit_ratio() const;
  friend bool operator==(const FrameTally&, const FrameTally&) = default;
};

// Sums over the voiced frames of every finished target.
struct DeviationTotals {
  std::uint32_t voiced_frames = 0;
  double sum_cents = 0.0;
  double sum_abs_cents = 0.0;
  double sum_sq_cents = 0.0;

  // Adds a finished target's frames; when it had voiced frames, appends its mean deviation at
  // `middle_s` to `points` and returns that mean.
  std::optional<double> add(const FrameTally& tally, double middle_s, std::vector<DeviationPoint>& points);
  // Σ|cents| / voiced and Σcents / voiced into the result; both absent without voiced frames.
  void write_metrics(SessionResult& result) const;
};

}  // namespace tarlumen::scoring
