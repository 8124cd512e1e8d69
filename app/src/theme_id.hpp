// The colour themes by number and by the codes that settings and --theme use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarlumen::app {

enum class Theme : std::uint8_t { Dark = 0, Light = 1, HighContrast = 2 };

// "dark", "light", "high_contrast".
std::string_view theme_code(Theme theme);
std::optional<Theme> theme_from_code(std::string_view code);

}  // namespace tarlumen::app
