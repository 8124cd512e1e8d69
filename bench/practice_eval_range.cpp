// practice_eval range FRAMES_FILE
//
// FRAMES_FILE: "time_s hz" per line, hz "-" or 0 for an unvoiced frame; blank lines are skipped.
// The frames go through the range test's steady-note tracker, oldest first.
//
// Output: {"lowest","highest" (MIDI or null),"valid","voice_type" (a name for a valid range,
// else null),"frames":[{"time_s","in_run","run_mean" (rounded; null before the first run),
// "misses"}]}, the tracker's state after each frame. A run that ended keeps its last mean and
// miss count until the next one starts.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "number_syntax.hpp"
#include "practice_eval_common.hpp"
#include "screens/range_test/tracker.hpp"
#include "tarlumen/core/numeric.hpp"
#include "tarlumen/formats/json.hpp"

namespace tarlumen::bench::practice_eval {

namespace {

using app::screens::range_test::PitchEntry;
using app::screens::range_test::SteadyNoteTracker;

std::optional<PitchEntry> parse_frame(std::string_view line) {
  const auto f = fields_of(line);
  if (f.size() != 2) return std::nullopt;
  const auto t = parse_decimal<double>(f[0]);
  if (!t) return std::nullopt;
  if (f[1] == "-") return PitchEntry{false, 0.0F, *t};
  const auto hz = parse_decimal<float>(f[1]);
  if (!hz || *hz < 0.0F) return std::nullopt;
  return PitchEntry{*hz > 0.0F, *hz, *t};
}

void append_note(std::string& out, std::optional<std::uint8_t> note) {
  out += note ? std::to_string(*note) : std::string("null");
}

void append_frame(std::string& out, const PitchEntry& entry, const SteadyNoteTracker& tracker) {
  out += "{\"time_s\":";
  formats::json::append_number_text(out, entry.time_s);
  out += ",\"in_run\":";
  out += tracker.in_run ? "true" : "false";
  out += ",\"run_mean\":";
  if (tracker.run_frames > 0) {
    out += std::to_string(sat_round<std::int64_t>(tracker.run_mean));
  } else {
    out += "null";
  }
  out += ",\"misses\":" + std::to_string(tracker.misses) + "}";
}

}  // namespace

int run_range(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage_error(args.empty() ? "missing FRAMES_FILE" : "too many arguments");
  const std::string& path = args[0];
  std::ifstream in(path, std::ios::binary);
  if (!in) return input_error("cannot read " + path);
  SteadyNoteTracker tracker;
  std::string frames;
  std::string line;
  std::uint64_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (fields_of(line).empty()) continue;
    const auto entry = parse_frame(line);
    if (!entry) return input_error("line " + std::to_string(number) + ": malformed frame: " + line);
    tracker.push(*entry);
    if (!frames.empty()) frames += ',';
    append_frame(frames, *entry, tracker);
  }
  if (in.bad()) return input_error("cannot read " + path);
  const bool valid = app::screens::range_test::valid_range(tracker.lowest, tracker.highest);
  std::string out = "{\"lowest\":";
  append_note(out, tracker.lowest);
  out += ",\"highest\":";
  append_note(out, tracker.highest);
  out += ",\"valid\":";
  out += valid ? "true" : "false";
  out += ",\"voice_type\":";
  if (valid) {
    out += '"';
    out += app::screens::range_test::VoiceType::from_range(*tracker.lowest, *tracker.highest).name();
    out += '"';
  } else {
    out += "null";
  }
  out += ",\"frames\":[" + frames + "]}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : input_error("cannot write the output");
}

}  // namespace tarlumen::bench::practice_eval
