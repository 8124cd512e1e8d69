// Finishing an attempt: the session details stored with every saved session (version 1: the
// metrics, the phrase grades and a reduced deviation curve), so that the progress pages can
// show an old attempt without its audio. Readers accept exactly this shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarlumen/scoring/result.hpp"

namespace tarlumen::app::finish {

inline constexpr std::uint32_t kDetailsVersion = 1;
// At most this many deviation points are stored per attempt.
inline constexpr std::size_t kDeviationLimit = 600;

struct SessionDetails {
  std::uint32_t version = kDetailsVersion;
  // Present only when finite.
  std::optional<float> mean_abs_error_cents;
  std::optional<float> bias_cents;
  std::optional<float> stability_cents;
  std::vector<std::string_view> phrases;  // "perfect", "great", "good", "ok", "miss"
  std::uint32_t notes_scored = 0;
  std::uint32_t notes_passed = 0;
  std::vector<scoring::DeviationPoint> deviations;  // finite, at most kDeviationLimit
  friend bool operator==(const SessionDetails&, const SessionDetails&) = default;
};

SessionDetails session_details(const scoring::SessionResult& result);

// The points whose time and cents are finite, in order; when more than `limit` remain, the
// j-th kept point is point ⌊j × n / limit⌋, so the first is always there and the sampling is
// even. A limit of 0 gives none.
std::vector<scoring::DeviationPoint> finite_deviations(std::span<const scoring::DeviationPoint> points,
                                                       std::size_t limit);

// Compact JSON, keys in a fixed order: {"version":1,"metrics":{"mean_abs_error_cents":…,
// "bias_cents":…,"stability_cents":…},"phrases":[…],"notes_scored":…,"notes_passed":…,
// "deviations":[[time,cents],…]}. Times in double precision, cents and metrics in single
// precision, shortest round-trip digits, whole values with ".0", absent or non-finite as null.
// Should writing fail, logs ERROR "cannot serialize session details" and returns "{}".
std::string session_details_json(const SessionDetails& details);

}  // namespace tarlumen::app::finish
