// Case mapping through ICU's UTF-8 case map with the root locale (no language-specific rules);
// ASCII-only text takes a short path. Each thread keeps one case map, so callers that fold
// thousands of texts per call (the song search) do not open one per text.
#include <unicode/ucasemap.h>

#include <memory>

#include "tarlumen/core/text.hpp"

namespace tarlumen::text {
namespace {

using MapFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

const UCaseMap* root_case_map() {
  struct Closer {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
  };
  thread_local const std::unique_ptr<UCaseMap, Closer> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, Closer> opened(ucasemap_open("", 0, &status));
    if (U_FAILURE(status)) opened.reset();
    return opened;
  }();
  return map.get();
}

std::string map_case(std::string_view utf8, MapFunction function) {
  const UCaseMap* map = root_case_map();
  if (map == nullptr) return std::string(utf8);
  std::string out(utf8.size() + 8, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = function(map, out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                               static_cast<int32_t>(utf8.size()), &status);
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
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

// ASCII text maps letter by letter without ICU: `from` to `from + 25` become `to` onwards.
static std::string map_ascii(std::string_view ascii, char from, char to) {
  std::string out(ascii);
  for (char& c : out) {
    if (c >= from && c <= from + 25) c = static_cast<char>(c - from + to);
  }
  return out;
}

std::string to_upper(std::string_view utf8) {
  return is_ascii(utf8) ? map_ascii(utf8, 'a', 'A') : map_case(utf8, &ucasemap_utf8ToUpper);
}

std::string to_lower(std::string_view utf8) {
  return is_ascii(utf8) ? map_ascii(utf8, 'A', 'a') : map_case(utf8, &ucasemap_utf8ToLower);
}

}  // namespace tarlumen::text
