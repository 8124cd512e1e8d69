// The UI text table: 411 fixed texts by id, each in English and Russian. Values never sit
// inside a text; callers format them next to it.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings.hpp"

namespace tarlumen::app::theme {

inline constexpr std::uint16_t kTextIdCount = 411;

// The static text of an id: English when `english` is set, else Russian. No allocation, no
// lock; an id outside the table gives an empty text.
std::string_view tr(bool english, std::uint16_t id);

inline std::string_view tr(Language lang, std::uint16_t id) { return tr(english(lang), id); }

}  // namespace tarlumen::app::theme

namespace tarlumen::app {
using theme::tr;
}  // namespace tarlumen::app
