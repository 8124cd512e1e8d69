// The steady-note tracker of the range test: it follows runs of pitch frames that stay within
// half a semitone and widens the captured range by a run's rounded mean once the run has been
// held for a second. Also the voice type named after a range.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "theme/texts.hpp"

namespace tarlumen::app::screens::range_test {

// One pitch entry as the audio service's history gives it.
struct PitchEntry {
  bool voiced = false;
  float hz = 0.0F;
  double time_s = 0.0;  // capture clock
};

struct SteadyNoteTracker {
  static constexpr float kLowestUsable = 36.0F;
  static constexpr float kHighestUsable = 96.0F;
  static constexpr double kMaxStep = 0.1;    // s between two frames of one run
  static constexpr double kHoldTime = 1.0;   // s a run must last to count
  static constexpr double kMaxDeviation = 0.5;  // semitones from the run's mean
  static constexpr std::uint32_t kMissesToEnd = 3;

  bool in_run = false;
  double run_mean = 0.0;  // MIDI
  double run_start = 0.0;
  double run_last = 0.0;
  std::uint32_t run_frames = 0;
  std::uint32_t misses = 0;
  std::optional<std::uint8_t> lowest;
  std::optional<std::uint8_t> highest;

  void push(const PitchEntry& entry);
  // The run's mean rounded half away from zero into 0..127; none without a run.
  std::optional<std::uint8_t> current_note() const;
};

// low <= high <= 127 and at least five semitones apart.
bool valid_range(std::optional<std::uint8_t> low, std::optional<std::uint8_t> high);
inline constexpr std::uint8_t kMinRangeWidth = 5;

struct VoiceType {
  enum Type : std::uint8_t { Bass, Baritone, Tenor, Alto, Mezzo, Soprano };
  Type type = Bass;

  // The type whose centre (52, 57, 60, 65, 69, 72) is nearest to (low + high) / 2; ties go to
  // the higher type.
  static VoiceType from_range(std::uint8_t low, std::uint8_t high);
  // "Bass", "Baritone", …: the log form.
  std::string_view name() const;
  // "bass", "baritone", …
  Text text() const;
  friend bool operator==(VoiceType a, VoiceType b) = default;
};

}  // namespace tarlumen::app::screens::range_test
