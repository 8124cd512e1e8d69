// practice_eval latency ONSETS_FILE [--rate HZ]
//
// ONSETS_FILE: onset times in song seconds, one per line, in the order heard; "nan", "inf" and
// "-inf" are accepted (the clap test drops them); blank lines are skipped. The onsets go
// through the clap test's filter (finite, not before the first scored click - 0.1 s, before
// the run's end, the first 256), then through the latency fit. HZ (8000 .. 384000, default
// 48000) is the output rate of the click track, whose length ends the run.
//
// Output: {"state":"done"|"failed","offset_ms":..,"spread_ms":..,"matched":..,"error":..,
// "status_text":..}; a value the outcome does not carry is null.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "number_syntax.hpp"
#include "practice_eval_common.hpp"
#include "screens/latency/calibration_state.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::bench::practice_eval {

namespace {

using namespace app::screens::latency;

constexpr std::uint64_t min_rate = 8000;
constexpr std::uint64_t max_rate = 384000;
constexpr std::uint32_t default_rate = 48000;

std::optional<double> parse_onset(std::string_view text) {
  if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (text == "inf") return std::numeric_limits<double>::infinity();
  if (text == "-inf") return -std::numeric_limits<double>::infinity();
  return parse_decimal<double>(text);
}

// The shortest text that reads back to the value ("120", "2.5"); null when absent.
void append_number(std::string& out, std::optional<double> value) {
  if (!value || !std::isfinite(*value)) {
    out += "null";
    return;
  }
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *value + 0.0);
  out.append(buffer, ec == std::errc() ? end : buffer);
}

std::string result_json(const LatencyCalState& outcome) {
  std::optional<double> offset;
  std::optional<double> spread;
  std::optional<double> matched;
  std::optional<std::string> error;
  if (const auto* done = std::get_if<state::Done>(&outcome)) {
    offset = done->estimate.offset_ms;
    spread = done->estimate.spread_ms;
    matched = static_cast<double>(done->estimate.matched);
  } else if (const auto* failed = std::get_if<state::Failed>(&outcome)) {
    const audio::LatencyError& e = failed->error;
    if (e.kind == audio::LatencyError::Kind::TooFewBeats) matched = static_cast<double>(e.found);
    if (e.kind == audio::LatencyError::Kind::TooIrregular) spread = e.spread_ms;
    error = e.message();
  }
  std::string out = "{\"state\":";
  out += std::holds_alternative<state::Done>(outcome) ? "\"done\"" : "\"failed\"";
  out += ",\"offset_ms\":";
  append_number(out, offset);
  out += ",\"spread_ms\":";
  append_number(out, spread);
  out += ",\"matched\":";
  append_number(out, matched);
  out += ",\"error\":";
  if (error) {
    text::append_json_string(out, *error);
  } else {
    out += "null";
  }
  out += ",\"status_text\":";
  text::append_json_string(out, status_line(outcome, app::Language::En, false, 0.0));
  out += "}";
  return out;
}

}  // namespace

int run_latency(const std::vector<std::string>& args) {
  std::optional<std::string> path;
  std::uint32_t rate = default_rate;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--rate") {
      if (i + 1 >= args.size()) return usage_error("--rate needs a value");
      const auto value = parse_count(args[++i]);
      if (!value || *value < min_rate || *value > max_rate) {
        return usage_error("--rate must be a whole number from 8000 to 384000: " + args[i]);
      }
      rate = static_cast<std::uint32_t>(*value);
    } else if (!args[i].empty() && args[i][0] == '-' && args[i] != "-") {
      return usage_error("unknown option: " + args[i]);
    } else if (path) {
      return usage_error("more than one onsets file");
    } else {
      path = args[i];
    }
  }
  if (!path) return usage_error("missing ONSETS_FILE");

  std::ifstream in(*path, std::ios::binary);
  if (!in) return input_error("cannot read " + *path);
  const ClickSchedule schedule = click_schedule();
  const audio::AudioClip track = click_track(schedule, rate);
  const double run_end = std::min(schedule.run_s, static_cast<double>(track.samples.size()) / rate);

  std::vector<double> onsets;
  std::string line;
  std::uint64_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    const auto fields = fields_of(line);
    if (fields.empty()) continue;
    const auto t = fields.size() == 1 ? parse_onset(fields[0]) : std::nullopt;
    if (!t) return input_error(*path + ":" + std::to_string(number) + ": not an onset time");
    if (keep_onset(schedule, *t, onsets.size()) && *t < run_end) onsets.push_back(*t);
  }
  if (in.bad()) return input_error("cannot read " + *path);
  std::printf("%s\n", result_json(finished_state(schedule, onsets)).c_str());
  return 0;
}

}  // namespace tarlumen::bench::practice_eval
