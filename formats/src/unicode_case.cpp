// Case mapping through ICU's UTF-8 case map; ASCII-only text takes a short path.
#include "unicode_case.hpp"

#include <unicode/ucasemap.h>

#include <memory>

namespace tarlumen::formats {
namespace {

using MapFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// When ICU fails, even in opening the map, the input comes back unchanged, so callers get no sign
// of the failure.
std::string map_case(std::string_view utf8, MapFunction function) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
  if (U_FAILURE(status)) return std::string(utf8);
  std::string out(utf8.size() + 8, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // ICU calls return at once when status already holds a failure, so the overflow left by the
    // first attempt must be cleared.
    status = U_ZERO_ERROR;
    const int32_t n = function(map.get(), out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                               static_cast<int32_t>(utf8.size()), &status);
    // On overflow n is the full length needed, so the second attempt fits. Ten U+0390 letters take
    // 20 bytes, get a 28-byte buffer and need 60, as each uppercases to three 2-byte characters.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(n));
      continue;
    }
    if (U_FAILURE(status)) break;
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  return std::string(utf8);
}

bool is_ascii(std::string_view s) {
  for (const char c : s) {
    // The cast matters where char is signed: byte 0xD0 would be negative there and pass as ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string to_upper(std::string_view utf8) {
  if (is_ascii(utf8)) {
    std::string out(utf8);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  return map_case(utf8, &ucasemap_utf8ToUpper);
}

std::string to_lower(std::string_view utf8) {
  if (is_ascii(utf8)) {
    std::string out(utf8);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  return map_case(utf8, &ucasemap_utf8ToLower);
}

}  // namespace tarlumen::formats
