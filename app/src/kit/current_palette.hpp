// The palette of the theme a region's toolkit context shows (Dark without a context).
#pragma once

#include "theme/palette.hpp"
#include "ui/theme.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::kit {

inline theme::Palette current_palette(ui::Ui& ui) {
  return theme::Palette::for_theme(ui.context() != nullptr ? ui::current_theme(*ui.context()) : Theme::Dark);
}

}  // namespace tarlumen::app::kit
