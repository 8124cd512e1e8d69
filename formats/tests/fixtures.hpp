// Song-file fixtures built in code: an UltraStar text builder, a tiny Standard MIDI File
// writer, byte helpers and a temporary folder.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tarlumen/formats/error.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::formats {

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// SongWarning and not move to the testing namespace below. A failed comparison then prints {200,
// "w"}, or {none, "w"} for a warning without a line.
inline void PrintTo(const SongWarning& w, std::ostream* os) {
  *os << "{" << (w.line ? std::to_string(*w.line) : std::string("none")) << ", \"" << w.message << "\"}";
}

}  // namespace tarlumen::formats

namespace tarlumen::formats::testing {

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The UTF-8 text converted to a single-byte code page with iconv ("WINDOWS-1251").
inline std::string encode_as(std::string_view utf8, const char* code_page) {
  // iconv_open takes the target encoding first and the source second.
  iconv_t cd = iconv_open(code_page, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no iconv converter");
  std::string in(utf8);
  // More than enough room, since a character of one to four UTF-8 bytes becomes one byte in a
  // single-byte code page.
  std::string out(in.size() * 2 + 4, '\0');
  char* in_ptr = in.data();
  char* out_ptr = out.data();
  std::size_t in_left = in.size();
  std::size_t out_left = out.size();
  // iconv moves the pointers and lowers the counts as it goes, so out_left ends as the unused
  // space. For "ж" the buffer has 8 bytes, 7 stay unused, and the resize below leaves 1.
  const std::size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  // Closed before the result is checked, so that the throw below does not leak the converter.
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("text not representable");
  out.resize(out.size() - out_left);
  return out;
}

// UltraStar text, one line per call, joined with "\n".
class UltraStarText {
 public:
  // A minimal valid song: title, artist, audio and BPM 120 (a beat of 0.125 s), no notes yet.
  static UltraStarText song() {
    UltraStarText t;
    t.header("TITLE", "Song").header("ARTIST", "Artist").header("MP3", "song.mp3").header("BPM", "120");
    return t;
  }
  UltraStarText& header(std::string_view tag, std::string_view value) {
    std::string text("#");
    return line(text.append(tag).append(":").append(value));
  }
  // ": 0 4 0 la" style note line; kind is ':', '*', 'F', 'R' or 'G'.
  UltraStarText& note(char kind, long long beat, long long length, long long pitch, std::string_view syllable = "la") {
    std::string s(1, kind);
    // The numbers are long long and unchecked, so tests can also write negative or absurdly large
    // values.
    for (const long long n : {beat, length, pitch}) s.append(" ").append(std::to_string(n));
    // An empty syllable adds no trailing space. A syllable's own leading space is kept after the
    // separator, giving two spaces in a row.
    if (!syllable.empty()) s.append(" ").append(syllable);
    return line(s);
  }
  UltraStarText& line(std::string_view raw) {
    lines_.emplace_back(raw);
    return *this;
  }
  std::string str() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      // Newlines go between lines only: the text has none at the end, and a builder without lines
      // gives an empty string.
      if (i) out += '\n';
      out += lines_[i];
    }
    return out;
  }
  std::vector<std::uint8_t> bytes() const { return bytes_of(str()); }

 private:
  std::vector<std::string> lines_;
};

// A Standard MIDI File built event by event with absolute ticks per track.
class MidiWriter {
 public:
  explicit MidiWriter(std::uint16_t division = 480, std::uint16_t format = 1) : division_(division), format_(format) {}

  // Must be called before the first event, as events go to tracks_.back(). Delta times count from
  // the start of each track, hence the reset of last_tick_.
  MidiWriter& track() {
    tracks_.emplace_back();
    last_tick_ = 0;
    return *this;
  }
  // The channel shares a byte with the message type, so it must be 0 to 15: channel 9 gives 0x99.
  MidiWriter& on(std::uint32_t tick, std::uint8_t key, std::uint8_t velocity = 100, std::uint8_t channel = 0) {
    return event(tick, {static_cast<std::uint8_t>(0x90 | channel), key, velocity});
  }
  MidiWriter& off(std::uint32_t tick, std::uint8_t key, std::uint8_t channel = 0) {
    return event(tick, {static_cast<std::uint8_t>(0x80 | channel), key, 0});
  }
  MidiWriter& tempo(std::uint32_t tick, std::uint32_t micros) {
    // The tempo is microseconds per quarter note in three bytes, high byte first: 500000 (120 BPM)
    // is 07 A1 20. Bits above the 24th are lost.
    return event(tick, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16), static_cast<std::uint8_t>(micros >> 8),
                        static_cast<std::uint8_t>(micros)});
  }
  MidiWriter& meta(std::uint32_t tick, std::uint8_t type, std::string_view data) {
    std::vector<std::uint8_t> e{0xFF, type};
    append_quantity(e, static_cast<std::uint32_t>(data.size()));
    e.insert(e.end(), data.begin(), data.end());
    return event(tick, e);
  }
  MidiWriter& text(std::uint32_t tick, std::string_view data) { return meta(tick, 0x01, data); }
  MidiWriter& name(std::uint32_t tick, std::string_view data) { return meta(tick, 0x03, data); }
  MidiWriter& lyric(std::uint32_t tick, std::string_view data) { return meta(tick, 0x05, data); }
  // bytes() does not add this event by itself, so a track without end() is written without an end
  // marker.
  MidiWriter& end(std::uint32_t tick) { return event(tick, {0xFF, 0x2F, 0x00}); }
  // Bytes appended to the current track as they are (no delta time added).
  MidiWriter& raw(std::vector<std::uint8_t> data) {
    // last_tick_ does not move, so the next event's delta still counts from the last event() call.
    tracks_.back().insert(tracks_.back().end(), data.begin(), data.end());
    return *this;
  }
  MidiWriter& event(std::uint32_t tick, std::vector<std::uint8_t> data) {
    auto& t = tracks_.back();
    std::vector<std::uint8_t> delta;
    // Ticks within a track must not decrease, because the unsigned difference would wrap to a huge
    // delta.
    append_quantity(delta, tick - last_tick_);
    last_tick_ = tick;
    t.insert(t.end(), delta.begin(), delta.end());
    t.insert(t.end(), data.begin(), data.end());
    return *this;
  }

  std::vector<std::uint8_t> bytes() const {
    // The 6 is the header length: three 16-bit fields follow.
    std::vector<std::uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    put16(out, format_);
    put16(out, static_cast<std::uint16_t>(tracks_.size()));
    put16(out, division_);
    for (const auto& t : tracks_) {
      out.insert(out.end(), {'M', 'T', 'r', 'k'});
      put32(out, static_cast<std::uint32_t>(t.size()));
      out.insert(out.end(), t.begin(), t.end());
    }
    return out;
  }

  // Writes a MIDI variable-length quantity: 7 bits per byte, high group first, with the top bit
  // set on all but the last byte. Groups are collected low first and then pushed in reverse, so
  // 480 becomes 83 60 and 0 a single 00. Five bytes hold any 32-bit value.
  static void append_quantity(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t buf[5];
    int n = 0;
    buf[n++] = v & 0x7F;
    while (v >>= 7) buf[n++] = static_cast<std::uint8_t>((v & 0x7F) | 0x80);
    while (n) out.push_back(buf[--n]);
  }

 private:
  static void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  static void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
  }

  std::uint16_t division_;
  std::uint16_t format_;
  std::vector<std::vector<std::uint8_t>> tracks_;
  // Absolute tick of the latest event in the current track.
  std::uint32_t last_tick_ = 0;
};

using tarlumen::testing::TempDir;

}  // namespace tarlumen::formats::testing
