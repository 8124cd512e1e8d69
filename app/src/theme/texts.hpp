// The UI text table: 411 fixed texts, each in English and Russian, named by `Text` (generated
// from texts.tsv, where each row keeps its number). Values never sit inside a text; callers
// format them next to it.
#pragma once

#include <cassert>
#include <cstdint>
#include <string_view>

#include "tarlumen/app/text_ids.hpp"
#include "theme/choices.hpp"

namespace tarlumen::app::theme {

// The static text of an id: English when `english` is set, else Russian. No allocation, no
// lock; an id outside the table gives an empty text.
std::string_view tr(bool english, Text id);

inline std::string_view tr(Language lang, Text id) { return tr(english(lang), id); }

// The text `offset` places after `first`: the forms of a plural run (one, few, many) and other
// runs of texts that stand in table order. The text reached must be in the table.
constexpr Text text_after(Text first, unsigned offset) {
  assert(offset < kTextIdCount && static_cast<std::uint16_t>(first) + offset < kTextIdCount);
  return static_cast<Text>(static_cast<std::uint16_t>(first) + offset);
}

}  // namespace tarlumen::app::theme

namespace tarlumen::app {
using theme::Text;
using theme::tr;
}  // namespace tarlumen::app
