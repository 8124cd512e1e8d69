// Writer of the JSON song format: fixed key order, two-space indentation, minimal escaping,
// shortest round-trip numbers, and media paths made relative to the song folder.
#include <array>
#include <charconv>
#include <cmath>

#include "tarlumen/core/text.hpp"
#include "tarlumen/formats/json.hpp"
#include "tarlumen/formats/source.hpp"

namespace tarlumen::formats::json {
namespace {

// Builds the pretty-printed text: every container holds one member or element per line.
class Printer {
 public:
  // Holds the whole text as it grows; write_song moves it out at the end, after which the printer
  // must not be used again.
  std::string out;

  // Setting first_ lets the first member start a line without a comma. The outer container's flag
  // needs no saving: it now holds at least this child, so close simply sets first_ to false.
  void open(char bracket) {
    out += bracket;
    ++depth_;
    first_ = true;
  }
  // The printer does not remember whether anything was written, so the caller tells it through
  // `empty`. An empty list then stays on one line as "[]". The depth drops before the newline so
  // that the bracket lines up with the line that opened it.
  void close(char bracket, bool empty) {
    --depth_;
    if (!empty) newline();
    out += bracket;
    first_ = false;
  }
  // The value methods write no comma or newline themselves, so each value needs a call to key (in
  // an object) or element (in an array) just before it.
  void key(std::string_view name) {
    separator();
    quoted(name);
    out += ": ";
  }
  void element() { separator(); }

  void string(std::string_view value) { quoted(value); }
  void optional_string(const std::optional<std::string>& value) {
    if (value) quoted(*value); else out += "null";
  }
  void null() { out += "null"; }
  void number(double value) { out += number_text(value); }
  void integer(std::uint64_t value) { out += std::to_string(value); }

 private:
  // At depth 1 the first member gets a newline and two spaces, the second a comma, a newline and
  // two spaces.
  void separator() {
    if (!first_) out += ',';
    first_ = false;
    newline();
  }
  void newline() {
    out += '\n';
    out.append(depth_ * 2, ' ');
  }
  // Text that is not valid UTF-8 is repaired first, since JSON must be Unicode; valid text is
  // appended without an extra copy.
  void quoted(std::string_view raw) {
    if (text::is_valid_utf8(raw)) {
      text::append_json_string(out, raw);
    } else {
      text::append_json_string(out, text::to_valid_utf8(raw));
    }
  }

  std::size_t depth_ = 0;
  bool first_ = true;
};

FormatError unsafe(const std::filesystem::path& media) { return FormatError::UnsafePath{source::file_label(media)}; }

// Components of a path, compared one by one: separators and a trailing separator make no
// difference, and "." parts name nothing.
std::vector<std::filesystem::path> components(const std::filesystem::path& p) {
  std::vector<std::filesystem::path> parts;
  for (const auto& part : p) {
    // A path with a trailing separator yields an empty last part, so "songs/a/" and "songs/./a"
    // both give "songs", "a". Parts named ".." are kept for the caller to judge.
    if (part.empty() || part == ".") continue;
    parts.push_back(part);
  }
  return parts;
}

}  // namespace

namespace {

// Shortest round-trip digits of `value` in its own precision, laid out as number_text says,
// written into `out` (64 bytes); returns the length. Stack buffers only: the details JSON
// writes over a thousand of these per attempt.
template <typename F>
std::size_t shortest_text(F value, char* out) {
  const auto copy = [&](std::string_view s) {
    s.copy(out, s.size());
    return s.size();
  };
  // JSON has no spelling for NaN or the infinities.
  if (!std::isfinite(value)) return copy("null");
  // Negative zero compares equal to zero too, so its sign is dropped.
  if (value == 0) return copy("0.0");
  char sci[64];
  // Without a precision argument, to_chars gives the fewest digits that read back to the same F,
  // whatever the locale. For 1234.5 it writes "1.2345e+03", which the loops below split into
  // digits "12345", n = 5 and exponent 3.
  const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const auto len = static_cast<std::size_t>(r.ptr - sci);
  // Shortest digits "d.ddde±XX" split into sign, digits and the exponent of the first digit.
  const bool negative = sci[0] == '-';
  char digits[32];
  std::size_t n = 0;
  std::size_t i = negative ? 1 : 0;
  for (; i < len && sci[i] != 'e'; ++i) {
    if (sci[i] != '.') digits[n++] = sci[i];
  }
  ++i;  // past 'e'
  const bool exp_negative = i < len && sci[i] == '-';
  if (i < len && (sci[i] == '-' || sci[i] == '+')) ++i;
  int exponent = 0;
  for (; i < len; ++i) exponent = exponent * 10 + (sci[i] - '0');
  if (exp_negative) exponent = -exponent;

  std::size_t o = 0;
  if (negative) out[o++] = '-';
  const auto put = [&](const char* from, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) out[o++] = from[k];
  };
  const F magnitude = std::fabs(value);
  // Plain notation covers 1e-5 up to but not including 1e16. The bounds are converted to F, so a
  // float is compared in its own precision.
  if (magnitude >= F(1e-5) && magnitude < F(1e16)) {
    if (exponent >= 0) {
      const auto int_len = static_cast<std::size_t>(exponent) + 1;  // at most 16 here
      // 1500 has digits "15" and int_len 4, so two zeros and ".0" follow: "1500.0". The ".0" keeps
      // whole numbers recognisable as fractions. 12.5 has int_len 2 and is split into "12" and
      // "5".
      if (n <= int_len) {
        put(digits, n);
        for (std::size_t k = n; k < int_len; ++k) out[o++] = '0';
        put(".0", 2);
      } else {
        put(digits, int_len);
        out[o++] = '.';
        put(digits + int_len, n - int_len);
      }
    } else {
      // 0.00025 has digits "25" and exponent -4, so three zeros go between the point and the
      // digits.
      put("0.", 2);
      for (int k = 0; k < -exponent - 1; ++k) out[o++] = '0';  // at most 4 here
      put(digits, n);
    }
    return o;
  }
  // Exponent notation: a single digit takes no point, so 1e20 becomes "1e+20", and 1.5e-7 keeps
  // its exponent unpadded.
  out[o++] = digits[0];
  if (n > 1) {
    out[o++] = '.';
    put(digits + 1, n - 1);
  }
  put(exponent < 0 ? "e-" : "e+", 2);
  // The sign is already written, so only the exponent's magnitude is passed.
  const auto er = std::to_chars(out + o, out + 64, exponent < 0 ? -exponent : exponent);
  return static_cast<std::size_t>(er.ptr - out);
}

template <typename F>
std::string number_string(F value) {
  char buffer[64];
  // The buffer has no terminating zero, so the length must go along with it.
  return std::string(buffer, shortest_text(value, buffer));
}

template <typename F>
void append_number(std::string& out, F value) {
  char buffer[64];
  out.append(buffer, shortest_text(value, buffer));
}

}  // namespace

std::string number_text(double value) { return number_string(value); }
// Kept apart from the double overload because widening would expose extra digits: 0.1f gives "0.1"
// here, but "0.10000000149011612" as a double.
std::string number_text(float value) { return number_string(value); }
void append_number_text(std::string& out, double value) { append_number(out, value); }
void append_number_text(std::string& out, float value) { append_number(out, value); }

// Works on the path text alone and does not touch the disk. With folder "/songs/a",
// "/songs/a/audio/v.ogg" gives "audio/v.ogg", while "/songs/ab/v.ogg" is refused because whole
// components are compared.
std::expected<std::string, FormatError> relative_media_path(const std::filesystem::path& media,
                                                            const std::filesystem::path& folder) {
  const auto path_parts = components(media);
  const auto folder_parts = components(folder);
  // Also keeps the loop below from indexing past the end of path_parts.
  if (path_parts.size() < folder_parts.size()) return std::unexpected(unsafe(media));
  for (std::size_t i = 0; i < folder_parts.size(); ++i) {
    if (path_parts[i] != folder_parts[i]) return std::unexpected(unsafe(media));
  }
  std::string out;
  for (std::size_t i = folder_parts.size(); i < path_parts.size(); ++i) {
    const std::filesystem::path& part = path_parts[i];
    // A ".." after the shared prefix could lead back out of the folder.
    if (part == ".." || part.has_root_name() || part.has_root_directory()) {
      return std::unexpected(unsafe(media));
    }
    const std::string name = part.string();
    // The name is refused rather than repaired as Printer::quoted would do, because a repaired
    // name would no longer match the file.
    if (!text::is_valid_utf8(name)) return std::unexpected(unsafe(media));
    if (!out.empty()) out += '/';
    out += name;
  }
  // Reached when the media path is the folder itself.
  if (out.empty()) return std::unexpected(unsafe(media));
  return out;
}

std::expected<std::string, FormatError> write_song(const core::Song& song, const std::filesystem::path& folder) {
  std::array<std::optional<std::string>, 5> media;  // audio, instrumental, vocals, cover, background
  // The order must match the indexes used below: 0 to 2 for the audio files, 3 for the cover, 4
  // for the background. All paths are resolved before any text is built, so a refused path ends
  // the call early.
  const std::array<const std::optional<std::filesystem::path>*, 5> sources{
      &song.audio(), &song.instrumental(), &song.vocals(), &song.meta().cover, &song.meta().background};
  for (std::size_t i = 0; i < media.size(); ++i) {
    if (!*sources[i]) continue;
    auto relative = relative_media_path(**sources[i], folder);
    if (!relative) return std::unexpected(std::move(relative.error()));
    media[i] = std::move(*relative);
  }

  const core::SongMeta& meta = song.meta();
  Printer p;
  // A size estimate that only saves reallocations; the text may grow beyond it.
  p.out.reserve(256 + song.note_count() * 160);
  p.open('{');
  p.key("format");
  p.string("tarlumen");
  p.key("version");
  p.integer(1);
  p.key("meta");
  p.open('{');
  p.key("title");
  p.string(meta.title);
  p.key("artist");
  p.string(meta.artist);
  p.key("language");
  p.optional_string(meta.language);
  p.key("genre");
  p.optional_string(meta.genre);
  p.key("year");
  if (meta.year) p.integer(*meta.year); else p.null();
  p.key("cover");
  p.optional_string(media[3]);
  p.key("background");
  p.optional_string(media[4]);
  p.key("bpm");
  if (meta.bpm) p.number(*meta.bpm); else p.null();
  p.close('}', false);
  p.key("audio");
  p.optional_string(media[0]);
  p.key("instrumental");
  p.optional_string(media[1]);
  p.key("vocals");
  p.optional_string(media[2]);
  p.key("tracks");
  p.open('[');
  for (const core::Track& track : song.tracks()) {
    p.element();
    p.open('{');
    p.key("name");
    p.optional_string(track.name);
    p.key("phrases");
    p.open('[');
    for (const core::Phrase& phrase : track.phrases()) {
      p.element();
      p.open('{');
      p.key("notes");
      p.open('[');
      for (const core::Note& note : phrase.notes()) {
        p.element();
        p.open('{');
        p.key("start");
        p.number(note.start);
        p.key("duration");
        p.number(note.duration);
        p.key("midi");
        p.integer(note.midi);
        p.key("kind");
        p.string(kind_name(note.kind));
        p.key("syllable");
        p.string(note.syllable);
        p.close('}', false);
      }
      p.close(']', phrase.notes().empty());
      p.close('}', false);
    }
    p.close(']', track.phrases().empty());
    p.close('}', false);
  }
  p.close(']', song.tracks().empty());
  p.close('}', false);
  // The move is needed because a member of a local object is not moved implicitly on return.
  return std::move(p.out);
}

}  // namespace tarlumen::formats::json
