// The text of an UltraStar file: which encoding its bytes are in and their UTF-8 form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarlumen::formats {

struct SongText {
  std::string text;      // UTF-8
  std::string encoding;  // for logs: "UTF-8", "UTF-16LE", "windows-1251", "CP865", ...
};

// In this order: a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian) decodes as
// UTF-16 without the mark; a UTF-8 mark or valid UTF-8 is UTF-8; `named`, the value of the
// file's last #ENCODING header, decides when iconv knows it as an ASCII-based encoding other
// than UTF-8 (AUTO and LOCALE mean "detect"); otherwise detect_song_text_encoding decides.
// Malformed or unmappable input becomes U+FFFD; decoding never fails.
SongText decode_song_text(std::string_view bytes, std::optional<std::string_view> named);

// The iconv name for an #ENCODING value, or none when it means "detect" or names nothing
// usable: CPnnnn is windows-nnnn when iconv has it, else iconv's code page CPnnnn.
std::optional<std::string> named_encoding(std::string_view value);

}  // namespace tarlumen::formats
