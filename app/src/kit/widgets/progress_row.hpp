// The 28-px row under the game lyrics: elapsed time, a thin progress bar with a knob, total time.
#pragma once

#include <string>
#include <string_view>

#include "theme/palette.hpp"
#include "ui/painter.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::kit {

// Shown values: total clamped to >= 0 (0 when not finite), elapsed to 0..total (0 when not finite).
struct SongProgress {
  double elapsed = 0.0;
  double total = 0.0;
  float fraction = 0.0F;
  static SongProgress of(double elapsed, double total);
};

ui::Response song_progress_row(ui::Ui& ui, double elapsed, double total, std::string_view label);

}  // namespace tarlumen::app::kit
