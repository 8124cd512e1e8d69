// Profile settings JSON: a strict reader built on nlohmann's SAX parser (so duplicate keys are
// seen and nesting is bounded) and our own writer for the exact compact layout.
#include "settings.hpp"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <exception>
#include <expected>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::app {

namespace {

constexpr std::string_view kTarget = "tarlumen_app::settings";

// The position of a code is the numeric value of its enumerator, for writing and for reading, so
// each table must follow the order of its enum. These strings are stored in profiles: a renamed
// code makes older text unreadable.
constexpr std::array<std::string_view, 2> kLanguageCodes{"ru", "en"};
constexpr std::array<std::string_view, 3> kThemeCodes{"dark", "light", "high_contrast"};
constexpr std::array<std::string_view, 3> kNoteNameCodes{"letters", "solfege", "bars_only"};

// Compares exactly, including letter case, and returns the enumerator whose value is the matching
// index. A text outside the table gives nullopt, and the caller decides what that means.
template <typename E, std::size_t N>
std::optional<E> from_codes(const std::array<std::string_view, N>& codes, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (codes[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

float finite_or(float value, float fallback, float lo, float hi) {
  // NaN and both infinities take the fallback, not the nearest bound. A music gain of 3.0 becomes
  // 1.5, but an infinite one becomes 1.0.
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, lo, hi) + 0.0F;  // + 0 turns -0 into 0, so "-0.0" is never written
}

}  // namespace

// at() throws for an enumerator value outside its table. When that happens while writing, to_json
// catches it.
std::string_view code(Language lang) { return kLanguageCodes.at(static_cast<std::size_t>(lang)); }
std::string_view code(Theme theme) { return kThemeCodes.at(static_cast<std::size_t>(theme)); }
std::string_view code(NoteNames names) { return kNoteNameCodes.at(static_cast<std::size_t>(names)); }

std::string_view debug_name(Language lang) { return lang == Language::En ? "En" : "Ru"; }
std::string_view debug_name(Theme theme) {
  switch (theme) {
    case Theme::Light: return "Light";
    case Theme::HighContrast: return "HighContrast";
    case Theme::Dark: break;
  }
  return "Dark";
}

// Applied both before writing and after reading, so stored text and loaded settings keep the same
// ranges. Every fallback lies inside its own range, so sanitising twice changes nothing more.
ProfileSettings ProfileSettings::sanitize(ProfileSettings s) {
  s.ui_scale = finite_or(s.ui_scale, 1.0F, 1.0F, 2.0F);
  s.track_zoom = finite_or(s.track_zoom, 1.0F, 0.5F, 2.0F);
  s.gain_music = finite_or(s.gain_music, 1.0F, 0.0F, 1.5F);
  s.gain_voice = finite_or(s.gain_voice, 1.0F, 0.0F, 1.5F);
  s.gain_metronome = finite_or(s.gain_metronome, 0.8F, 0.0F, 1.5F);
  s.gain_effects = finite_or(s.gain_effects, 0.8F, 0.0F, 1.5F);
  s.confidence_threshold = finite_or(s.confidence_threshold, 0.6F, 0.0F, 1.0F);
  // An unknown difficulty is repaired here on its own, while an unknown language, theme or
  // note-name code makes the reader reject the whole text.
  if (s.default_difficulty != "easy" && s.default_difficulty != "medium" &&
      s.default_difficulty != "hard") {
    s.default_difficulty = "medium";
  }
  // An empty device name counts as no device chosen, so it is stored as null.
  if (s.input_device && s.input_device->empty()) s.input_device.reset();
  if (s.output_device && s.output_device->empty()) s.output_device.reset();
  return s;
}

}  // namespace tarlumen::app

namespace tarlumen::app::settings {

std::optional<Language> language_from_code(std::string_view c) {
  return from_codes<Language>(kLanguageCodes, c);
}
std::optional<Theme> theme_from_code(std::string_view c) { return from_codes<Theme>(kThemeCodes, c); }
std::optional<NoteNames> note_names_from_code(std::string_view c) {
  return from_codes<NoteNames>(kNoteNameCodes, c);
}

// ---------------------------------------------------------------------------------------------
// Writer

namespace {

// Invalid UTF-8 is repaired before escaping, because the parser refuses it and a single bad device
// name would then cost the whole profile on the next load.
void write_string(std::string& out, std::string_view raw) {
  text::append_json_string(out, text::to_valid_utf8(raw));
}

// Shortest text that reads back as the same 32-bit value, plain decimal, ".0" on whole numbers.
void write_float(std::string& out, float value) {
  // read_float does not accept null, so a value written this way would make the text unreadable.
  // to_json sanitises first, which keeps non-finite values from getting here.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // 64 characters hold any finite float in plain decimal, including the smallest ones with their
  // long run of zeros, so the conversion result needs no check.
  std::array<char, 64> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
  const std::string_view digits(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  out += digits;
  // 0.8 is written as "0.8", while 1 comes out of to_chars as "1" and becomes "1.0".
  if (digits.find('.') == std::string_view::npos) out += ".0";
}

void write_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

void write_optional_string(std::string& out, const std::optional<std::string>& value) {
  if (value) {
    write_string(out, *value);
  } else {
    out += "null";
  }
}

std::string write_all(const ProfileSettings& s) {
  std::string out;
  out.reserve(400);
  // The first key finds the text empty and opens the object; later keys add a comma. The closing
  // brace below therefore relies on at least one key having been written.
  auto key = [&out](std::string_view name) {
    out += out.empty() ? "{\"" : ",\"";
    out += name;
    out += "\":";
  };
  // The comma operator finishes the key before the value is written. A new field needs a line here
  // and an entry in kFields, or it is lost on one of the two ways.
  key("lang"), write_string(out, code(s.lang));
  key("theme"), write_string(out, code(s.theme));
  key("ui_scale"), write_float(out, s.ui_scale);
  key("fullscreen"), write_bool(out, s.fullscreen);
  key("default_difficulty"), write_string(out, s.default_difficulty);
  key("ignore_octave");
  if (s.ignore_octave) {
    write_bool(out, *s.ignore_octave);
  } else {
    out += "null";
  }
  key("note_names"), write_string(out, code(s.note_names));
  key("track_zoom"), write_float(out, s.track_zoom);
  key("input_device"), write_optional_string(out, s.input_device);
  key("output_device"), write_optional_string(out, s.output_device);
  key("gain_music"), write_float(out, s.gain_music);
  key("gain_voice"), write_float(out, s.gain_voice);
  key("gain_metronome"), write_float(out, s.gain_metronome);
  key("gain_effects"), write_float(out, s.gain_effects);
  key("monitor"), write_bool(out, s.monitor);
  key("confidence_threshold"), write_float(out, s.confidence_threshold);
  key("wizard_done"), write_bool(out, s.wizard_done);
  out += '}';
  return out;
}

}  // namespace

std::string to_json(const ProfileSettings& settings) {
  try {
    // Sanitised first: a NaN or an out-of-range value must never make the stored text one that
    // the reader rejects (which would reset every other field of the profile).
    return write_all(ProfileSettings::sanitize(settings));
  } catch (const std::exception& e) {
    log::error(kTarget, "cannot serialize profile settings", {{"error", e.what()}});
    // An empty object reads back as the defaults for every field, so even this fallback is text
    // the reader accepts.
    return "{}";
  }
}

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

// The bound also limits recursion when a Node tree is destroyed, since each level destroys its
// children. The error text in open repeats the number and must change with it.
constexpr std::size_t kMaxDepth = 128;

// A parsed JSON value; objects keep their keys in order, duplicates included.
struct Node {
  // The kind says which of the members below carries the value; the others keep their defaults.
  enum class Kind : std::uint8_t { Null, Bool, Number, String, Object, Array };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<std::string> keys;  // objects only, parallel to children
  std::vector<Node> children;     // object member values or array elements
};

// Builds a Node tree from SAX events, refusing nesting deeper than kMaxDepth.
class TreeBuilder {
 public:
  using json = nlohmann::json;

  // The parser stops as soon as a handler returns false, so returning the result of put or fail is
  // what carries on or ends the parse.
  bool null() { return put(Node{}); }
  bool boolean(bool v) {
    Node n;
    n.kind = Node::Kind::Bool;
    n.boolean = v;
    return put(std::move(n));
  }
  // Whole numbers and fractions end up as the same kind, so 1 and 1.0 read alike. Integers above
  // 2^53 may be rounded, which is still finer than the float fields can hold.
  bool number_integer(json::number_integer_t v) { return number(static_cast<double>(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return number(static_cast<double>(v)); }
  bool number_float(json::number_float_t v, const json::string_t&) { return number(v); }
  bool string(json::string_t& v) {
    Node n;
    n.kind = Node::Kind::String;
    n.text = std::move(v);
    return put(std::move(n));
  }
  // JSON text has no binary values; the handler is there because the SAX interface requires it.
  bool binary(json::binary_t&) { return fail("unexpected binary value"); }
  bool start_object(std::size_t) { return open(Node::Kind::Object); }
  // The parser emits keys only inside an object and closes only what it opened.
  bool key(json::string_t& k) {
    assert(!open_.empty() && open_.back().kind == Node::Kind::Object);
    // The key arrives before its value, and the value is appended to children when it is complete.
    // That keeps keys[i] and children[i] a pair.
    open_.back().keys.push_back(std::move(k));
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Node::Kind::Array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    return fail(ex.what());
  }

  std::optional<Node> root;
  std::string error;

 private:
  bool fail(std::string message) {
    // The first message is kept, since it names the original cause.
    if (error.empty()) error = std::move(message);
    return false;
  }
  bool number(double v) {
    Node n;
    n.kind = Node::Kind::Number;
    n.number = v;
    return put(std::move(n));
  }
  bool open(Node::Kind kind) {
    // open_ holds the containers that are still open, so its size is the current depth: the 128th
    // nested container is accepted and the 129th refused.
    if (open_.size() >= kMaxDepth) return fail("nesting is deeper than 128 levels");
    Node n;
    n.kind = kind;
    open_.push_back(std::move(n));
    return true;
  }
  bool close() {
    assert(!open_.empty());
    // The container leaves the stack before put is called, so put sees its parent on top, or an
    // empty stack for the outermost one.
    Node done = std::move(open_.back());
    open_.pop_back();
    return put(std::move(done));
  }
  bool put(Node n) {
    // For {"a":[1]} the 1 goes into the array, the closed array into the object, and the closed
    // object finds the stack empty and becomes the root.
    if (open_.empty()) {
      root = std::move(n);
    } else {
      open_.back().children.push_back(std::move(n));
    }
    return true;
  }

  std::vector<Node> open_;
};

using Read = std::expected<void, std::string>;

std::string bad(std::string_view field, std::string_view what) {
  return "invalid value for \"" + std::string(field) + "\": " + std::string(what);
}

// An enumeration: its code as a string, or a one-member object {"code": null}.
template <typename E>
Read read_enum(const Node& n, std::string_view field, std::optional<E> (*parse)(std::string_view),
               E& out) {
  // The size test comes before children[0] is read, so an empty object is a plain error. out is
  // written only after a successful parse.
  std::optional<E> value;
  if (n.kind == Node::Kind::String) {
    value = parse(n.text);
  } else if (n.kind == Node::Kind::Object && n.keys.size() == 1 &&
             n.children[0].kind == Node::Kind::Null) {
    value = parse(n.keys[0]);
  }
  if (!value) return std::unexpected(bad(field, "unknown code"));
  out = *value;
  return {};
}

Read read_float(const Node& n, std::string_view field, float& out) {
  if (n.kind != Node::Kind::Number) return std::unexpected(bad(field, "expected a number"));
  const double v = n.number;
  // Converting a double outside the float range is undefined behaviour, so the range is tested
  // before the cast.
  constexpr double kMax = std::numeric_limits<float>::max();
  // Beyond the float range the value is infinite (sanitising then gives the default).
  if (std::isfinite(v) && std::fabs(v) <= kMax) {
    out = static_cast<float>(v);
  } else {
    out = v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  return {};
}

Read read_bool(const Node& n, std::string_view field, bool& out) {
  if (n.kind != Node::Kind::Bool) return std::unexpected(bad(field, "expected true or false"));
  out = n.boolean;
  return {};
}

Read read_optional_bool(const Node& n, std::string_view field, std::optional<bool>& out) {
  // Null means the user has made no choice, which is kept apart from false.
  if (n.kind == Node::Kind::Null) {
    out.reset();
    return {};
  }
  // Read into a local first, so a value of the wrong kind leaves out untouched.
  bool v = false;
  if (auto r = read_bool(n, field, v); !r) return r;
  out = v;
  return {};
}

Read read_string(const Node& n, std::string_view field, std::string& out) {
  if (n.kind != Node::Kind::String) return std::unexpected(bad(field, "expected a string"));
  out = n.text;
  return {};
}

Read read_optional_string(const Node& n, std::string_view field, std::optional<std::string>& out) {
  if (n.kind == Node::Kind::Null) {
    out.reset();
    return {};
  }
  if (n.kind != Node::Kind::String) return std::unexpected(bad(field, "expected a string or null"));
  out = n.text;
  return {};
}

using FieldReader = Read (*)(const Node&, ProfileSettings&);

// The position of an entry in kFields decides which element of the array form it reads, so moving
// an entry changes the meaning of such text. The object form looks up by key and accepts any
// order.
struct FieldSpec {
  std::string_view key;
  FieldReader read;
};

// The 17 fields in their stored order.
const std::array<FieldSpec, 17> kFields{{
    {"lang", [](const Node& n, ProfileSettings& s) { return read_enum(n, "lang", language_from_code, s.lang); }},
    {"theme", [](const Node& n, ProfileSettings& s) { return read_enum(n, "theme", theme_from_code, s.theme); }},
    {"ui_scale", [](const Node& n, ProfileSettings& s) { return read_float(n, "ui_scale", s.ui_scale); }},
    {"fullscreen", [](const Node& n, ProfileSettings& s) { return read_bool(n, "fullscreen", s.fullscreen); }},
    {"default_difficulty",
     [](const Node& n, ProfileSettings& s) { return read_string(n, "default_difficulty", s.default_difficulty); }},
    {"ignore_octave",
     [](const Node& n, ProfileSettings& s) { return read_optional_bool(n, "ignore_octave", s.ignore_octave); }},
    {"note_names",
     [](const Node& n, ProfileSettings& s) { return read_enum(n, "note_names", note_names_from_code, s.note_names); }},
    {"track_zoom", [](const Node& n, ProfileSettings& s) { return read_float(n, "track_zoom", s.track_zoom); }},
    {"input_device",
     [](const Node& n, ProfileSettings& s) { return read_optional_string(n, "input_device", s.input_device); }},
    {"output_device",
     [](const Node& n, ProfileSettings& s) { return read_optional_string(n, "output_device", s.output_device); }},
    {"gain_music", [](const Node& n, ProfileSettings& s) { return read_float(n, "gain_music", s.gain_music); }},
    {"gain_voice", [](const Node& n, ProfileSettings& s) { return read_float(n, "gain_voice", s.gain_voice); }},
    {"gain_metronome",
     [](const Node& n, ProfileSettings& s) { return read_float(n, "gain_metronome", s.gain_metronome); }},
    {"gain_effects", [](const Node& n, ProfileSettings& s) { return read_float(n, "gain_effects", s.gain_effects); }},
    {"monitor", [](const Node& n, ProfileSettings& s) { return read_bool(n, "monitor", s.monitor); }},
    {"confidence_threshold",
     [](const Node& n, ProfileSettings& s) { return read_float(n, "confidence_threshold", s.confidence_threshold); }},
    {"wizard_done", [](const Node& n, ProfileSettings& s) { return read_bool(n, "wizard_done", s.wizard_done); }},
}};

std::expected<ProfileSettings, std::string> read_object(const Node& root) {
  // Starts from the defaults, so a field whose key is absent keeps its default.
  ProfileSettings s;
  std::array<bool, kFields.size()> seen{};
  for (std::size_t m = 0; m < root.keys.size(); ++m) {
    const std::string& k = root.keys[m];
    for (std::size_t f = 0; f < kFields.size(); ++f) {
      // A key that matches no entry runs through the loop and is ignored, even when repeated. A
      // repeated known key rejects the text, even if both values are equal.
      if (kFields[f].key != k) continue;
      if (seen[f]) return std::unexpected("duplicate key \"" + k + "\"");
      seen[f] = true;
      if (auto r = kFields[f].read(root.children[m], s); !r) return std::unexpected(r.error());
      break;
    }
  }
  return s;
}

std::expected<ProfileSettings, std::string> read_array(const Node& root) {
  if (root.children.size() > kFields.size()) {
    return std::unexpected("more than 17 elements in the array");
  }
  ProfileSettings s;
  // Elements are matched by position and a shorter array fills just the first fields:
  // ["en","light"] sets the language and the theme and leaves the rest at their defaults. A null
  // element does not skip a field; its reader must accept null.
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    if (auto r = kFields[i].read(root.children[i], s); !r) return std::unexpected(r.error());
  }
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the JSON number at the start of `s`, 0 when there is none:
// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
std::size_t json_number_length(std::string_view s) {
  std::size_t i = s.starts_with('-') ? 1 : 0;
  if (i >= s.size() || !is_digit(s[i])) return 0;
  // A leading zero ends the integer part, so "007" gives length 1, as the grammar demands.
  if (s[i++] != '0') {
    while (i < s.size() && is_digit(s[i])) ++i;
  }
  if (i + 1 < s.size() && s[i] == '.' && is_digit(s[i + 1])) {
    i += 2;
    while (i < s.size() && is_digit(s[i])) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // The exponent is tried with a second index and taken over only when a digit follows. For
    // "-12.5e" the result is 5, the length of "-12.5".
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && is_digit(s[j])) {
      while (j < s.size() && is_digit(s[j])) ++j;
      i = j;
    }
  }
  return i;
}

// True for a well-formed JSON number too large for a double (not for one too small).
bool beyond_double_range(std::string_view number) {
  double unused = 0.0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), unused);
  // Both a successful conversion and one that stops before the end of the number count as not too
  // large.
  if (ec != std::errc::result_out_of_range || end != number.data() + number.size()) return false;
  // Out of range is too large or too small: too large when the first significant digit
  // stands at the units place or above once the exponent is applied.
  const std::size_t e_at = std::min(number.find_first_of("eE"), number.size());
  const std::string_view mantissa = number.substr(0, e_at);
  std::int64_t exponent = 0;
  if (e_at < number.size()) {
    std::string_view digits = number.substr(e_at + 1);
    const bool negative = digits.starts_with('-');
    if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
    // The cap keeps an exponent with very many digits from overflowing the integer; at that size
    // its exact value no longer affects the answer.
    for (const char c : digits) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000'000);
    if (negative) exponent = -exponent;
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  // A mantissa of zeros is zero whatever the exponent says.
  if (first == std::string_view::npos) return false;
  // Counts the power of ten of the first non-zero digit. "123e-400" gives 2 and then -398, too
  // small; "0.001e400" gives -3 and then 397, too large. A minus sign shifts both positions alike
  // and cancels out.
  const std::int64_t place = first < point ? static_cast<std::int64_t>(point - first - 1)
                                           : -static_cast<std::int64_t>(first - point);
  return place + exponent >= 0;
}

// JSON allows numbers of any size, but the parser refuses one beyond the double range as an
// error of the whole text, which would reset every field. Such a number becomes ±1e308:
// beyond the float range, so its field reads it as infinite and sanitising gives that field's
// default, as for 1e39; every other field keeps its value. Strings are left alone, and so is
// anything malformed, for the parser to report. None when nothing needed rewriting.
std::optional<std::string> bound_huge_numbers(std::string_view text) {
  std::optional<std::string> out;
  // Marks how much of the input is already in out. For [1,1e999] the rewrite appends "[1," and
  // "1e308", sets this to 8, and the final append adds the "]".
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '"') {
      // A backslash skips the character after it, so an escaped quote does not end the string. An
      // unclosed string runs to the end of the text, which also ends the outer loop.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
      continue;
    }
    const std::size_t length = text[i] == '-' || is_digit(text[i]) ? json_number_length(text.substr(i)) : 0;
    // A lone minus sign also gives length 0; stepping over one character keeps the loop moving.
    if (length == 0) {
      ++i;
      continue;
    }
    const std::string_view number = text.substr(i, length);
    if (beyond_double_range(number)) {
      if (!out) out.emplace();
      out->append(text.substr(copied, i - copied));
      out->append(number.starts_with('-') ? "-1e308" : "1e308");
      copied = i + length;
    }
    i += length;
  }
  if (out) out->append(text.substr(copied));
  return out;
}

std::expected<ProfileSettings, std::string> read(std::string_view given) {
  // The parser would skip a byte-order mark, but it is not JSON white space.
  if (given.starts_with("\xEF\xBB\xBF")) return std::unexpected("byte-order mark before the JSON value");
  const std::optional<std::string> bounded = bound_huge_numbers(given);
  // The view may point into bounded, which must therefore stay alive until parsing is over. The
  // tree owns its strings and does not depend on it afterwards.
  const std::string_view text = bounded ? std::string_view(*bounded) : given;
  TreeBuilder builder;
  bool ok = false;
  try {
    // By default sax_parse also rejects anything but white space after the value. Exceptions
    // become an ordinary error, so from_json has one failure path.
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  if (!ok || !builder.root) {
    return std::unexpected(builder.error.empty() ? std::string("invalid JSON") : builder.error);
  }
  const Node& root = *builder.root;
  // Both container forms fill the same fields through kFields; a bare string, number, boolean or
  // null is refused.
  if (root.kind == Node::Kind::Object) return read_object(root);
  if (root.kind == Node::Kind::Array) return read_array(root);
  return std::unexpected("expected an object or an array");
}

}  // namespace

ProfileSettings from_json(std::string_view text) {
  auto result = read(text);
  // Reading is all or nothing: one bad field gives defaults for the whole profile, including
  // fields already read. A number that is merely out of range is not an error and is repaired by
  // sanitize for that field alone.
  if (!result) {
    log::warn(kTarget, "profile settings are unreadable, using defaults", {{"error", result.error()}});
    return ProfileSettings{};
  }
  return ProfileSettings::sanitize(std::move(*result));
}

}  // namespace tarlumen::app::settings
