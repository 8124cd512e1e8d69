// Text handling shared by the song-file readers: choosing the encoding of a file's text,
// decoding it to UTF-8, and reading decimal numbers that may use a decimal comma.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarlumen::formats {

enum class Encoding : std::uint8_t { Utf8, Windows1251, Windows1252, Windows1250 };

// "UTF-8", "windows-1251", "windows-1252" or "windows-1250", for logs.
std::string_view encoding_name(Encoding encoding);

// A UTF-8 byte-order mark or bytes that are valid UTF-8 as a whole give UTF-8; otherwise the
// detector's guess decides: windows-1251 when it says so, windows-1252 for any other guess.
Encoding detect_encoding(std::span<const std::uint8_t> bytes);
Encoding detect_encoding(std::string_view bytes);

// detect_encoding for UltraStar text, where a Central European guess (windows-1250 or
// ISO-8859-2) gives windows-1250: the song files of those languages are written on Windows, and
// the detector calls some short windows-1250 texts ISO-8859-2.
Encoding detect_song_text_encoding(std::string_view bytes);

// Decodes to UTF-8. For UTF-8 a leading byte-order mark is removed first. Malformed or
// unmappable bytes become U+FFFD; decoding never fails.
std::string decode_text(std::span<const std::uint8_t> bytes, Encoding encoding);
std::string decode_text(std::string_view bytes, Encoding encoding);

// A finite decimal number: white space around it is ignored and "," counts as ".", so
// " 120,5 " is 120.5. Optional sign, digits with an optional fraction (".5" and "5." too) and an
// optional exponent. Empty text, other syntax and non-finite values give none.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace tarlumen::formats
