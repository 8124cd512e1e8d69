// Theme codes.
#include "theme_id.hpp"

namespace tarlumen::app {

std::string_view theme_code(Theme theme) {
  switch (theme) {
    case Theme::Dark: return "dark";
    case Theme::Light: return "light";
    case Theme::HighContrast: return "high_contrast";
  }
  // Reached only by a value outside the enum.
  return "dark";
}

// Compares against theme_code, so each code is spelled once; the match is exact, and "Dark" gives
// nullopt.
std::optional<Theme> theme_from_code(std::string_view code) {
  for (Theme t : {Theme::Dark, Theme::Light, Theme::HighContrast}) {
    if (theme_code(t) == code) return t;
  }
  return std::nullopt;
}

}  // namespace tarlumen::app
