/*
 * Turns settings values into the texts and small choice numbers of the settings rows and back, and
 * picks the monitoring hint. The functions keep no state, so they can be called in any order.
 * Percent, scale and calibration texts share one whole-number formatter, and numbers that are not
 * finite are replaced or rejected before they reach a text.
 */
#include "screens/settings/values.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tarlumen/core/decimal.hpp"

namespace tarlumen::app::screens::settings {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\f\v";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Halves round away from zero (2.5 gives "3"); NaN and infinity give "0".
std::string whole_number(double value) {
  const double rounded = std::isfinite(value) ? std::round(value) : 0.0;
  char buf[48];
  // -0 is written as 0.
  const int n = std::snprintf(buf, sizeof buf, "%.0f", rounded == 0.0 ? 0.0 : rounded);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0U);
}

}  // namespace

// Rounding hides the float error: 0.35F times 100 is 34.9999994 and shows as "35 %".
std::string percent_format(float value) {
  std::string out = whole_number(static_cast<double>(value) * 100.0);
  out += " %";
  return out;
}

std::optional<float> percent_parse(std::string_view text) {
  std::string_view t = trim(text);
  while (!t.empty() && t.back() == '%') t.remove_suffix(1);
  // The second trim removes the blank before the sign: " 85 % " becomes "85 %", "85 " and then
  // "85", giving 0.85.
  t = trim(t);
  // Out of the float range (overflow or underflow) counts as not a number here.
  const auto number = text::parse_plain_decimal<float>(t);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return *number / 100.0F;
}

ScaleTargets scale_targets(float scale) {
  if (!std::isfinite(scale)) return {1.0F, 1.0F};
  // Counting in whole tenths keeps repeated presses from piling up float error. 1.2 is step 12 and
  // gives 1.1 and 1.3; at 1.0 the lower target is clamped back to 1.0, which disables that button.
  const long step = std::lround(std::clamp(scale, 1.0F, 2.0F) / 0.1F);
  auto target = [](long s) { return std::clamp(static_cast<float>(s) / 10.0F, 1.0F, 2.0F); };
  return {target(step - 1), target(step + 1)};
}

std::string scale_text(float scale) { return percent_format(scale); }

std::string seconds_on_screen_text(Language lang, float track_zoom) {
  // The clamp also keeps the divisor from being zero: a zoom of 0 counts as 0.5 and gives "12.0".
  const float zoom = std::isfinite(track_zoom) ? std::clamp(track_zoom, 0.5F, 2.0F) : 1.0F;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", 6.0 / static_cast<double>(zoom));
  std::string out(buf);
  out += ' ';
  out += tr(lang, Text::seconds_on_screen);
  return out;
}

std::uint8_t difficulty_choice(std::string_view code) {
  if (code == "easy") return 0;
  if (code == "hard") return 2;
  return 1;
}

// An unknown code doesn't survive the round trip through difficulty_choice(): it comes back as
// "medium".
std::string_view difficulty_code(std::uint8_t choice) {
  switch (choice) {
    case 0: return "easy";
    case 2: return "hard";
    default: return "medium";
  }
}

std::uint8_t octave_choice(std::optional<bool> ignore_octave) {
  if (!ignore_octave) return 0;
  return *ignore_octave ? 2 : 1;
}

// Undoes octave_choice(); a choice above 2 counts as 0.
std::optional<bool> ignore_octave_of(std::uint8_t choice) {
  if (choice == 1) return false;
  if (choice == 2) return true;
  return std::nullopt;
}

std::optional<Text> monitoring_hint(const MonitorFacts& facts, bool monitor) {
  if (!facts.audio_running) return Text::audio_not_running;
  if (facts.monitoring_available) return monitor ? std::optional<Text>(Text::monitoring_latency_warning) : std::nullopt;
  // A live input without monitoring leaves differing rates as the reason, so this test must
  // precede the general microphone text.
  if (facts.has_analysis && facts.input_open && !facts.no_device) return Text::monitoring_rates_differ;
  return Text::monitoring_no_microphone;
}

std::string calibration_summary(Language lang, std::optional<float> noise_gate_dbfs,
                                std::optional<double> stored_latency_ms) {
  std::string out;
  if (noise_gate_dbfs) {
    out += tr(lang, Text::noise_threshold);
    out += ' ';
    out += whole_number(static_cast<double>(*noise_gate_dbfs));
    out += " dBFS \xc2\xb7 ";
  }
  if (stored_latency_ms) {
    out += tr(lang, Text::latency);
    out += ' ';
    out += whole_number(*stored_latency_ms);
    out += ' ';
    out += tr(lang, Text::ms);
  } else {
    out += tr(lang, Text::latency_not_measured);
  }
  return out;
}

}  // namespace tarlumen::app::screens::settings
