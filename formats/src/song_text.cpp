// Decoding UltraStar text through iconv when it is UTF-16 or names its own encoding; the common
// UTF-8, windows-1251 and windows-1252 files take the table decoding of text.cpp.
#include "song_text.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "tarlumen/core/text.hpp"
#include "tarlumen/formats/text.hpp"

namespace tarlumen::formats {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::size_t kMaxNameLength = 40;

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One iconv converter to UTF-8, closed with its scope.
class Converter {
 public:
  explicit Converter(const std::string& from) : cd_(iconv_open("UTF-8", from.c_str())) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (cd_ != kNoConverter) iconv_close(cd_);
  }
  bool valid() const { return cd_ != kNoConverter; }

  // The whole text in UTF-8. A sequence iconv refuses becomes U+FFFD and decoding goes on `unit`
  // bytes later; a sequence cut off by the end of the text becomes one U+FFFD.
  std::string decode(std::string_view bytes, std::size_t unit) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    std::array<char, 4096> buffer;
    // iconv takes a non-const input pointer but only reads through it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    while (in_left > 0) {
      char* next = buffer.data();
      std::size_t room = buffer.size();
      const std::size_t result = iconv(cd_, &in, &in_left, &next, &room);
      const int error = errno;
      out.append(buffer.data(), static_cast<std::size_t>(next - buffer.data()));
      if (result != static_cast<std::size_t>(-1)) break;
      if (error == E2BIG) continue;
      out += kReplacement;
      if (error == EINVAL) break;
      const std::size_t skip = std::min(unit, in_left);
      in += skip;
      in_left -= skip;
    }
    // A converter's output is UTF-8 by contract; an odd one must not pass anything else on.
    if (!text::is_valid_utf8(out)) out = text::to_valid_utf8(out);
    return out;
  }

 private:
  iconv_t cd_;
};

// Whether the converter reads the ASCII of song syntax (tags, numbers, paths) as itself, so
// that a tag found in the raw bytes is still the file's text: not UTF-16, UTF-7 or EBCDIC.
bool keeps_ascii(Converter& converter) {
  std::string ascii = "\t\n\r";
  for (char c = 0x20; c < 0x7F; ++c) ascii += c;
  return converter.decode(ascii, 1) == ascii;
}

// Whether the converter is UTF-8 itself, under whatever alias.
bool is_utf8(Converter& converter) {
  constexpr std::string_view kSample = "\xC3\xA9\xE2\x82\xAC";  // "é€"
  return converter.decode(kSample, 1) == kSample;
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':' ||
         c == '+';
}

std::string decode_utf16(std::string_view bytes, const char* order) {
  Converter converter(order);
  if (!converter.valid()) return text::to_valid_utf8(bytes);  // iconv always has UTF-16
  return converter.decode(bytes, 2);
}

}  // namespace

std::optional<std::string> named_encoding(std::string_view value) {
  std::string name(value);
  std::transform(name.begin(), name.end(), name.begin(), ascii_upper);
  // Plain names only: iconv would read "//IGNORE" and similar suffixes as conversion options.
  if (name.empty() || name.size() > kMaxNameLength || !std::all_of(name.begin(), name.end(), is_name_char)) {
    return std::nullopt;
  }
  if (name == "AUTO" || name == "LOCALE") return std::nullopt;

  std::vector<std::string> candidates;
  const std::string_view digits = std::string_view(name).substr(std::min<std::size_t>(2, name.size()));
  const bool code_page = name.starts_with("CP") && !digits.empty() &&
                         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (code_page) {
    candidates = {"windows-" + std::string(digits), name};
  } else if (name.starts_with("WINDOWS-")) {
    candidates = {"windows-" + name.substr(8)};
  } else {
    candidates = {name};
  }
  for (const std::string& candidate : candidates) {
    Converter converter(candidate);
    if (!converter.valid()) continue;
    if (!keeps_ascii(converter) || is_utf8(converter)) return std::nullopt;
    return candidate;
  }
  return std::nullopt;
}

SongText decode_song_text(std::string_view bytes, std::optional<std::string_view> named) {
  if (bytes.starts_with("\xFF\xFE")) return {decode_utf16(bytes.substr(2), "UTF-16LE"), "UTF-16LE"};
  if (bytes.starts_with("\xFE\xFF")) return {decode_utf16(bytes.substr(2), "UTF-16BE"), "UTF-16BE"};
  if (named && !bytes.starts_with("\xEF\xBB\xBF") && !text::is_valid_utf8(bytes)) {
    if (const auto name = named_encoding(*named)) {
      Converter converter(*name);
      if (converter.valid()) return {converter.decode(bytes, 1), *name};
    }
  }
  const Encoding encoding = detect_song_text_encoding(bytes);
  return {decode_text(bytes, encoding), std::string(encoding_name(encoding))};
}

}  // namespace tarlumen::formats
