// The text table's lookup over the arrays generated from texts.tsv.
#include "theme/texts.hpp"

#include <cstddef>

namespace tarlumen::app::theme {

namespace {

// English texts fit an 8-bit length, Russian ones (longer in UTF-8) need 16 bits.
struct EnglishSpan {
  std::uint32_t offset;
  std::uint8_t size;
};
struct RussianSpan {
  std::uint32_t offset;
  std::uint16_t size;
};

#include "tarlumen/app/texts_table.inc"

static_assert(kTextCount == kTextIdCount);

}  // namespace

std::string_view tr(bool english, Text text) {
  const auto id = static_cast<std::uint16_t>(text);
  if (id >= kTextCount) return {};
  if (english) return {kEnglishBytes + kEnglish[id].offset, kEnglish[id].size};
  return {kRussianBytes + kRussian[id].offset, kRussian[id].size};
}

}  // namespace tarlumen::app::theme
