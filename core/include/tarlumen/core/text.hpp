// Text helpers shared by every library: number forms inside messages, Unicode white space,
// full case mapping, UTF-8 validity, code-point counting and JSON string quoting.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarlumen::text {

// Shortest decimal form that reads back as the same 64-bit value, never with an exponent and
// without a fractional part when integral: 2.5 -> "2.5", 200.0 -> "200", 1e-7 -> "0.0000001".
// NaN -> "NaN", infinities -> "inf" / "-inf".
std::string format_f64(double value);

// Unicode White_Space property (ICU), for one code point.
bool is_white_space(char32_t cp);

// Unicode Alphabetic property or a numeric general category (Nd, Nl, No), from ICU: the
// letters and digits of every script.
bool is_alphanumeric(char32_t cp);

// Full Unicode case mapping (ICU, root locale, so no language's special rules): one character
// may become several ("ß" -> "SS"), and a capital sigma at the end of a word lowers to "ς".
// Never the C locale. Invalid bytes pass through unchanged.
std::string to_lower(std::string_view utf8);
std::string to_upper(std::string_view utf8);

// The pieces of a UTF-8 text between Unicode white-space characters, empty pieces dropped.
// Invalid bytes are not white space and stay inside their piece.
std::vector<std::string_view> split_white_space(std::string_view utf8);

// Removes every Unicode white-space character at both ends of a UTF-8 text. Invalid bytes are
// not white space and stay.
std::string_view trim(std::string_view utf8);

// True when the text is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The text with every invalid UTF-8 sequence replaced by U+FFFD (maximal-subpart rule).
std::string to_valid_utf8(std::string_view bytes);

// Number of Unicode scalar values of a UTF-8 text (invalid sequences count as one each).
std::size_t code_point_count(std::string_view utf8);

// The scalar value that starts at byte `i`, advancing `i` past it (at least one byte); U+FFFD
// for an invalid sequence.
char32_t next_char(std::string_view utf8, std::size_t& i);

// The first `count` scalar values of a UTF-8 text (whole sequences only).
std::string_view take_code_points(std::string_view utf8, std::size_t count);

// Appends the text as a JSON string literal: in double quotes, with `"` and `\` escaped, the
// short escapes \b \t \n \f \r, and \u00xx (lower-case hex) for the other control characters.
// Other bytes are copied as they are, so the caller passes valid UTF-8 (see to_valid_utf8).
void append_json_string(std::string& out, std::string_view valid_utf8);

// C0 control characters (U+0000 to U+001F) and DEL: bytes a terminal may act on.
inline bool is_control(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

// Appends a control character as an escape that a terminal shows as plain text: \n, \t and
// \r in their short forms, every other one as \u00xx (lower-case hex); any other byte as it is.
void append_escaped_control(std::string& out, char c);

// The text for a terminal line: valid UTF-8 (see to_valid_utf8) with every control character
// escaped as by append_escaped_control; everything else, backslashes too, unchanged.
std::string escape_controls(std::string_view bytes);

}  // namespace tarlumen::text
