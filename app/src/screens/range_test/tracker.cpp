/*
 * Groups pitch frames into steady runs and widens the lowest and highest note from runs held long
 * enough; it also names a voice type for a range. All run state lives in the tracker and changes
 * only in push(), which expects frames in time order. A frame that does not fit the current run
 * starts a new one.
 */
#include "screens/range_test/tracker.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen::app::screens::range_test {

void SteadyNoteTracker::push(const PitchEntry& entry) {
  const double t = entry.time_s;
  if (!std::isfinite(t)) return;
  // Converts to MIDI: 440 Hz gives 69 and 880 Hz gives 81. Zero or negative hertz gives a value
  // that is not finite, which the next line rejects.
  const float m = entry.voiced ? 12.0F * std::log2(entry.hz / 440.0F) + 69.0F : NAN;
  const bool usable = std::isfinite(m) && m >= kLowestUsable && m <= kHighestUsable;
  if (!usable) {
    // A usable frame clears the count, so it takes three unusable ones in a row to end a run.
    if (in_run && ++misses >= kMissesToEnd) in_run = false;
    return;
  }
  const bool continues = in_run && std::abs(static_cast<double>(m) - run_mean) <= kMaxDeviation && t >= run_last &&
                         t - run_last <= kMaxStep;
  if (continues) {
    if (run_frames < UINT32_MAX) ++run_frames;
    // Running mean without stored samples: 60.0, then 60.4, gives 60.2.
    run_mean += (static_cast<double>(m) - run_mean) / run_frames;
    run_last = t;
  } else {
    in_run = true;
    run_mean = m;
    run_start = run_last = t;
    run_frames = 1;
  }
  misses = 0;
  if (t - run_start >= kHoldTime) {
    const std::uint8_t n = tarlumen::sat_round<std::uint8_t>(std::clamp(run_mean, 0.0, 127.0));
    lowest = lowest ? std::min(*lowest, n) : n;
    highest = highest ? std::max(*highest, n) : n;
  }
}

std::optional<std::uint8_t> SteadyNoteTracker::current_note() const {
  if (!in_run) return std::nullopt;
  return tarlumen::sat_round<std::uint8_t>(std::clamp(run_mean, 0.0, 127.0));
}

bool valid_range(std::optional<std::uint8_t> low, std::optional<std::uint8_t> high) {
  return low && high && *low <= *high && *high <= 127 && *high - *low >= kMinRangeWidth;
}

namespace {

struct VoiceInfo {
  VoiceType::Type type;
  float centre;
  std::string_view name;
  Text text;
};

// In the order of VoiceType::Type, because name() and text() index it by type; the rising centres
// let ties go to the higher voice.
constexpr std::array<VoiceInfo, 6> kVoices{{
    {VoiceType::Bass, 52.0F, "Bass", Text::bass},
    {VoiceType::Baritone, 57.0F, "Baritone", Text::baritone},
    {VoiceType::Tenor, 60.0F, "Tenor", Text::tenor},
    {VoiceType::Alto, 65.0F, "Alto", Text::alto},
    {VoiceType::Mezzo, 69.0F, "Mezzo", Text::mezzo_soprano},
    {VoiceType::Soprano, 72.0F, "Soprano", Text::soprano},
}};

}  // namespace

VoiceType VoiceType::from_range(std::uint8_t low, std::uint8_t high) {
  const float c = (static_cast<float>(low) + static_cast<float>(high)) / 2.0F;
  const VoiceInfo* best = &kVoices[0];
  for (const VoiceInfo& v : kVoices) {
    // Later (higher) types win ties.
    if (std::abs(c - v.centre) <= std::abs(c - best->centre)) best = &v;
  }
  return {best->type};
}

std::string_view VoiceType::name() const { return kVoices[type].name; }
Text VoiceType::text() const { return kVoices[type].text; }

}  // namespace tarlumen::app::screens::range_test
