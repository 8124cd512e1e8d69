/*
 * Picks the overlay's three colours from the theme's palette and its font from the shared text
 * styles.
 */
#include "app/perf_look.hpp"

#include <algorithm>

#include "theme/palette.hpp"
#include "theme/style.hpp"

namespace tarlumen::app {

perf::PerfLook perf_look(Theme theme) {
  const theme::Palette palette = theme::Palette::for_theme(theme);
  const auto& styles = theme::text_styles();
  // The first monospace style wins; the list must contain one, because the result is dereferenced
  // directly.
  const theme::TextStyle& monospace = *std::find_if(
      styles.begin(), styles.end(), [](const theme::TextStyle& s) { return s.family == theme::Family::Monospace; });
  return perf::PerfLook{palette.text, palette.raised, palette.border_strong, monospace};
}

}  // namespace tarlumen::app
