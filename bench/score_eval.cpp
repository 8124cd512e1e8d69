// score_eval: scores a file of sung pitches against a song track or a siren's glides through the
// game's own scorer, frame by frame in file order as the session feeds it, and prints the whole
// outcome as one JSON object on one line. Accuracy checks compare this output: keep it stable.
//
// score_eval SONG_FILE FRAMES_FILE [--difficulty easy|medium|hard] [--latency-ms MS]
//            [--ignore-octave] [--track N] [--frame-s S] [--hz]
// score_eval --glides GLIDES_FILE FRAMES_FILE [same options]
//
// FRAMES_FILE: "time_s pitch" per line, pitch a MIDI number or "-" for none; with --hz the lines
// of pitch_eval ("time_s hz clarity level_dbfs", hz 0 for none). GLIDES_FILE:
// "start_s duration_s from_midi to_midi" per line. Exit 2 for usage errors, 1 for input errors.
#include <cstdio>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/finish.hpp"
#include "number_syntax.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/formats/json.hpp"
#include "tarlumen/formats/source.hpp"
#include "tarlumen/goals/xp.hpp"
#include "tarlumen/scoring/scorer.hpp"

namespace {

using namespace tarlumen;
using formats::json::number_text;

constexpr const char* kUsage =
    "usage: score_eval SONG_FILE FRAMES_FILE [--difficulty easy|medium|hard] [--latency-ms MS] "
    "[--ignore-octave] [--track N] [--frame-s S] [--hz]\n"
    "       score_eval --glides GLIDES_FILE FRAMES_FILE [same options]\n";

// Also the exit code when the finished JSON cannot be flushed to stdout.
constexpr int kInputError = 1;
constexpr int kUsageError = 2;

// Returns the exit code so that main() can report and leave in one statement. Messages go to
// stderr, which leaves stdout to the JSON.
int usage_error(const std::string& reason) {
  std::fprintf(stderr, "score_eval: %s\n%s", reason.c_str(), kUsage);
  return kUsageError;
}

int input_error(const std::string& reason) {
  std::fprintf(stderr, "score_eval: %s\n", reason.c_str());
  return kInputError;
}

// Filled by parse_options(). The settings go to whichever scorer main() builds; the track counts
// only for a song, and `hz` chooses the line format in read_frames().
struct Options {
  // Its presence selects the glide mode, which also lowers the number of expected files from two
  // to one.
  std::optional<std::string> glides_path;
  std::vector<std::string> files;  // SONG_FILE FRAMES_FILE, or FRAMES_FILE with --glides
  scoring::ScoringSettings settings;
  std::uint64_t track = 0;
  bool hz = false;
};

// The option's error, or none when all arguments were taken.
std::optional<std::string> parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option with a value must be named here as well as in the chain below; otherwise its value
    // stays empty and the next argument is read on its own. The next argument is taken whatever it
    // looks like, so "--latency-ms -20" gives -20 ms.
    const bool takes_value = arg == "--glides" || arg == "--difficulty" || arg == "--latency-ms" ||
                             arg == "--track" || arg == "--frame-s";
    if (takes_value && i + 1 >= argc) return "missing value for " + std::string(arg);
    const std::string_view value = takes_value ? std::string_view(argv[++i]) : std::string_view();
    if (arg == "--glides") {
      o.glides_path = std::string(value);
    } else if (arg == "--difficulty") {
      const auto d = core::difficulty_from_code(value);
      if (!d) return "unknown difficulty " + std::string(value);
      o.settings.difficulty = *d;
    } else if (arg == "--latency-ms") {
      const auto ms = bench::parse_decimal<double>(value);
      if (!ms) return "invalid number for --latency-ms: " + std::string(value);
      // The option is in milliseconds, the setting in seconds: 250 becomes 0.25.
      o.settings.latency_s = *ms / 1000.0;
    } else if (arg == "--frame-s") {
      const auto s = bench::parse_decimal<double>(value);
      if (!s) return "invalid number for --frame-s: " + std::string(value);
      o.settings.frame_s = *s;
    } else if (arg == "--track") {
      // Only the syntax is checked here; whether the track exists is known once main() has loaded
      // the song.
      const auto n = bench::parse_count(value);
      if (!n) return "invalid track number: " + std::string(value);
      o.track = *n;
    } else if (arg == "--ignore-octave") {
      o.settings.ignore_octave = true;
    } else if (arg == "--hz") {
      o.hz = true;
    } else if (arg.starts_with("--")) {
      // Only two dashes mark an option, so "-" or "-x" counts as a file name.
      return "unknown option " + std::string(arg);
    } else {
      o.files.emplace_back(arg);
    }
  }
  // Checked after the loop because --glides may stand before or after the files. Once this passes,
  // `files` is not empty, which main() relies on when it takes the last entry.
  const std::size_t wanted = o.glides_path ? 1 : 2;
  if (o.files.size() != wanted) {
    return o.glides_path ? "expected FRAMES_FILE after the options" : "expected SONG_FILE and FRAMES_FILE";
  }
  return std::nullopt;
}

// The blank-separated fields of each non-empty line, with its 1-based number.
struct Line {
  std::size_t number = 0;
  // Views into the text given to split_lines(), valid only while that string lives unchanged.
  std::vector<std::string_view> fields;
};

std::vector<Line> split_lines(const std::string& text) {
  std::vector<Line> lines;
  std::size_t number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a newline ends with the text; `pos` then passes the size and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    // Takes the carriage return off a CRLF ending, which would otherwise stick to the last field
    // and spoil its number.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    Line parsed{number, {}};
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      const std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      // Trailing blanks leave `i` equal to `start`, and this test keeps them from adding an empty
      // field.
      if (i > start) parsed.fields.push_back(line.substr(start, i - start));
    }
    if (!parsed.fields.empty()) lines.push_back(std::move(parsed));
    pos = end + 1;
  }
  return lines;
}

// Frames and glides files: regular files of at most 1 GiB.
constexpr std::uint64_t kMaxInputBytes = std::uint64_t{1} << 30;

// Gives the file as a string that the caller owns, which split_lines() needs for its views. The
// error text already carries the path, so main() prints it as it is.
std::expected<std::string, std::string> read_text(const std::string& path) {
  const auto bytes = formats::source::read_file(path, kMaxInputBytes);
  if (!bytes) return std::unexpected(path + ": " + bytes.error().message());
  return std::string(bytes->begin(), bytes->end());
}

struct Frame {
  double time_s = 0.0;
  // Empty for a frame without a pitch.
  std::optional<float> midi;
};

// Each line's error names the file and the line.
std::string line_error(const std::string& path, const Line& line, std::string_view what) {
  return path + ":" + std::to_string(line.number) + ": " + std::string(what);
}

// Appends the frames in file order and returns the first error, or none. Times are neither sorted
// nor compared, so the scorer gets them just as the file has them. After an error `frames` still
// holds the lines before it.
std::optional<std::string> read_frames(const std::string& path, bool hz, std::vector<Frame>& frames) {
  const auto text = read_text(path);
  if (!text) return text.error();
  for (const Line& line : split_lines(*text)) {
    if (hz) {
      if (line.fields.size() != 4) return line_error(path, line, "expected 'time_s hz clarity level_dbfs'");
      const auto t = bench::parse_decimal<double>(line.fields[0]);
      const auto f = bench::parse_decimal<float>(line.fields[1]);
      // Clarity and level must be valid numbers but are not used further; the tests are on
      // presence, so a value of 0 passes.
      if (!t || !f || !bench::parse_decimal<float>(line.fields[2]) || !bench::parse_decimal<float>(line.fields[3])) {
        return line_error(path, line, "invalid number");
      }
      // An hz of 0 has no branch here: midi_from_hz() decides whether the frame has a pitch.
      frames.push_back({*t, scoring::midi_from_hz(*f)});
    } else {
      if (line.fields.size() != 2) return line_error(path, line, "expected 'time_s pitch'");
      const auto t = bench::parse_decimal<double>(line.fields[0]);
      if (!t) return line_error(path, line, "invalid time");
      std::optional<float> midi;
      // Both "-" and a failed parse leave `midi` empty, so the error test has to stay inside this
      // branch to tell them apart.
      if (line.fields[1] != "-") {
        midi = bench::parse_decimal<float>(line.fields[1]);
        if (!midi) return line_error(path, line, "invalid pitch");
      }
      frames.push_back({*t, midi});
    }
  }
  return std::nullopt;
}

// Works like read_frames(): first error or none. Only the field count and the number syntax are
// checked, not the order of the glides or the sign of a duration.
std::optional<std::string> read_glides(const std::string& path, std::vector<core::GlideSegment>& glides) {
  const auto text = read_text(path);
  if (!text) return text.error();
  for (const Line& line : split_lines(*text)) {
    if (line.fields.size() != 4) return line_error(path, line, "expected 'start_s duration_s from_midi to_midi'");
    const auto start = bench::parse_decimal<double>(line.fields[0]);
    const auto duration = bench::parse_decimal<double>(line.fields[1]);
    const auto from = bench::parse_decimal<float>(line.fields[2]);
    const auto to = bench::parse_decimal<float>(line.fields[3]);
    if (!start || !duration || !from || !to) return line_error(path, line, "invalid number");
    glides.push_back({*start, *duration, *from, *to});
  }
  return std::nullopt;
}

// The output, written in key order as it goes.
class Out {
 public:
  std::string text;

  // Adds text unescaped and returns the object for chaining. Commas and brackets are up to the
  // caller.
  Out& raw(std::string_view s) {
    text += s;
    return *this;
  }
  // The name is not escaped, so it must be plain text without quotes or backslashes.
  Out& key(std::string_view k) {
    text += '"';
    text += k;
    text += "\":";
    return *this;
  }
  Out& str(std::string_view s) {
    text::append_json_string(text, s);
    return *this;
  }
  Out& num(double v) { return raw(number_text(v)); }
  Out& num(float v) { return raw(number_text(v)); }
  // Callers widen smaller integers with std::uint64_t{...}, because a 32-bit value would convert
  // equally well to all three overloads and the call would be ambiguous.
  Out& num(std::uint64_t v) { return raw(std::to_string(v)); }
  Out& opt(std::optional<float> v) { return v ? num(*v) : raw("null"); }
};

// Writes one event object; the comma between events is the caller's. `after_frame` is the index of
// the frame whose judging brought the event, or null for events that came with the final result.
void write_event(Out& o, const scoring::ScoringEvent& e, std::optional<std::size_t> after_frame) {
  o.raw("{").key("after_frame");
  if (after_frame) o.num(static_cast<std::uint64_t>(*after_frame)); else o.raw("null");
  if (e.kind == scoring::ScoringEvent::Kind::NoteFinished) {
    o.raw(",").key("kind").str("note_finished");
    o.raw(",").key("ratio").num(e.ratio);
    o.raw(",").key("combo").num(std::uint64_t{e.combo});
    o.raw(",").key("phrase").num(std::uint64_t{e.phrase});
    o.raw(",").key("note").num(std::uint64_t{e.note});
  } else {
    o.raw(",").key("kind").str("phrase_finished");
    o.raw(",").key("grade").str(scoring::phrase_grade_code(e.grade));
    o.raw(",").key("ratio").num(e.ratio);
    o.raw(",").key("phrase").num(std::uint64_t{e.phrase});
  }
  o.raw("}");
}

// For the other grades evaluate() writes null in place of the cents.
bool carries_cents(scoring::PitchGrade g) {
  return g == scoring::PitchGrade::Hit || g == scoring::PitchGrade::Near || g == scoring::PitchGrade::Off;
}

// Builds the judgements, events and live arrays side by side in one pass over the frames, then
// puts them after the result's fields. Key order and number forms are part of the output that
// checks compare.
std::string evaluate(scoring::Scorer& scorer, const std::vector<Frame>& frames) {
  Out judgements;
  Out events;
  Out live;
  // A frame may bring no event or several, so the frame index cannot decide about the comma as it
  // does for the other two arrays.
  bool first_event = true;
  const auto add_events = [&](std::optional<std::size_t> after_frame) {
    // Relies on take_events() handing out each event once; it is called after each frame, and
    // repeats would be written again under a later index.
    for (const scoring::ScoringEvent& e : scorer.take_events()) {
      if (!first_event) events.raw(",");
      first_event = false;
      write_event(events, e, after_frame);
    }
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const scoring::Judgement j = scorer.judge(frames[i].time_s, frames[i].midi);
    if (i) judgements.raw(",");
    judgements.raw("{").key("time_s").num(j.time_s).raw(",").key("grade").str(scoring::pitch_grade_code(j.grade));
    judgements.raw(",").key("cents");
    if (carries_cents(j.grade)) judgements.num(j.cents); else judgements.raw("null");
    judgements.raw("}");
    add_events(i);
    const scoring::LiveScore l = scorer.live();
    if (i) live.raw(",");
    live.raw("{").key("score").num(std::uint64_t{l.score}).raw(",").key("accuracy").num(l.accuracy);
    live.raw(",").key("combo").num(std::uint64_t{l.combo}).raw("}");
  }
  // The result can finish notes that no frame has completed, so events are collected once more
  // afterwards, without a frame index.
  const scoring::SessionResult r = scorer.result();
  add_events(std::nullopt);

  Out o;
  o.raw("{").key("score").num(std::uint64_t{r.score});
  o.raw(",").key("accuracy").num(r.accuracy);
  o.raw(",").key("note_part").num(r.note_part);
  o.raw(",").key("phrase_part").num(r.phrase_part);
  o.raw(",").key("multiplier").num(r.multiplier);
  o.raw(",").key("max_combo").num(std::uint64_t{r.max_combo});
  o.raw(",").key("notes_scored").num(std::uint64_t{r.notes_scored});
  o.raw(",").key("notes_passed").num(std::uint64_t{r.notes_passed});
  o.raw(",").key("best_phrase_accuracy").num(r.best_phrase_accuracy);
  o.raw(",").key("phrases").raw("[");
  for (std::size_t i = 0; i < r.phrases.size(); ++i) {
    if (i) o.raw(",");
    o.str(scoring::phrase_grade_code(r.phrases[i]));
  }
  o.raw("],").key("mean_abs_error_cents").opt(r.mean_abs_error_cents);
  o.raw(",").key("bias_cents").opt(r.bias_cents);
  o.raw(",").key("stability_cents").opt(r.stability_cents);
  o.raw(",").key("deviations").raw("[");
  for (std::size_t i = 0; i < r.deviations.size(); ++i) {
    if (i) o.raw(",");
    o.raw("[").num(r.deviations[i].time_s).raw(",").num(r.deviations[i].cents).raw("]");
  }
  o.raw("],").key("grade").str(scoring::grade_letter(r.score));
  // Both XP values are printed whatever the input was; the flag chooses between song (false) and
  // exercise (true).
  o.raw(",").key("xp_song").num(std::uint64_t{goals::xp_for_attempt(r, false)});
  o.raw(",").key("xp_exercise").num(std::uint64_t{goals::xp_for_attempt(r, true)});
  // The details are themselves a JSON text, embedded as an escaped string rather than as a nested
  // object.
  o.raw(",").key("details_json").str(app::finish::session_details_json(app::finish::session_details(r)));
  o.raw(",").key("judgements").raw("[").raw(judgements.text).raw("]");
  o.raw(",").key("events").raw("[").raw(events.text).raw("]");
  o.raw(",").key("live").raw("[").raw(live.text).raw("]}\n");
  return o.text;
}

}  // namespace

int main(int argc, char** argv) {
  log::set_sinks({});  // stdout carries the JSON object only
  Options options;
  if (const auto error = parse_options(argc, argv, options)) return usage_error(*error);

  // Optional because the kind of scorer is known only at run time; both branches fill it or leave
  // main().
  std::optional<scoring::Scorer> scorer;
  // FRAMES_FILE is the last file in both modes.
  const std::string& frames_path = options.files.back();
  if (options.glides_path) {
    std::vector<core::GlideSegment> glides;
    if (const auto error = read_glides(*options.glides_path, glides)) return input_error(*error);
    scorer.emplace(scoring::GlideScorer(glides, options.settings));
  } else {
    const std::string& song_path = options.files.front();
    const auto song = formats::source::load_song(song_path);
    if (!song) return input_error(song_path + ": " + song.error().message());
    // Tracks count from 0, so a song with two tracks accepts 0 and 1. The check must come before
    // the indexing below.
    if (options.track >= song->tracks().size()) {
      return input_error(song_path + ": no track " + std::to_string(options.track));
    }
    scorer.emplace(scoring::NoteScorer(song->tracks()[options.track].phrases(), options.settings));
  }
  std::vector<Frame> frames;
  // Read after the song or glides, so when both inputs are bad the error of the first one is
  // reported.
  if (const auto error = read_frames(frames_path, options.hz, frames)) return input_error(*error);

  const std::string out = evaluate(*scorer, frames);
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Output is buffered, so a failed write may show only at the flush.
  return std::fflush(stdout) == 0 ? 0 : kInputError;
}
