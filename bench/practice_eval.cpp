// practice_eval: runs recorded pitch frames through the practice screens' own logic and prints
// what it made of them as one JSON object on one line. Checks compare this output: keep it
// stable.
//
// practice_eval range FRAMES_FILE
//
// FRAMES_FILE: "time_s hz" per line, hz "-" or 0 for an unvoiced frame; blank lines are skipped.
// Exit 2 for usage errors, 1 for an unreadable file or a malformed line.
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "number_syntax.hpp"
#include "screens/range_test/tracker.hpp"
#include "tarlumen/core/numeric.hpp"
#include "tarlumen/formats/json.hpp"

namespace {

using namespace tarlumen;
using app::range_test::PitchEntry;
using app::range_test::SteadyNoteTracker;

constexpr const char* kUsage = "usage: practice_eval range FRAMES_FILE\n";
constexpr int kInputError = 1;
constexpr int kUsageError = 2;

int usage_error(const std::string& reason) {
  std::fprintf(stderr, "practice_eval: %s\n%s", reason.c_str(), kUsage);
  return kUsageError;
}

int input_error(const std::string& reason) {
  std::fprintf(stderr, "practice_eval: %s\n", reason.c_str());
  return kInputError;
}

// Fields split on blanks and tabs.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

std::optional<PitchEntry> parse_frame(std::string_view line) {
  const auto f = fields_of(line);
  if (f.size() != 2) return std::nullopt;
  const auto t = bench::parse_decimal<double>(f[0]);
  if (!t) return std::nullopt;
  if (f[1] == "-") return PitchEntry{false, 0.0F, *t};
  const auto hz = bench::parse_decimal<float>(f[1]);
  if (!hz || *hz < 0.0F) return std::nullopt;
  return PitchEntry{*hz > 0.0F, *hz, *t};
}

void append_note(std::string& out, std::optional<std::uint8_t> note) {
  out += note ? std::to_string(*note) : std::string("null");
}

int run_range(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return input_error("cannot read " + path);
  SteadyNoteTracker tracker;
  std::string frames;
  std::string line;
  std::uint64_t number = 0;
  bool first = true;
  while (std::getline(in, line)) {
    ++number;
    if (fields_of(line).empty()) continue;
    const auto entry = parse_frame(line);
    if (!entry) return input_error("line " + std::to_string(number) + ": malformed frame: " + line);
    tracker.push(*entry);
    if (!first) frames += ',';
    first = false;
    frames += "{\"time_s\":";
    formats::json::append_number_text(frames, entry->time_s);
    frames += ",\"in_run\":";
    frames += tracker.in_run ? "true" : "false";
    frames += ",\"run_mean\":";
    // A run that ended keeps its mean until the next one starts.
    if (tracker.run_frames > 0) {
      frames += std::to_string(sat_round<std::int64_t>(tracker.run_mean));
    } else {
      frames += "null";
    }
    frames += ",\"misses\":" + std::to_string(tracker.misses) + "}";
  }
  if (in.bad()) return input_error("cannot read " + path);
  const bool valid = app::range_test::valid_range(tracker.lowest, tracker.highest);
  std::string out = "{\"lowest\":";
  append_note(out, tracker.lowest);
  out += ",\"highest\":";
  append_note(out, tracker.highest);
  out += ",\"valid\":";
  out += valid ? "true" : "false";
  out += ",\"voice_type\":";
  if (valid) {
    out += '"';
    out += app::range_test::VoiceType::from_range(*tracker.lowest, *tracker.highest).name();
    out += '"';
  } else {
    out += "null";
  }
  out += ",\"frames\":[" + frames + "]}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : input_error("cannot write the output");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage_error("missing command");
  const std::string_view command = argv[1];
  if (command == "range") {
    if (argc != 3) return usage_error(argc < 3 ? "missing FRAMES_FILE" : "too many arguments");
    return run_range(argv[2]);
  }
  return usage_error("unknown command " + std::string(command));
}
