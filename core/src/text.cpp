// Number forms and Unicode helpers; White_Space comes from ICU, never from the C locale.
#include "tarlumen/core/text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarlumen::text {
namespace {

// Decodes one sequence at i; returns the code point or a negative value for an invalid one,
// and advances i past what was consumed (at least one byte).
UChar32 next_code_point(std::string_view s, std::size_t& i) {
  // Callers must pass i below s.size(), because U8_NEXT reads the byte at i before it checks the
  // length.
  UChar32 cp = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  int32_t pos = static_cast<int32_t>(i);
  U8_NEXT(bytes, pos, static_cast<int32_t>(s.size()), cp);
  i = static_cast<std::size_t>(pos);
  return cp;
}

}  // namespace

// The sign of zero is kept, and whole numbers get no decimal point: 1.0 gives "1" and 0.1 gives
// "0.1".
std::string format_f64(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  // Fixed notation without a precision gives the shortest round-trip digits in plain decimal.
  char buffer[400];
  // Even tiny values near 1e-308, with hundreds of zeros after the point, need fewer than 330
  // characters, so the buffer suffices and result.ec is not read.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

bool is_white_space(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)) != 0; }

// The number categories are tested separately because the alphabetic property leaves out digits
// and signs such as the superscript two.
bool is_alphanumeric(char32_t cp) {
  const auto c = static_cast<UChar32>(cp);
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto category = u_charType(c);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

// An invalid sequence yields U+FFFD and still moves i forward, so a loop over the text always
// ends. As in next_code_point, i must lie inside the text.
char32_t next_char(std::string_view utf8, std::size_t& i) {
  const UChar32 cp = next_code_point(utf8, i);
  return cp < 0 ? U'\uFFFD' : static_cast<char32_t>(cp);
}

// Returns a view into the argument, which must outlive it. Invalid bytes are not white space: they
// stop the trimming and stay in the result.
std::string_view trim(std::string_view utf8) {
  std::size_t begin = 0;
  while (begin < utf8.size()) {
    std::size_t next = begin;
    const UChar32 cp = next_code_point(utf8, next);
    if (cp < 0 || !is_white_space(static_cast<char32_t>(cp))) break;
    begin = next;
  }
  std::size_t end = utf8.size();
  while (end > begin) {
    // Step back to the start of the last sequence.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<std::uint8_t>(utf8[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    // The step back covers at most four bytes, the longest UTF-8 sequence. Decoding forward again
    // must end exactly at end: in "a", space, stray 0x80, the step lands on the space but decodes
    // only one byte, so nothing is cut.
    std::size_t probe = start;
    const UChar32 cp = next_code_point(utf8, probe);
    if (probe != end || cp < 0 || !is_white_space(static_cast<char32_t>(cp))) break;
    end = start;
  }
  return utf8.substr(begin, end - begin);
}

// The pieces are views into the argument and never empty: runs of white space and white space at
// the ends add nothing. Invalid bytes stay part of their piece.
std::vector<std::string_view> split_white_space(std::string_view utf8) {
  std::vector<std::string_view> pieces;
  std::size_t piece = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    const UChar32 cp = next_code_point(utf8, i);
    if (cp < 0 || !is_white_space(static_cast<char32_t>(cp))) continue;
    // start is where the white space begins and i where it ends, so the piece stops before it and
    // the next one begins after it.
    if (start > piece) pieces.push_back(utf8.substr(piece, start - piece));
    piece = i;
  }
  // The last piece has no white space after it to trigger the push in the loop.
  if (utf8.size() > piece) pieces.push_back(utf8.substr(piece));
  return pieces;
}

bool is_valid_utf8(std::string_view bytes) {
  // Whole words of ASCII are skipped at once, so the common all-ASCII or mostly-ASCII song file
  // costs little. Accepts exactly what U8_NEXT decodes (no overlong forms, no surrogates, nothing
  // above U+10FFFF).
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t word;
      // memcpy allows a read from an unaligned address. The mask tests the top bit of all eight
      // bytes, so byte order does not matter.
      std::memcpy(&word, p, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    const std::uint8_t b = *p;
    if (b < 0x80) {
      ++p;
      continue;
    }
    std::size_t length;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF are continuation bytes, so
    // none of them may lead a sequence.
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) lo = 0xA0;  // no overlong forms
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid; this must come before p[1] and later
    // bytes are read.
    if (static_cast<std::size_t>(end - p) < length) return false;
    // Only the second byte has a narrowed range: 0xE0 0x80 is refused because 0x80 is below 0xA0.
    if (p[1] < lo || p[1] > hi) return false;
    for (std::size_t i = 2; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += length;
  }
  return true;
}

// Valid sequences are copied byte for byte and each invalid one becomes U+FFFD. A single bad byte
// turns into three, so the result can outgrow the reserved size.
std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t start = i;
    if (next_code_point(bytes, i) < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.substr(start, i - start));
    }
  }
  return out;
}

// An invalid sequence counts as one, in the same steps as take_code_points, so a count from here
// can serve as a limit there.
std::size_t code_point_count(std::string_view utf8) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    next_code_point(utf8, i);
    ++count;
  }
  return count;
}

// Cuts only between sequences. A count beyond the end gives the whole text; the result is a view
// into the argument.
std::string_view take_code_points(std::string_view utf8, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < utf8.size(); ++n) next_code_point(utf8, i);
  return utf8.substr(0, i);
}

// Appends the quoted string to out and keeps what is there. It works byte by byte, since the bytes
// of multi-byte characters are all 0x80 or above and pass through unchanged.
void append_json_string(std::string& out, std::string_view valid_utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : valid_utf8) {
    // Where char is signed, bytes from 0x80 up would be negative and wrongly pass the c < 0x20
    // test.
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Quotes and backslashes pass unchanged, so unlike append_json_string the output is not meant as
// the inside of a JSON string.
void append_escaped_control(std::string& out, char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '\n': out += "\\n"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  if (!is_control(c)) {
    out += c;
    return;
  }
  const auto b = static_cast<unsigned char>(c);
  out += "\\u00";
  out += kHex[b >> 4];
  out += kHex[b & 0xF];
}

std::string escape_controls(std::string_view bytes) {
  // Repair comes first, so the result is valid UTF-8 even when no control character needs
  // escaping.
  const std::string valid = is_valid_utf8(bytes) ? std::string(bytes) : to_valid_utf8(bytes);
  if (std::none_of(valid.begin(), valid.end(), is_control)) return valid;
  std::string out;
  out.reserve(valid.size() + 8);
  for (const char c : valid) append_escaped_control(out, c);
  return out;
}

}  // namespace tarlumen::text
