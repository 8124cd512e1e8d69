// Reader of the JSON song format. A schema-driven event handler fills plain records (object or
// positional form, unknown keys skipped at any depth, duplicates refused), then the records are
// checked in a fixed order and become a Song.
#include <array>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <limits>

#include "json_sax.hpp"
#include "tarlumen/core/decimal.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/formats/json.hpp"

namespace tarlumen::formats::json {
namespace {

// Parses song JSON through events into plain records, then validates those into a core::Song.
// read_song drives a SongHandler with json_sax::run; the handler keeps a stack of open containers,
// asks target where each value belongs, and either pushes a frame in open or stores a leaf through
// assign. Field tables steer this, and a field's index in its table is shared by the positional
// form, the seen bits and the case numbers in assign. After parsing, format, version, note count
// and stem paths are checked before any note is converted, so the first broken rule decides the
// error.
constexpr std::string_view kLogTarget = "tarlumen_formats::json";

struct MetaDto {
  std::string title;
  std::string artist;
  // An absent key and an explicit null both leave an optional field empty; later code cannot tell
  // them apart.
  std::optional<std::string> language;
  std::optional<std::string> genre;
  std::optional<std::uint16_t> year;
  std::optional<std::string> cover;
  std::optional<std::string> background;
  std::optional<double> bpm;
};

struct PhraseDto {
  std::vector<NoteDto> notes;
};

struct TrackDto {
  std::optional<std::string> name;
  std::vector<PhraseDto> phrases;
};

struct SongDto {
  std::string format;
  std::uint32_t version = 0;
  MetaDto meta;
  std::optional<std::string> audio;
  std::optional<std::string> instrumental;
  std::optional<std::string> vocals;
  std::vector<TrackDto> tracks;
};

enum class Record : std::uint8_t { Song, Meta, Track, Phrase, Note };

// What a field holds.
enum class Slot : std::uint8_t {
  String,     // a string (null refused)
  OptString,  // a string or null
  U32,        // an integer 0..4294967295
  OptU16,     // an integer 0..65535 or null
  U8,         // an integer 0..255
  Number,     // any number
  OptNumber,  // any number or null
  Meta,       // a MetaDto record
  Tracks,     // an array of TrackDto
  Phrases,    // an array of PhraseDto
  Notes,      // an array of NoteDto
};

// A field is identified by its place in its table, not by its name, once the key has been matched.
struct Field {
  std::string_view name;
  Slot slot;
  bool required;  // must be present in the object form
};

struct RecordInfo {
  std::string_view name;  // "struct NoteDto"
  std::string_view length_text;  // "struct NoteDto with 5 elements"
  std::span<const Field> fields;
  std::size_t positional_minimum;  // values the positional form must hold
};

// The order is part of the file format, since positional records are read in it. Inserting a field
// in the middle also shifts the case numbers in assign.
constexpr std::array kSongFields{
    Field{"format", Slot::String, true},      Field{"version", Slot::U32, true},
    Field{"meta", Slot::Meta, true},          Field{"audio", Slot::OptString, false},
    Field{"instrumental", Slot::OptString, false}, Field{"vocals", Slot::OptString, false},
    Field{"tracks", Slot::Tracks, true},
};
constexpr std::array kMetaFields{
    Field{"title", Slot::String, true},        Field{"artist", Slot::String, true},
    Field{"language", Slot::OptString, false}, Field{"genre", Slot::OptString, false},
    Field{"year", Slot::OptU16, false},        Field{"cover", Slot::OptString, false},
    Field{"background", Slot::OptString, false}, Field{"bpm", Slot::OptNumber, false},
};
constexpr std::array kTrackFields{Field{"name", Slot::OptString, false}, Field{"phrases", Slot::Phrases, true}};
constexpr std::array kPhraseFields{Field{"notes", Slot::Notes, true}};
// syllable stands last because it may be left out: a positional note with four values is complete
// and keeps an empty syllable.
constexpr std::array kNoteFields{
    Field{"start", Slot::Number, true}, Field{"duration", Slot::Number, true}, Field{"midi", Slot::U8, true},
    Field{"kind", Slot::String, true},  Field{"syllable", Slot::String, false},
};

// The table is indexed by the numeric value of Record, so its rows must follow the order of the
// enumerators.
const RecordInfo& info(Record r) {
  // The positional minimum can be stricter than the object form. A positional song needs all 7
  // values, with null for an absent audio, while a positional meta may stop after title and
  // artist.
  static const std::array<RecordInfo, 5> infos{
      RecordInfo{"struct SongDto", "struct SongDto with 7 elements", kSongFields, 7},
      RecordInfo{"struct MetaDto", "struct MetaDto with 8 elements", kMetaFields, 2},
      RecordInfo{"struct TrackDto", "struct TrackDto with 2 elements", kTrackFields, 2},
      RecordInfo{"struct PhraseDto", "struct PhraseDto with 1 element", kPhraseFields, 1},
      RecordInfo{"struct NoteDto", "struct NoteDto with 5 elements", kNoteFields, 4},
  };
  return infos[static_cast<std::size_t>(r)];
}

// Gives the record a slot holds directly. List slots yield nothing here and are resolved by
// element_of, so open has to ask both.
std::optional<Record> record_of(Slot slot) {
  if (slot == Slot::Meta) return Record::Meta;
  return std::nullopt;
}

std::optional<Record> element_of(Slot slot) {
  switch (slot) {
    case Slot::Tracks: return Record::Track;
    case Slot::Phrases: return Record::Phrase;
    case Slot::Notes: return Record::Note;
    default: return std::nullopt;
  }
}

std::string_view expected_text(Slot slot) {
  switch (slot) {
    case Slot::String: return "a string";
    case Slot::OptString: return "a string or null";
    case Slot::U32: return "an integer from 0 to 4294967295";
    case Slot::OptU16: return "an integer from 0 to 65535 or null";
    case Slot::U8: return "an integer from 0 to 255";
    case Slot::Number: return "a number";
    case Slot::OptNumber: return "a number or null";
    case Slot::Meta: return "struct MetaDto";
    default: return "a sequence";
  }
}

// The spelling decides, not the value: "1.0" and "1e2" count as floating point although both are
// whole numbers.
bool is_integer_token(std::string_view token) {
  return token.find_first_of(".eE") == std::string_view::npos;
}

// Both markers must stay above every real field index; the largest table has 8 fields, so indexes
// end at 7.
constexpr std::uint8_t kNoField = 0xFF;
constexpr std::uint8_t kSkipField = 0xFE;

// One open container on the handler's stack.
struct Frame {
  bool is_list = false;      // an array of records (`tracks`, `phrases`, `notes`)
  bool positional = false;   // a record written as an array
  Record record = Record::Song;  // the record, or the element record of a list
  std::uint8_t next = 0;     // positional: index of the next value
  std::uint8_t pending = kNoField;  // object: the field whose value comes next
  // One bit per field index, so a table may not grow past 32 fields.
  std::uint32_t seen = 0;    // object: fields present
};

// Where the value that starts now belongs.
struct Target {
  enum class Kind : std::uint8_t { Skip, Record, Field } kind = Kind::Skip;
  Record record = Record::Song;  // Kind::Record: the record expected; Kind::Field: the owner
  std::uint8_t field = 0;
};

// Turns parser events into a SongDto. Each container outside skipped values has one frame on
// stack_, pushed at its start and popped at its end. A false result from any event stops the
// parse, and song is then only partly filled.
class SongHandler final : public json_sax::EventSink {
 public:
  SongDto song;
  // Counts notes that were closed, including those past the limit that are not stored, so
  // read_song can tell the limit was passed.
  std::uint64_t note_total = 0;

  bool null() override { return scalar(Value{Value::Kind::Null, {}, false}); }
  bool boolean(bool b) override { return scalar(Value{Value::Kind::Bool, {}, b}); }
  bool number(std::string_view token) override { return scalar(Value{Value::Kind::Number, token, false}); }
  bool string(std::string_view s) override { return scalar(Value{Value::Kind::String, s, false}); }

  bool start_object() override { return open(false); }
  bool start_array() override { return open(true); }

  // Matches the name against the fields of the open record and leaves the index in pending for the
  // value event that follows. A second "title" in meta finds bit 0 already set and fails.
  bool key(std::string_view name) override {
    // Keys inside a skipped value belong to no known record, so they are neither matched nor
    // checked for duplicates.
    if (skip_depth_ > 0) return true;
    Frame& f = stack_.back();
    const auto fields = info(f.record).fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name != name) continue;
      if (f.seen & (1u << i)) return context.fail(fmt::format("duplicate field `{}`", name));
      f.seen |= 1u << i;
      f.pending = static_cast<std::uint8_t>(i);
      return true;
    }
    f.pending = kSkipField;  // unknown keys may repeat; their values are skipped
    return true;
  }

  bool end_object() override {
    // open counted the skipped container itself as 1, so reaching 0 here means its own end and
    // normal handling resumes.
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    const Frame& f = stack_.back();
    const auto fields = info(f.record).fields;
    // The first missing field in table order is reported, whatever the order of the keys in the
    // file.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !(f.seen & (1u << i))) {
        return context.fail(fmt::format("missing field `{}`", fields[i].name));
      }
    }
    return close_record();
  }

  bool end_array() override {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    const Frame& f = stack_.back();
    // A list may have any length, even zero; an empty song is caught later by the note count.
    if (f.is_list) {
      stack_.pop_back();
      return true;
    }
    const RecordInfo& r = info(f.record);
    // Only a short array is caught here; an extra value already failed in target. A note written
    // as [0, 1] arrives with next at 2, below the minimum of 4.
    if (f.next < r.positional_minimum) {
      return context.fail(fmt::format("invalid length {}, expected {}", f.next, r.length_text));
    }
    return close_record();
  }

 private:
  // text is a view into the parser's data and is valid only during the event, so whatever is kept
  // must be copied.
  struct Value {
    enum class Kind : std::uint8_t { Null, Bool, Number, String } kind;
    std::string_view text;
    bool flag = false;
  };

  static std::string describe(const Value& v) {
    switch (v.kind) {
      case Value::Kind::Null: return "null";
      case Value::Kind::Bool: return v.flag ? "boolean `true`" : "boolean `false`";
      case Value::Kind::Number:
        return fmt::format("{} `{}`", is_integer_token(v.text) ? "integer" : "floating point", shorten(v.text));
      case Value::Kind::String: return fmt::format("string \"{}\"", shorten(v.text));
    }
    return "value";
  }

  bool type_error(std::string_view found, std::string_view expected) {
    return context.fail(fmt::format("invalid type: {}, expected {}", found, expected));
  }

  // Decides where the next value goes, consuming the slot of a positional record.
  bool target(Target& t) {
    // Only the root value meets an empty stack, and it has to be a song.
    if (stack_.empty()) {
      t = {Target::Kind::Record, Record::Song, 0};
      return true;
    }
    Frame& f = stack_.back();
    if (f.is_list) {
      t = {Target::Kind::Record, f.record, 0};
      return true;
    }
    if (f.positional) {
      // Reports a surplus value as soon as it starts, for example the sixth value of a positional
      // note.
      if (f.next >= info(f.record).fields.size()) return context.fail("trailing characters");
      t = {Target::Kind::Field, f.record, f.next++};
      return true;
    }
    // The field is taken and cleared together, so each key serves exactly one value.
    const std::uint8_t field = f.pending;
    f.pending = kNoField;
    if (field == kSkipField) {
      t = {Target::Kind::Skip, f.record, 0};
    } else {
      t = {Target::Kind::Field, f.record, field};
    }
    return true;
  }

  // Stores a leaf value. The skip test comes first because values inside a skipped container must
  // not consume a slot of the enclosing record.
  bool scalar(const Value& v) {
    if (skip_depth_ > 0) return true;
    Target t;
    if (!target(t)) return false;
    if (t.kind == Target::Kind::Skip) return true;
    // A leaf stands where a record is due: a 5 inside notes gives "invalid type: integer `5`,
    // expected struct NoteDto".
    if (t.kind == Target::Kind::Record) return type_error(describe(v), info(t.record).name);
    const Slot slot = info(t.record).fields[t.field].slot;
    return assign(t.record, t.field, slot, v);
  }

  // Starts a container in one of four ways: skip it, begin a record, begin a list of records, or
  // refuse it because the slot wants a leaf. Records may come as objects or arrays, lists only as
  // arrays.
  bool open(bool is_array) {
    if (skip_depth_ > 0) {
      // Containers inside a skipped one only move the counter. For an unknown key holding [[1]] it
      // goes 1, 2, 1, 0.
      ++skip_depth_;
      return true;
    }
    Target t;
    if (!target(t)) return false;
    if (t.kind == Target::Kind::Skip) {
      // No frame is pushed for a skipped container, so its end event must not pop one.
      skip_depth_ = 1;
      return true;
    }
    if (t.kind == Target::Kind::Record) return begin_record(t.record, is_array);
    const Slot slot = info(t.record).fields[t.field].slot;
    if (const auto record = record_of(slot)) return begin_record(*record, is_array);
    if (const auto element = element_of(slot)) {
      if (!is_array) return type_error("map", "a sequence");
      Frame f;
      f.is_list = true;
      f.record = *element;
      stack_.push_back(f);
      return true;
    }
    return type_error(is_array ? "sequence" : "map", expected_text(slot));
  }

  // Tracks and phrases are appended as soon as they open, because their children reach them
  // through back(). A note is built in note_ and appended on closing.
  bool begin_record(Record record, bool positional) {
    switch (record) {
      case Record::Song: break;
      case Record::Meta: break;
      case Record::Track: song.tracks.emplace_back(); break;
      case Record::Phrase: song.tracks.back().phrases.emplace_back(); break;
      // The reset is needed because syllable is optional: without it a note lacking one could keep
      // text left by the note before.
      case Record::Note: note_ = NoteDto{}; break;
    }
    Frame f;
    f.positional = positional;
    f.record = record;
    stack_.push_back(f);
    return true;
  }

  bool close_record() {
    // Copied out first, since the frame is gone after the pop.
    const Record record = stack_.back().record;
    stack_.pop_back();
    if (record == Record::Note) {
      // Notes past the limit are only counted: the file fails with TooManyNotes anyway.
      if (++note_total <= kMaxNotes) song.tracks.back().phrases.back().notes.push_back(std::move(note_));
    }
    return true;
  }

  // Reads an unsigned integer of the width of T. "-0" is accepted as 0, "-5" is refused, 300 is
  // refused for an 8-bit field, and digits beyond 64 bits fail in from_chars.
  template <typename T>
  bool integer(const Value& v, Slot slot, T& out) {
    if (v.kind != Value::Kind::Number || !is_integer_token(v.text)) return type_error(describe(v), expected_text(slot));
    std::uint64_t value = 0;
    const bool negative = v.text.starts_with('-');
    // The minus is stepped over because from_chars does not accept one for an unsigned type; the
    // sign is judged afterwards.
    const auto r = std::from_chars(v.text.data() + (negative ? 1 : 0), v.text.data() + v.text.size(), value);
    const bool zero = r.ec == std::errc() && value == 0;
    if ((negative && !zero) || r.ec != std::errc() || value > std::numeric_limits<T>::max()) {
      return context.fail(fmt::format("invalid value: integer `{}`, expected {}", shorten(v.text), expected_text(slot)));
    }
    out = static_cast<T>(value);
    return true;
  }

  // from_chars gives the same error code for too small and too large and leaves out unset, so the
  // exponent decides: 1e-400 becomes 0.0, while 1e400 is refused.
  bool real(const Value& v, Slot slot, double& out) {
    if (v.kind != Value::Kind::Number) return type_error(describe(v), expected_text(slot));
    const auto r = std::from_chars(v.text.data(), v.text.data() + v.text.size(), out);
    if (r.ec == std::errc::result_out_of_range) {
      // Underflow reads as a signed zero; overflow is refused.
      if (text::significant_exponent(v.text) < 0) {
        out = v.text.starts_with('-') ? -0.0 : 0.0;
        return true;
      }
      return context.fail(fmt::format("number out of range: {}", shorten(v.text)));
    }
    if (r.ec != std::errc() || !std::isfinite(out)) {
      return context.fail(fmt::format("number out of range: {}", shorten(v.text)));
    }
    return true;
  }

  bool text(const Value& v, Slot slot, std::string& out) {
    if (v.kind != Value::Kind::String) return type_error(describe(v), expected_text(slot));
    out.assign(v.text);
    return true;
  }

  // Handles null for the nullable slots and passes other values to read. The value lands in a
  // temporary, so out keeps its old content if reading fails.
  template <typename T, typename Read>
  bool optional(const Value& v, std::optional<T>& out, Read read) {
    if (v.kind == Value::Kind::Null) {
      out.reset();
      return true;
    }
    T value{};
    if (!read(value)) return false;
    out = std::move(value);
    return true;
  }

  // Routes a leaf to its member; the case numbers are indexes into the field tables and must
  // change with them. Fields without a case, such as 2 and 6 of a song, hold containers and fall
  // through to the type error below.
  bool assign(Record record, std::uint8_t field, Slot slot, const Value& v) {
    const auto opt_text = [&](std::optional<std::string>& out) {
      return optional(v, out, [&](std::string& s) { return text(v, slot, s); });
    };
    switch (record) {
      case Record::Song:
        switch (field) {
          case 0: return text(v, slot, song.format);
          case 1: return integer(v, slot, song.version);
          case 3: return opt_text(song.audio);
          case 4: return opt_text(song.instrumental);
          case 5: return opt_text(song.vocals);
          default: break;
        }
        break;
      case Record::Meta: {
        MetaDto& m = song.meta;
        switch (field) {
          case 0: return text(v, slot, m.title);
          case 1: return text(v, slot, m.artist);
          case 2: return opt_text(m.language);
          case 3: return opt_text(m.genre);
          case 4: return optional(v, m.year, [&](std::uint16_t& y) { return integer(v, slot, y); });
          case 5: return opt_text(m.cover);
          case 6: return opt_text(m.background);
          case 7: return optional(v, m.bpm, [&](double& d) { return real(v, slot, d); });
          default: break;
        }
        break;
      }
      case Record::Track:
        if (field == 0) return opt_text(song.tracks.back().name);
        break;
      case Record::Phrase: break;
      case Record::Note:
        switch (field) {
          case 0: return real(v, slot, note_.start);
          case 1: return real(v, slot, note_.duration);
          case 2: return integer(v, slot, note_.midi);
          case 3: return text(v, slot, note_.kind);
          case 4: return text(v, slot, note_.syllable);
          default: break;
        }
        break;
    }
    // Record and list fields take containers; a scalar there is a type error.
    if (const auto element = element_of(slot)) {
      (void)element;
      return type_error(describe(v), "a sequence");
    }
    // Reached for the meta field, whose expected text names the record.
    return type_error(describe(v), expected_text(slot));
  }

  // The last frame is the innermost open container; empty before the root value and after it
  // closes.
  std::vector<Frame> stack_;
  std::size_t skip_depth_ = 0;
  NoteDto note_;
};

// A view without a copy, so the bytes must outlive it.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

FormatError invalid_json(std::string text) { return FormatError::InvalidJson{std::move(text)}; }

}  // namespace

// Converts the notes of one phrase in order and stops at the first bad one. It consumes its input:
// syllables are moved out.
std::expected<std::vector<core::Note>, FormatError> notes_from_dto(std::vector<NoteDto> notes) {
  std::vector<core::Note> out;
  out.reserve(notes.size());
  for (NoteDto& n : notes) {
    const auto kind = kind_from_name(n.kind);
    if (!kind) return std::unexpected(invalid_json("unknown note kind: " + shorten(n.kind)));
    // This test runs before the single checks, so an infinite start or duration is normally
    // reported as a late end. A NaN sum compares false and is caught by the isfinite tests. Start
    // -1 with duration 2 sums to 1 and fails on the start.
    if (n.start + n.duration > kMaxEndSeconds) {
      return std::unexpected(invalid_json(fmt::format("note ends after {} seconds", kMaxEndSeconds)));
    }
    if (!std::isfinite(n.start) || n.start < 0) {
      return std::unexpected(FormatError(FormatError::Song{core::SongError::note_start(n.start)}));
    }
    if (!std::isfinite(n.duration) || n.duration <= 0) {
      return std::unexpected(FormatError(FormatError::Song{core::SongError::note_duration(n.duration)}));
    }
    // The JSON slot admits 0 to 255 but MIDI pitches end at 127, so 128 to 255 are refused only
    // here.
    if (n.midi > 127) return std::unexpected(FormatError(FormatError::Song{core::SongError::midi_pitch(n.midi)}));
    out.push_back({std::move(n.syllable), n.start, n.duration, *kind, n.midi});
  }
  return out;
}

// No text is a success with an empty path, whereas a refused path fails the whole song.
std::expected<std::optional<std::filesystem::path>, FormatError> stem_path(const std::filesystem::path& folder,
                                                                           const std::optional<std::string>& text) {
  if (!text) return std::optional<std::filesystem::path>{};
  auto relative = safe_relative_path(*text);
  if (!relative) return std::unexpected(std::move(relative.error()));
  return std::optional<std::filesystem::path>{folder / *relative};
}

// Unlike stem_path, a refused path is only logged and treated as absent, so a bad picture does not
// stop the song from loading.
std::optional<std::filesystem::path> image_path(const std::filesystem::path& folder,
                                                const std::optional<std::string>& text, std::string_view key) {
  if (!text) return std::nullopt;
  auto relative = safe_relative_path(*text);
  if (!relative) {
    log::debug(kLogTarget, "unsafe path in song json dropped", {{"field", key}});
    return std::nullopt;
  }
  return folder / *relative;
}

std::expected<core::Song, FormatError> read_song(std::span<const std::uint8_t> bytes,
                                                 const std::filesystem::path& folder) {
  // Checked before parsing, so an oversized input costs no parse time.
  if (bytes.size() > kMaxFileBytes) return std::unexpected(FormatError(FormatError::TooLarge{bytes.size(), kMaxFileBytes}));
  const std::string_view input = as_text(bytes);
  SongHandler handler;
  if (const auto failure = json_sax::run(input, handler, kMaxDepth)) {
    return std::unexpected(invalid_json(failure->message + json_sax::position_text(input, failure->offset)));
  }
  SongDto& dto = handler.song;
  // The format name is checked before the version, so JSON of another kind is not reported as an
  // unsupported version.
  if (dto.format != "tarlumen") return std::unexpected(invalid_json("not a tarlumen file"));
  if (dto.version != 1) return std::unexpected(FormatError(FormatError::UnsupportedVersion{dto.version}));
  // Must precede the conversion below: past the limit the stored notes are incomplete and would
  // make a truncated song.
  if (handler.note_total > kMaxNotes) return std::unexpected(FormatError(FormatError::TooManyNotes{kMaxNotes}));
  if (handler.note_total == 0) return std::unexpected(FormatError(FormatError::NoNotes{}));

  auto audio = stem_path(folder, dto.audio);
  if (!audio) return std::unexpected(std::move(audio.error()));
  auto instrumental = stem_path(folder, dto.instrumental);
  if (!instrumental) return std::unexpected(std::move(instrumental.error()));
  auto vocals = stem_path(folder, dto.vocals);
  if (!vocals) return std::unexpected(std::move(vocals.error()));

  core::SongMeta meta;
  meta.cover = image_path(folder, dto.meta.cover, "cover");
  meta.background = image_path(folder, dto.meta.background, "background");
  meta.title = std::move(dto.meta.title);
  meta.artist = std::move(dto.meta.artist);
  meta.language = std::move(dto.meta.language);
  meta.genre = std::move(dto.meta.genre);
  meta.year = dto.meta.year;
  // A zero or negative tempo is dropped and leaves meta.bpm unset; it does not fail the song.
  if (dto.meta.bpm && std::isfinite(*dto.meta.bpm) && *dto.meta.bpm > 0) meta.bpm = dto.meta.bpm;

  std::vector<core::Track> tracks;
  tracks.reserve(dto.tracks.size());
  for (TrackDto& t : dto.tracks) {
    std::vector<core::Phrase> phrases;
    phrases.reserve(t.phrases.size());
    for (PhraseDto& p : t.phrases) {
      // Built from the inside out, notes then phrase then track, and each level can refuse its
      // content. The first refusal ends the load.
      auto notes = notes_from_dto(std::move(p.notes));
      if (!notes) return std::unexpected(std::move(notes.error()));
      auto phrase = core::Phrase::create(std::move(*notes));
      if (!phrase) return std::unexpected(FormatError(FormatError::Song{phrase.error()}));
      phrases.push_back(std::move(*phrase));
    }
    auto track = core::Track::create(std::move(phrases));
    if (!track) return std::unexpected(FormatError(FormatError::Song{track.error()}));
    track->name = core::non_blank(std::move(t.name));
    tracks.push_back(std::move(*track));
  }
  // Taken now because the log line below needs the count after tracks has been moved away.
  const std::size_t track_count = tracks.size();
  auto song = core::Song::create(std::move(meta), std::move(*audio), std::move(tracks));
  if (!song) return std::unexpected(FormatError(FormatError::Song{song.error()}));
  log::debug(kLogTarget, "song json parsed", {{"notes", handler.note_total}, {"tracks", track_count}});
  // The stems were checked above but can only be attached once the song exists.
  return std::move(*song).with_stems(std::move(*instrumental), std::move(*vocals));
}

}  // namespace tarlumen::formats::json
