// UltraStar reader: header stage, body lines, per-track repair (sort, overlaps, octave shift,
// MIDI folding), then the metadata. Fatal problems are FormatErrors; everything else is a
// Russian warning at its line and the line is skipped.
#include "tarlumen/formats/ultrastar.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <limits>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/mul_div.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/formats/text.hpp"
#include "song_text.hpp"

namespace tarlumen::formats::ultrastar {
namespace {

// Turns the bytes of an UltraStar song into a core::Song and collects warnings for the lines it
// can skip. parse_ultrastar decodes the text, fills a header table until the first body line and
// derives the gap and the beat length before reading a note, because parse_note_line needs both.
// Body lines then work on one ReaderState: notes join the open phrase of the selected track or
// tracks, while breaks and track markers close phrases and can change the relative offset.
// finish_track sorts and repairs each track and converts beats to seconds; the metadata is filled
// in last.
constexpr std::string_view kLogTarget = "tarlumen_formats::ultrastar";
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

// The values index both HeaderTable and kTagNames, so a new tag must take the same position in the
// name list, and kTagCount must stay last because it sizes both arrays.
enum Tag : std::size_t {
  kTitle, kArtist, kLanguage, kGenre, kYear, kAudio, kMp3, kCover, kBackground, kVideo,
  kBpm, kGap, kVideoGap, kStart, kEnd, kRelative, kP1, kP2, kDuetSingerP1, kDuetSingerP2, kTagCount
};

// DUETSINGERP1 and DUETSINGERP2 are the older names of P1 and P2, which win when both are given.
constexpr std::array<std::string_view, kTagCount> kTagNames = {
    "TITLE", "ARTIST", "LANGUAGE", "GENRE", "YEAR", "AUDIO", "MP3", "COVER", "BACKGROUND", "VIDEO",
    "BPM", "GAP", "VIDEOGAP", "START", "END", "RELATIVE", "P1", "P2", "DUETSINGERP1", "DUETSINGERP2"};

// When a header repeats, the last one replaces the whole entry, so line and value belong together
// and a later empty value hides an earlier good one.
struct HeaderEntry {
  bool present = false;
  std::size_t line = 0;
  std::string value;
};

using HeaderTable = std::array<HeaderEntry, kTagCount>;

struct RawNote {
  std::string syllable;
  std::int64_t beat = 0;
  std::int64_t length = 0;
  std::int64_t pitch = 0;  // file pitch + 60
  std::size_t line = 0;
  core::NoteKind kind = core::NoteKind::Normal;
};

// Phrases in the list are never empty, which finish_track relies on when it compares their first
// notes. close_phrase therefore ignores repeated breaks, and it clears the moved-from vector to
// bring it back to a known state.
struct TrackAccumulator {
  std::vector<std::vector<RawNote>> phrases;
  std::vector<RawNote> current;

  void close_phrase() {
    if (current.empty()) return;
    phrases.push_back(std::move(current));
    current.clear();
  }
};

struct ReaderState {
  int selection = 0;  // 0 first track, 1 second, 2 both
  bool relative = false;
  // Beats added to each note start. It stays 0 unless the file is relative; then phrase breaks
  // advance it and track markers reset it.
  std::int64_t offset = 0;
  // Notes stored so far over both tracks, compared with kMaxNotes. A note for both tracks counts
  // twice, and notes that overlap repair removes later still count.
  std::uint64_t stored = 0;
  // In seconds, while the #GAP header is in milliseconds. Like beat_length, it must be set before
  // the first note line is parsed.
  double gap = 0;
  double beat_length = 0;
  WarningCollector warnings;
  std::array<TrackAccumulator, 2> tracks;
};

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  // Addition can overflow only when both operands have the same sign, so the sign of b alone tells
  // which limit was crossed.
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? kMax64 : kMin64;
  return out;
}

std::int64_t positive_mod(std::int64_t a, std::int64_t m) {
  // The % operator keeps the sign of the dividend: -1 % 12 is -1, which becomes 11 here. The
  // modulus must be positive.
  const std::int64_t r = a % m;
  return r < 0 ? r + m : r;
}

bool is_blank(std::string_view line) { return text::trim(line).empty(); }

std::optional<std::size_t> tag_index(std::string_view tag) {
  for (std::size_t i = 0; i < kTagCount; ++i) {
    if (kTagNames[i] == tag) return i;
  }
  return std::nullopt;
}

const HeaderEntry* non_empty(const HeaderTable& headers, Tag tag) {
  const HeaderEntry& e = headers[tag];
  return e.present && !e.value.empty() ? &e : nullptr;
}

// A required text header: its value, else the empty text with a warning.
std::string text_header(const HeaderTable& headers, Tag tag, WarningCollector& warnings) {
  if (const HeaderEntry* e = non_empty(headers, tag)) return e->value;
  // A missing header and an empty one get the same warning. It carries no line number, since there
  // may be no line to point to.
  warnings.push(std::nullopt, fmt::format("нет заголовка #{}", kTagNames[tag]));
  return {};
}

// An optional number header: none when missing or empty, none with a warning when not a number.
std::optional<double> number_header(const HeaderTable& headers, Tag tag, WarningCollector& warnings) {
  const HeaderEntry* e = non_empty(headers, tag);
  if (e == nullptr) return std::nullopt;
  const auto value = parse_decimal(e->value);
  if (!value) {
    warnings.push(e->line, fmt::format("значение #{} не является числом, заголовок пропущен", kTagNames[tag]));
  }
  return value;
}

// An optional media path under the song folder; an unsafe one is dropped with a warning.
std::optional<std::filesystem::path> path_header(const HeaderTable& headers, Tag tag,
                                                 const std::filesystem::path& folder, WarningCollector& warnings) {
  const HeaderEntry* e = non_empty(headers, tag);
  if (e == nullptr) return std::nullopt;
  auto relative = safe_relative_path(e->value);
  if (!relative) {
    warnings.push(e->line, fmt::format("небезопасный путь в #{}, заголовок пропущен", kTagNames[tag]));
    return std::nullopt;
  }
  return folder / *relative;
}

// Stores one note line, or skips it with a warning; fails only with TooManyNotes.
std::expected<void, FormatError> parse_note_line(ReaderState& state, std::size_t line, core::NoteKind kind,
                                                 std::string_view rest) {
  constexpr std::string_view kNoNumbers = "в строке ноты нет трёх целых чисел, нота пропущена";
  // Each number is parsed from where the previous one stopped, and a failure passes down the
  // chain, so testing pitch alone covers all three.
  const auto start = parse_int_token(rest);
  const auto length = start ? parse_int_token(start->rest) : std::nullopt;
  const auto pitch = length ? parse_int_token(length->rest) : std::nullopt;
  if (!pitch) {
    state.warnings.push_str(line, kNoNumbers);
    return {};
  }
  std::string_view syllable = pitch->rest;
  if (!syllable.empty()) {
    // The pitch must be followed by a blank or the end of the line, so a pitch of "7.5" is refused
    // instead of being read as 7. Only one blank is removed: in ": 0 4 7  la" the syllable is "
    // la", and the remaining space is kept as part of the text.
    if (syllable.front() != ' ' && syllable.front() != '\t') {
      state.warnings.push_str(line, kNoNumbers);
      return {};
    }
    syllable.remove_prefix(1);
  }
  if (length->value <= 0) {
    state.warnings.push_str(line, "длительность ноты не положительна, нота пропущена");
    return {};
  }
  std::int64_t beat = 0;
  std::int64_t beat_end = 0;
  // Both the shifted start and the end must fit in 64 bits. Later code can then add beat and
  // length of a stored note without overflow, as overlap repair only shortens notes.
  if (__builtin_add_overflow(start->value, state.offset, &beat) ||
      __builtin_add_overflow(beat, length->value, &beat_end)) {
    state.warnings.push_str(line, "номер бита слишком велик, нота пропущена");
    return {};
  }
  // A negative beat is fine as long as the gap makes up for it. With a gap of 1 s and 0.05 s per
  // beat, beat -20 falls at about 0 s and beat -21 is skipped.
  if (state.gap + static_cast<double>(beat) * state.beat_length < 0) {
    state.warnings.push_str(line, "нота начинается раньше начала аудио, нота пропущена");
    return {};
  }
  // The note's end as stored (start plus duration) must keep the limit too: it is what the
  // model and the JSON format check, and it can round above the grid end by one unit.
  const double stored_end = (static_cast<double>(beat) * state.beat_length + state.gap) +
                            static_cast<double>(length->value) * state.beat_length;
  if (state.gap + state.beat_length * static_cast<double>(beat_end) > kMaxEndSeconds || stored_end > kMaxEndSeconds) {
    state.warnings.push_str(line, "нота заканчивается позже шести часов, нота пропущена");
    return {};
  }
  std::int64_t midi_pitch = 0;
  if (__builtin_add_overflow(pitch->value, std::int64_t{60}, &midi_pitch)) {
    state.warnings.push_str(line, "высота ноты слишком велика, нота пропущена");
    return {};
  }
  // Counted only after all the checks, so skipped lines do not use up the limit. Going over it
  // refuses the whole file, unlike the warnings above.
  state.stored += state.selection == 2 ? 2 : 1;
  if (state.stored > kMaxNotes) return std::unexpected(FormatError(FormatError::TooManyNotes{kMaxNotes}));

  RawNote note{std::string(syllable), beat, length->value, midi_pitch, line, kind};
  if (state.selection == 2) {
    state.tracks[0].current.push_back(note);
    state.tracks[1].current.push_back(std::move(note));
  } else {
    state.tracks[static_cast<std::size_t>(state.selection)].current.push_back(std::move(note));
  }
  return {};
}

void select_track(ReaderState& state, std::size_t line, std::string_view rest) {
  std::string_view number = text::trim(rest);
  if (number.starts_with('+')) number.remove_prefix(1);
  std::uint32_t value = 0;
  const bool digits = !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  const auto result = digits ? std::from_chars(number.data(), number.data() + number.size(), value)
                             : std::from_chars_result{number.data(), std::errc::invalid_argument};
  // P1, P2 and P3 become selections 0, 1 and 2, where 2 sends notes to both tracks. Any other
  // marker leaves the selection, the open phrases and the offset as they were.
  if (!digits || result.ec != std::errc() || value < 1 || value > 3) {
    state.warnings.push_str(line, "неизвестный маркер дорожки пропущен");
    return;
  }
  // Both tracks are closed whatever was selected before, so a phrase never continues across a
  // marker. In a relative file each marker also starts counting beats from 0 again.
  state.tracks[0].close_phrase();
  state.tracks[1].close_phrase();
  state.selection = static_cast<int>(value) - 1;
  if (state.relative) state.offset = 0;
}

void phrase_break(ReaderState& state, std::size_t line, std::string_view rest) {
  // Selection 2 passes both tests and closes both tracks. The phrase is closed before the numbers
  // are read, so a break with bad numbers still ends it.
  if (state.selection != 1) state.tracks[0].close_phrase();
  if (state.selection != 0) state.tracks[1].close_phrase();
  if (!state.relative) return;
  const auto first = parse_int_token(rest);
  std::int64_t next = 0;
  if (first) {
    const auto second = parse_int_token(first->rest);
    // A relative break can hold two numbers, and the second one moves the offset: "- 10 12" adds
    // 12, while "- 10" adds 10.
    const std::int64_t add = second ? second->value : first->value;
    if (!__builtin_add_overflow(state.offset, add, &next)) {
      state.offset = next;
      return;
    }
  }
  state.warnings.push_str(line, "разрыв фразы без допустимого числа, смещение не изменено");
}

struct AcceptedNote {
  RawNote note;
  std::size_t phrase = 0;
};

struct FinishedTrack {
  std::optional<core::Track> track;  // none when no note was accepted
  std::size_t notes = 0;
  std::size_t phrases = 0;
};

std::expected<FinishedTrack, FormatError> finish_track(TrackAccumulator& acc, const ReaderState& state,
                                                       WarningCollector& warnings) {
  acc.close_phrase();
  const auto by_beat = [](const RawNote& a, const RawNote& b) { return a.beat < b.beat; };
  const auto by_first_beat = [](const auto& a, const auto& b) { return a.front().beat < b.front().beat; };
  // Files are nearly always in order already; checking first saves moving every note.
  std::size_t total = 0;
  // Notes are sorted inside each phrase first, because the phrase sort below reads front() as the
  // earliest beat. Stable sorting keeps file order for equal beats, so of two notes in a phrase
  // with the same start the later line wins the repair.
  for (auto& phrase : acc.phrases) {
    total += phrase.size();
    if (!std::is_sorted(phrase.begin(), phrase.end(), by_beat)) std::stable_sort(phrase.begin(), phrase.end(), by_beat);
  }
  if (!std::is_sorted(acc.phrases.begin(), acc.phrases.end(), by_first_beat)) {
    std::stable_sort(acc.phrases.begin(), acc.phrases.end(), by_first_beat);
  }

  // Overlap repair: a note that runs into the next one is cut, one that the next note covers
  // entirely (it starts at or after the next one) is removed.
  std::vector<AcceptedNote> accepted;
  accepted.reserve(total);
  for (std::size_t p = 0; p < acc.phrases.size(); ++p) {
    for (RawNote& next : acc.phrases[p]) {
      // One new note can affect several accepted ones. With notes at beats 0 and 4, each 4 long, a
      // next note at beat 2 from a later phrase removes the one at 4 and then cuts the one at 0 to
      // length 2. Accepted notes therefore always have rising starts and never overlap.
      while (!accepted.empty()) {
        RawNote& last = accepted.back().note;
        if (next.beat >= saturating_add(last.beat, last.length)) break;
        if (last.beat < next.beat) {
          last.length = next.beat - last.beat;
          warnings.push_str(last.line, "нота перекрывает следующую, длительность уменьшена");
          break;
        }
        warnings.push_str(last.line, "нота целиком перекрыта следующей, нота удалена");
        accepted.pop_back();
      }
      accepted.push_back({std::move(next), p});
    }
  }

  // Octave shift when the median sung pitch lies outside the singable middle.
  std::vector<std::int64_t> sung;
  sung.reserve(accepted.size());
  for (const auto& a : accepted) {
    // Only kinds that core::is_sung accepts count for the median, but the resulting shift is
    // applied to every note of the track.
    if (core::is_sung(a.note.kind)) sung.push_back(a.note.pitch);
  }
  std::int64_t shift = 0;
  if (!sung.empty()) {
    std::sort(sung.begin(), sung.end());
    // With an even count this takes the upper of the two middle values. A median from 24 to 96
    // leaves the track alone.
    const std::int64_t median = sung[sung.size() / 2];
    if (median < 24 || median > 96) {
      // 12 * floor((66 - median) / 12) without forming 66 - median: median = 12 q + r.
      const std::int64_t q = mul_div(median, std::int64_t{1}, std::int64_t{12}, Rounding::down);
      // The shifted median lands between 55 and 66. For a median of 108, q is 9 and the remainder
      // 0, so octaves is 5 - 9 = -4, the shift is -48 and the median becomes 60.
      const std::int64_t octaves = (positive_mod(median, 12) <= 6 ? 5 : 4) - q;
      shift = mul_div(octaves, std::int64_t{12}, std::int64_t{1});
    }
  }
  if (shift != 0) {
    // The magnitude is formed in unsigned arithmetic because negating the most negative signed
    // value would overflow. A shift of -48 is reported as 4 octaves down.
    const std::uint64_t octaves =
        (shift < 0 ? 0 - static_cast<std::uint64_t>(shift) : static_cast<std::uint64_t>(shift)) / 12;
    warnings.push(std::nullopt, fmt::format("высоты дорожки вне певческого диапазона, дорожка перенесена {} на {} окт.",
                                            shift > 0 ? "вверх" : "вниз", octaves));
  }

  FinishedTrack out;
  std::vector<core::Phrase> phrases;
  phrases.reserve(acc.phrases.size());
  std::vector<core::Note> notes;
  std::size_t current_phrase = 0;
  // Turns the gathered notes into a phrase. With no notes it does nothing, so a phrase that lost
  // all its notes to overlap repair leaves no empty phrase behind.
  const auto flush = [&]() -> std::expected<void, FormatError> {
    if (notes.empty()) return {};
    auto phrase = core::Phrase::create(std::move(notes));
    notes.clear();
    if (!phrase) return std::unexpected(FormatError(FormatError::Song{phrase.error()}));
    phrases.push_back(std::move(*phrase));
    return {};
  };
  for (auto& a : accepted) {
    const std::int64_t p = saturating_add(a.note.pitch, shift);
    std::int64_t midi = p;
    // Moves by whole octaves, so the note name is kept. A pitch of -1 becomes 11, and 130 becomes
    // 116 + 14 mod 12 = 118; results from above fall in the top octave, 116 to 127, and so always
    // fit the 8-bit pitch.
    if (p < 0) midi = positive_mod(p, 12);
    if (p > 127) midi = 116 + positive_mod(p - 116, 12);
    if (midi != p) warnings.push_str(a.note.line, "высота вне диапазона MIDI, нота перенесена на октавы");

    const double start = static_cast<double>(a.note.beat) * state.beat_length + state.gap;
    const double duration = static_cast<double>(a.note.length) * state.beat_length;
    // A bad start or duration at this point refuses the whole song, whereas the checks in
    // parse_note_line drop just one line.
    if (!std::isfinite(start) || start < 0) {
      return std::unexpected(FormatError(FormatError::Song{core::SongError::note_start(start)}));
    }
    if (!std::isfinite(duration) || duration <= 0) {
      return std::unexpected(FormatError(FormatError::Song{core::SongError::note_duration(duration)}));
    }
    // Notes arrive in phrase order, so a changed phrase index means the previous phrase is
    // complete. The last one has no successor and needs the flush after the loop.
    if (!notes.empty() && a.phrase != current_phrase) {
      if (auto r = flush(); !r) return std::unexpected(std::move(r.error()));
    }
    current_phrase = a.phrase;
    notes.push_back({std::move(a.note.syllable), start, duration, a.note.kind, static_cast<std::uint8_t>(midi)});
    ++out.notes;
  }
  if (auto r = flush(); !r) return std::unexpected(std::move(r.error()));
  if (out.notes == 0) return out;
  out.phrases = phrases.size();
  auto track = core::Track::create(std::move(phrases));
  if (!track) return std::unexpected(FormatError(FormatError::Song{track.error()}));
  out.track = std::move(*track);
  return out;
}

// First run of four consecutive ASCII digits anywhere in the text.
std::optional<std::uint16_t> four_digits(std::string_view value) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] >= '0' && value[i] <= '9') {
      // Returns at the fourth digit, so "ca. 1987" and "19870" both give 1987, while "198 7" gives
      // none.
      if (++run == 4) {
        std::uint16_t year = 0;
        for (std::size_t k = i - 3; k <= i; ++k) year = static_cast<std::uint16_t>(year * 10 + (value[k] - '0'));
        return year;
      }
    } else {
      run = 0;
    }
  }
  return std::nullopt;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Splits at LF and drops one CR at the end of each piece.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    // The position moves one past the end after the last piece, which is what stops the loop. Text
    // ending in LF therefore yields a final empty line, and empty text yields one empty line. The
    // returned views point into the text, which must outlive them.
    if (pos_ > text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (line.ends_with('\r')) line.remove_suffix(1);
    pos_ = end + 1;
    ++number_;
    return true;
  }
  std::size_t number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t number_ = 0;
};

// Works on single ASCII bytes because encoding_header calls it before the encoding of the text is
// known.
std::string_view ascii_trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The value of the last #ENCODING line of the header stage, read from the raw bytes before
// they are decoded: the tag and the encoding names are ASCII in every encoding it may name.
std::optional<std::string_view> encoding_header(std::string_view raw) {
  std::optional<std::string_view> value;
  Lines lines(raw);
  std::string_view line;
  while (lines.next(line)) {
    // The header stage ends at the first line that is neither blank nor a header. A file with a
    // byte-order mark stops at once, as its first line does not start with '#'; decode_song_text
    // recognises the mark by itself.
    if (!line.starts_with('#')) {
      if (ascii_trim(line).empty()) continue;
      break;
    }
    const std::size_t colon = line.find(':', 1);
    if (colon == std::string_view::npos) continue;
    if (ascii_iequals(ascii_trim(line.substr(1, colon - 1)), "ENCODING")) value = ascii_trim(line.substr(colon + 1));
  }
  return value;
}

}  // namespace

// Reads blanks, an optional sign and decimal digits, and returns the unread remainder so that
// calls can be chained. What follows the digits is not checked: "12ab" gives 12 with "ab" left. No
// digits or a value beyond 64 bits gives none.
std::optional<IntToken> parse_int_token(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits) return std::nullopt;
  // Accumulate negatively so that the most negative value parses too.
  std::int64_t value = 0;
  for (std::size_t k = digits; k < i; ++k) {
    const int d = text[k] - '0';
    // For "12" the value goes 0, -1, -12 and is negated at the end. The positive range is one
    // shorter, so 9223372036854775808 parses only with a minus sign.
    if (__builtin_mul_overflow(value, std::int64_t{10}, &value) || __builtin_sub_overflow(value, d, &value)) {
      return std::nullopt;
    }
  }
  if (!negative) {
    if (value == kMin64) return std::nullopt;
    value = -value;
  }
  return IntToken{value, text.substr(i)};
}

std::expected<ParsedUltraStar, FormatError> parse_ultrastar(std::span<const std::uint8_t> bytes,
                                                            const std::filesystem::path& folder) {
  if (bytes.size() > kMaxFileBytes) {
    return std::unexpected(FormatError(FormatError::TooLarge{bytes.size(), kMaxFileBytes}));
  }
  // Most files are plain UTF-8: validate once and take the bytes as they are.
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A leading mark is sent to decode_song_text to be removed; left in place, it would keep the
  // first line from starting with '#'. An #ENCODING header is not looked at when the bytes are
  // already valid UTF-8.
  const bool plain_utf8 = !raw.starts_with("\xEF\xBB\xBF") && text::is_valid_utf8(raw);
  const SongText song_text =
      plain_utf8 ? SongText{std::string(raw), "UTF-8"} : decode_song_text(raw, encoding_header(raw));
  const std::string& decoded = song_text.text;

  ReaderState state;
  WarningCollector& warnings = state.warnings;
  HeaderTable headers;
  Lines lines(decoded);
  std::string_view line;
  bool in_body = false;

  // Header stage.
  while (lines.next(line)) {
    const std::size_t n = lines.number();
    if (line.starts_with('#')) {
      const std::size_t colon = line.find(':', 1);
      if (colon == std::string_view::npos) {
        warnings.push_str(n, "заголовок без двоеточия пропущен");
        continue;
      }
      const std::string tag = text::to_upper(text::trim(line.substr(1, colon - 1)));
      const std::string_view value = text::trim(line.substr(colon + 1));
      const auto index = tag_index(tag);
      // #ENCODING also ends up here, as it is not in the table and was already used for decoding.
      if (!index) {
        log::debug(kLogTarget, "ultrastar header ignored", {{"line", n}, {"header", shorten(tag)}});
        continue;
      }
      HeaderEntry& entry = headers[*index];
      if (entry.present) {
        warnings.push(n, fmt::format("заголовок #{} повторяется, взято последнее значение", kTagNames[*index]));
      }
      entry = {true, n, std::string(value)};
      continue;
    }
    if (is_blank(line)) continue;
    in_body = true;
    break;
  }

  // Global values.
  if (!headers[kBpm].present) return std::unexpected(FormatError(FormatError::MissingHeader{"BPM"}));
  const auto bpm = parse_decimal(headers[kBpm].value);
  // Written as a negated comparison so that a NaN is refused along with zero and negative values.
  if (!bpm || !(*bpm > 0) || *bpm > kMaxBpm) {
    return std::unexpected(FormatError(FormatError::InvalidValue{"BPM", shorten(headers[kBpm].value)}));
  }
  state.gap = number_header(headers, kGap, warnings).value_or(0.0) / 1000.0;
  state.relative = headers[kRelative].present && ascii_iequals(headers[kRelative].value, "yes");
  // A beat here is a quarter of a BPM beat: at #BPM 300 it lasts 60 / 1200 = 0.05 s.
  state.beat_length = 60.0 / (4.0 * *bpm);

  // Body.
  bool ended = false;
  // The header stage has already read the first body line into line, so the first pass uses it
  // without calling next. If there was no body line, the text is used up and next returns false.
  for (bool first = in_body; !ended && (first || lines.next(line)); first = false) {
    const std::size_t n = lines.number();
    // front() and substr(1) below need at least one character.
    if (line.empty()) continue;
    const std::string_view rest = line.substr(1);
    switch (line.front()) {
      case ':':
      case '*':
      case 'F':
      case 'R':
      case 'G': {
        const core::NoteKind kind = line.front() == ':'   ? core::NoteKind::Normal
                                    : line.front() == '*' ? core::NoteKind::Golden
                                    : line.front() == 'F' ? core::NoteKind::Freestyle
                                                          : core::NoteKind::Rap;
        if (auto r = parse_note_line(state, n, kind, rest); !r) return std::unexpected(std::move(r.error()));
        break;
      }
      case '-':
        phrase_break(state, n, rest);
        break;
      case 'P':
        select_track(state, n, rest);
        break;
      case 'E':  // the end of the song: nothing after it is read
        ended = true;
        break;
      // Headers are no longer accepted in the body, so a '#' line after the first body line gets
      // this warning too.
      default:
        if (!is_blank(line)) warnings.push_str(n, "нераспознанная строка пропущена");
        break;
    }
  }

  // Finishing the tracks.
  std::vector<core::Track> tracks;
  std::size_t note_total = 0;
  std::size_t phrase_total = 0;
  for (std::size_t t = 0; t < 2; ++t) {
    auto finished = finish_track(state.tracks[t], state, warnings);
    if (!finished) return std::unexpected(std::move(finished.error()));
    // A track without notes is left out, so a file that sings only on P2 gives a single track. Its
    // name is still looked up by t and not by its position in the result.
    if (!finished->track) continue;
    const HeaderEntry* name = non_empty(headers, t == 0 ? kP1 : kP2);
    if (name == nullptr) name = non_empty(headers, t == 0 ? kDuetSingerP1 : kDuetSingerP2);
    if (name != nullptr) finished->track->name = name->value;
    note_total += finished->notes;
    phrase_total += finished->phrases;
    tracks.push_back(std::move(*finished->track));
  }
  if (tracks.empty()) return std::unexpected(FormatError(FormatError::NoNotes{}));

  // Metadata.
  std::optional<std::filesystem::path> audio;
  const HeaderEntry* audio_entry = non_empty(headers, kAudio);
  if (audio_entry == nullptr) audio_entry = non_empty(headers, kMp3);
  if (audio_entry != nullptr) {
    auto relative = safe_relative_path(audio_entry->value);
    // Without usable audio the song is refused, so an unsafe path is fatal here, while path_header
    // only drops a cover, background or video. A missing audio header is just a warning.
    if (!relative) return std::unexpected(std::move(relative.error()));
    audio = folder / *relative;
  } else {
    warnings.push_str(std::nullopt, "нет заголовка #AUDIO/#MP3");
  }

  core::SongMeta meta;
  meta.title = text_header(headers, kTitle, warnings);
  meta.artist = text_header(headers, kArtist, warnings);
  if (const HeaderEntry* e = non_empty(headers, kLanguage)) meta.language = e->value;
  if (const HeaderEntry* e = non_empty(headers, kGenre)) meta.genre = e->value;
  if (const HeaderEntry* e = non_empty(headers, kYear)) {
    meta.year = four_digits(e->value);
    if (!meta.year) warnings.push_str(e->line, "в #YEAR нет четырёх цифр подряд, заголовок пропущен");
  }
  meta.cover = path_header(headers, kCover, folder, warnings);
  meta.background = path_header(headers, kBackground, folder, warnings);
  meta.video = path_header(headers, kVideo, folder, warnings);
  meta.video_gap = number_header(headers, kVideoGap, warnings).value_or(0.0);
  if (const auto start = number_header(headers, kStart, warnings)) {
    if (*start < 0) {
      warnings.push_str(headers[kStart].line, "значение #START отрицательно, заголовок пропущен");
    } else {
      // #START is taken in seconds but #END in milliseconds: "#START:12,5" gives 12.5 and
      // "#END:185000" gives 185.
      meta.start = *start;
    }
  }
  if (const auto end = number_header(headers, kEnd, warnings)) {
    if (*end < 0) {
      warnings.push_str(headers[kEnd].line, "значение #END отрицательно, заголовок пропущен");
    } else {
      meta.end = *end / 1000.0;
    }
  }
  meta.bpm = *bpm;
  meta.gap = state.gap;

  if (log::enabled(log::Level::Debug, kLogTarget)) {
    log::debug(kLogTarget, "ultrastar parsed",
               {{"title", meta.title},
                {"artist", meta.artist},
                {"notes", note_total},
                {"phrases", phrase_total},
                {"tracks", tracks.size()},
                {"warnings", warnings.raised()},
                {"encoding", song_text.encoding}});
  }

  auto song = core::Song::create(std::move(meta), std::move(audio), std::move(tracks));
  if (!song) return std::unexpected(FormatError(FormatError::Song{song.error()}));
  return ParsedUltraStar{std::move(*song), std::move(warnings).finish(), song_text.encoding};
}

}  // namespace tarlumen::formats::ultrastar
