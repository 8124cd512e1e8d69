// Encoding detection (uchardet), single-byte decoding (iconv) and decimal-comma numbers.
#include "tarlumen/formats/text.hpp"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <array>
#include <cstring>

#include "tarlumen/core/decimal.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::formats {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// UTF-8 form of each byte of a single-byte code page. The table is filled once through iconv,
// byte by byte, so decoding a file is a table lookup; a byte iconv cannot map is U+FFFD.
struct ByteTable {
  std::array<std::array<char, 4>, 256> utf8{};
  std::array<std::uint8_t, 256> length{};

  explicit ByteTable(const char* code_page) {
    for (int b = 0; b < 256; ++b) set(b, b < 0x80 ? std::string(1, static_cast<char>(b)) : std::string(kReplacement));
    iconv_t cd = iconv_open("UTF-8", code_page);
    if (cd == reinterpret_cast<iconv_t>(-1)) return;  // no converter: high bytes stay U+FFFD
    for (int b = 0x80; b < 256; ++b) {
      char in = static_cast<char>(b);
      char out[8];
      char* in_ptr = &in;
      char* out_ptr = out;
      std::size_t in_left = 1;
      std::size_t out_left = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1) && in_left == 0) {
        set(b, std::string(out, static_cast<std::size_t>(out_ptr - out)));
      }
    }
    iconv_close(cd);
  }

  void set(int b, const std::string& text) {
    const auto i = static_cast<std::size_t>(b);
    length[i] = static_cast<std::uint8_t>(text.size());
    std::memcpy(utf8[i].data(), text.data(), text.size());
  }
};

const ByteTable& table_for(Encoding encoding) {
  static const ByteTable cp1250("WINDOWS-1250");
  static const ByteTable cp1251("WINDOWS-1251");
  static const ByteTable cp1252("WINDOWS-1252");
  if (encoding == Encoding::Windows1250) return cp1250;
  return encoding == Encoding::Windows1251 ? cp1251 : cp1252;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The detector's choice for text that is not UTF-8. The whole text is its only chunk. It gets
// no language hint; the text is not valid UTF-8, so a UTF-8 guess cannot be right and falls
// under "any other guess".
Encoding from_detector(std::string_view bytes, bool central_european) {
  uchardet_t detector = uchardet_new();
  if (detector == nullptr) return Encoding::Windows1252;
  uchardet_handle_data(detector, bytes.data(), bytes.size());
  uchardet_data_end(detector);
  const char* charset = uchardet_get_charset(detector);
  const std::string_view guess = charset != nullptr ? charset : "";
  Encoding encoding = Encoding::Windows1252;
  if (ascii_iequals(guess, "windows-1251")) {
    encoding = Encoding::Windows1251;
  } else if (central_european && (ascii_iequals(guess, "windows-1250") || ascii_iequals(guess, "iso-8859-2"))) {
    encoding = Encoding::Windows1250;
  }
  uchardet_delete(detector);
  return encoding;
}

}  // namespace

std::string_view encoding_name(Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Windows1251: return "windows-1251";
    case Encoding::Windows1252: return "windows-1252";
    case Encoding::Windows1250: return "windows-1250";
  }
  return "UTF-8";
}

Encoding detect_encoding(std::string_view bytes) {
  if (bytes.starts_with(kBom)) return Encoding::Utf8;
  if (text::is_valid_utf8(bytes)) return Encoding::Utf8;
  return from_detector(bytes, false);
}

Encoding detect_encoding(std::span<const std::uint8_t> bytes) { return detect_encoding(as_chars(bytes)); }

Encoding detect_song_text_encoding(std::string_view bytes) {
  if (bytes.starts_with(kBom) || text::is_valid_utf8(bytes)) return Encoding::Utf8;
  return from_detector(bytes, true);
}

std::string decode_text(std::string_view bytes, Encoding encoding) {
  if (encoding == Encoding::Utf8) {
    if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
    if (text::is_valid_utf8(bytes)) return std::string(bytes);
    return text::to_valid_utf8(bytes);
  }
  const ByteTable& table = table_for(encoding);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      out.append(table.utf8[b].data(), table.length[b]);
    }
  }
  return out;
}

std::string decode_text(std::span<const std::uint8_t> bytes, Encoding encoding) {
  return decode_text(as_chars(bytes), encoding);
}

std::optional<double> parse_decimal(std::string_view input) {
  std::string s(text::trim(input));
  for (char& c : s) {
    if (c == ',') c = '.';
  }
  const auto value = text::parse_plain_decimal<double>(s);
  if (value) return *value;
  // Too large is refused; too small to represent rounds to zero like any decimal reading.
  if (value.error() == text::DecimalError::too_small) return s.starts_with('-') ? -0.0 : 0.0;
  return std::nullopt;
}

}  // namespace tarlumen::formats
