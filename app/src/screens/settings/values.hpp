// The value texts and rules of the settings rows, free of drawing: percent texts typed and
// shown, the interface-scale steps, the seconds a track zoom shows, the difficulty and octave
// choices, the monitoring hint and the calibration summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app::screens::settings {

// 1.0 → "100 %", 1.5 → "150 %" (no decimals).
std::string percent_format(float value);
// White space trimmed, every trailing "%" removed, trimmed again, then plain decimal syntax
// only (an optional sign, digits, one point) with a finite result, divided by 100.
std::optional<float> percent_parse(std::string_view text);

// The interface-scale buttons: the target of "− 10 %" and "+ 10 %"; each is enabled when it
// differs from the current scale.
struct ScaleTargets {
  float down = 1.0F;
  float up = 1.0F;
};
ScaleTargets scale_targets(float scale);
// "120 %".
std::string scale_text(float scale);

// 6 / clamp(zoom, 0.5, 2.0) with one decimal and a point, a blank and text 394.
std::string seconds_on_screen_text(Language lang, float track_zoom);

// Default difficulty: 0 easy, 1 medium (also any unknown code), 2 hard; and back.
std::uint8_t difficulty_choice(std::string_view code);
std::string_view difficulty_code(std::uint8_t choice);
// Octave matching: 0 by difficulty (none), 1 always required (false), 2 never required (true).
std::uint8_t octave_choice(std::optional<bool> ignore_octave);
std::optional<bool> ignore_octave_of(std::uint8_t choice);

// What the audio service offers for the monitoring row.
struct MonitorFacts {
  bool audio_running = false;
  bool monitoring_available = false;
  bool has_analysis = false;
  bool input_open = false;
  bool no_device = false;  // the microphone reports no device or was lost
};
// The row's hint (none: no description) for the `monitor` setting.
std::optional<Text> monitoring_hint(const MonitorFacts& facts, bool monitor);
inline bool monitoring_usable(const MonitorFacts& facts) { return facts.audio_running && facts.monitoring_available; }

// "Noise threshold -50 dBFS · " with a microphone, then "Latency 120 ms" or text 154.
std::string calibration_summary(Language lang, std::optional<float> noise_gate_dbfs,
                                std::optional<double> stored_latency_ms);

}  // namespace tarlumen::app::screens::settings
