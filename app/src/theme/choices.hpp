// The user's choices that the look and the texts follow: the interface language, the colour
// theme and the note labels. The profile settings hold them; the kit, the theme and the text
// table take them as plain values.
#pragma once

#include <cstdint>

namespace tarlumen::app::theme {

// Interface language; Ru is the default.
enum class Language : std::uint8_t { Ru = 0, En = 1 };

// Colour theme; the number is the palette column.
enum class Theme : std::uint8_t { Dark = 0, Light = 1, HighContrast = 2 };

// How notes are labelled: letters, solfege, or bars without names.
enum class NoteNames : std::uint8_t { Letters = 0, Solfege = 1, BarsOnly = 2 };

// The flag the text table takes.
constexpr bool english(Language lang) { return lang == Language::En; }

}  // namespace tarlumen::app::theme

// The whole interface speaks of these choices: named in app/ as its own.
namespace tarlumen::app {
using theme::english;
using theme::Language;
using theme::NoteNames;
using theme::Theme;
}  // namespace tarlumen::app
