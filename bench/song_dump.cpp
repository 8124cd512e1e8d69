// song_dump FILE: loads one song file the way the library does and prints one JSON object with
// the format, the warnings ([line, text]), the error (text or null) and the song; for a MIDI
// file the track list and the import of the first track with lyrics. Used by benchmarks and
// acceptance checks, so the output is stable: keys in a fixed order, one line, numbers in
// their shortest round-trip form.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/formats/json.hpp"
#include "tarlumen/formats/midi.hpp"
#include "tarlumen/formats/source.hpp"

namespace {

using namespace tarlumen;
using namespace tarlumen::formats;

// Collects the JSON in one string. Every method appends and returns the object for chaining, but
// nothing tracks nesting or commas: callers write brackets and separators through raw, so a
// forgotten comma gives broken JSON without an error.
class Out {
 public:
  std::string text;

  // Appends the text unescaped. Use it for punctuation, literals and finished numbers; text from a
  // song file must go through string.
  Out& raw(std::string_view s) {
    text += s;
    return *this;
  }
  Out& key(std::string_view k) {
    string(k);
    text += ':';
    return *this;
  }
  Out& string(std::string_view raw_text) {
    const std::string valid = tarlumen::text::to_valid_utf8(raw_text);
    text += '"';
    for (const char c : valid) {
      // Where char is signed, bytes from 0x80 up are negative and would pass the test for control
      // characters below; the unsigned copy prevents that.
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        text += '\\';
        text += c;
      } else if (u < 0x20) {
        // An escape takes six characters and the terminating zero, so eight bytes are enough.
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", u);
        text += buf;
      } else {
        text += c;
      }
    }
    text += '"';
    return *this;
  }
  // Keeps a missing value apart from an empty one: nullopt prints null, an empty string prints a
  // pair of quotes.
  Out& opt_string(const std::optional<std::string>& s) { return s ? string(*s) : raw("null"); }
  Out& path(const std::optional<std::filesystem::path>& p) { return p ? string(p->string()) : raw("null"); }
  Out& number(double v) { return raw(json::number_text(v)); }
  Out& opt_number(const std::optional<double>& v) { return v ? number(*v) : raw("null"); }
  Out& integer(long long v) { return raw(std::to_string(v)); }
};

// Writes each warning as a [line, text] pair, with null for the line when the warning belongs to
// no particular one. An empty list gives [].
void warnings(Out& o, const std::vector<SongWarning>& list) {
  o.raw("[");
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) o.raw(",");
    o.raw("[");
    if (list[i].line) o.integer(static_cast<long long>(*list[i].line)); else o.raw("null");
    o.raw(",").string(list[i].message).raw("]");
  }
  o.raw("]");
}

// Shared by the song dump and the MIDI import, so both print tracks in the same shape. The first_
// flags put commas between elements only, which also makes empty lists come out right.
void track(Out& o, const core::Track& t) {
  o.raw("{").key("name").opt_string(t.name).raw(",").key("phrases").raw("[");
  bool first_phrase = true;
  for (const auto& phrase : t.phrases()) {
    if (!first_phrase) o.raw(",");
    first_phrase = false;
    o.raw("{").key("notes").raw("[");
    bool first_note = true;
    for (const auto& n : phrase.notes()) {
      if (!first_note) o.raw(",");
      first_note = false;
      o.raw("{").key("syllable").string(n.syllable);
      o.raw(",").key("start").number(n.start);
      o.raw(",").key("duration").number(n.duration);
      o.raw(",").key("kind").string(json::kind_name(n.kind));
      o.raw(",").key("midi").integer(n.midi).raw("}");
    }
    o.raw("]}");
  }
  o.raw("]}");
}

// The key order is part of the output's contract, and absent values are printed as null rather
// than left out, so readers find the same keys for every song.
void song(Out& o, const core::Song& s) {
  const auto& m = s.meta();
  o.raw("{").key("meta").raw("{");
  o.key("title").string(m.title);
  o.raw(",").key("artist").string(m.artist);
  o.raw(",").key("language").opt_string(m.language);
  o.raw(",").key("genre").opt_string(m.genre);
  o.raw(",").key("year");
  if (m.year) o.integer(*m.year); else o.raw("null");
  o.raw(",").key("bpm").opt_number(m.bpm);
  o.raw(",").key("cover").path(m.cover);
  o.raw(",").key("background").path(m.background);
  o.raw(",").key("video").path(m.video);
  o.raw(",").key("start").opt_number(m.start);
  o.raw(",").key("end").opt_number(m.end);
  o.raw(",").key("video_gap").number(m.video_gap);
  o.raw(",").key("gap").number(m.gap);
  o.raw("},").key("audio").path(s.audio());
  o.raw(",").key("instrumental").path(s.instrumental());
  o.raw(",").key("vocals").path(s.vocals());
  o.raw(",").key("tracks").raw("[");
  for (std::size_t i = 0; i < s.tracks().size(); ++i) {
    if (i) o.raw(",");
    track(o, s.tracks()[i]);
  }
  o.raw("]}");
}

// Writes the whole MIDI object, closing brace included, and returns the exit status. Each way out
// must write tracks, import and error in that order and close the object exactly once.
int dump_midi(Out& o, const std::filesystem::path& path) {
  o.raw("{").key("format").string("midi").raw(",");
  // Completes the object after an early failure. It writes the tracks key itself, so it may be
  // called only before the track list is begun; a failed import further down has its own ending
  // that keeps the list already written.
  const auto fail = [&](const FormatError& e) {
    o.key("tracks").raw("[],").key("import").raw("null,").key("error").string(e.message()).raw("}");
    return 1;
  };
  const auto bytes = source::read_file(path, midi::kMaxFileBytes);
  if (!bytes) return fail(bytes.error());
  const auto list = midi::list_tracks(*bytes);
  if (!list) return fail(list.error());
  o.key("tracks").raw("[");
  std::optional<std::size_t> lyric_track;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const auto& info = (*list)[i];
    if (i) o.raw(",");
    o.raw("{").key("index").integer(static_cast<long long>(info.index));
    o.raw(",").key("name").opt_string(info.name);
    o.raw(",").key("note_count").integer(static_cast<long long>(info.note_count));
    o.raw(",").key("range");
    if (info.range) {
      o.raw("[").integer(info.range->first).raw(",").integer(info.range->second).raw("]");
    } else {
      o.raw("null");
    }
    o.raw(",").key("has_lyrics").raw(info.has_lyrics ? "true" : "false").raw("}");
    // Keeps the first track that has lyrics; later ones are still listed but don't replace it. The
    // stored value is the track's own index, not the loop counter, because import_track is given
    // that index.
    if (info.has_lyrics && !lyric_track) lyric_track = info.index;
  }
  o.raw("],").key("import");
  // A file without lyrics is a valid result, not a failure: import and error are both null and the
  // status is 0.
  if (!lyric_track) {
    o.raw("null,").key("error").raw("null}");
    return 0;
  }
  const auto imported = midi::import_track(*bytes, *lyric_track);
  if (!imported) {
    o.raw("null,").key("error").string(imported.error().message()).raw("}");
    return 1;
  }
  o.raw("{").key("track_index").integer(static_cast<long long>(*lyric_track));
  o.raw(",").key("bpm").opt_number(imported->bpm);
  o.raw(",").key("warnings");
  warnings(o, imported->warnings);
  o.raw(",").key("track");
  track(o, imported->track);
  o.raw("},").key("error").raw("null}");
  return 0;
}

// Lowers ASCII letters only, independent of the locale, so "SONG.MID" gives ".mid" and matches.
bool is_midi(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".mid" || ext == ".midi";
}

}  // namespace

// Exits with 2 on wrong usage, 1 when the file can't be loaded and 0 otherwise. A load failure
// still prints a complete JSON object with the error text, so callers can parse the output for
// status 1 as well.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: song_dump FILE\n", stderr);
    return 2;
  }
  log::set_sinks({});  // the output is the JSON object only
  const std::filesystem::path path = argv[1];
  Out o;
  int status = 0;
  if (is_midi(path)) {
    status = dump_midi(o, path);
  } else {
    // The three branches below all write warnings, error and song in the same order, and each
    // closes the object opened here.
    const auto format = source::detect_format(path);
    o.raw("{").key("format");
    if (format) o.string(format_name(*format)); else o.raw("null");
    o.raw(",");
    if (!format) {
      o.key("warnings").raw("[],").key("error").string(FormatError(FormatError::UnsupportedFileType{source::file_label(path)}).message());
      o.raw(",").key("song").raw("null}");
      status = 1;
    } else if (auto loaded = source::load_song_file(path, *format)) {
      o.key("warnings");
      warnings(o, loaded->warnings);
      o.raw(",").key("error").raw("null,").key("song");
      song(o, loaded->song);
      o.raw("}");
    } else {
      o.key("warnings").raw("[],").key("error").string(loaded.error().message()).raw(",").key("song").raw("null}");
      status = 1;
    }
  }
  o.text += '\n';
  // Writes by length, so the text needs no terminator and is never read as a format string.
  std::fwrite(o.text.data(), 1, o.text.size(), stdout);
  return status;
}
