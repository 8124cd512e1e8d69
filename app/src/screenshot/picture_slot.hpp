// The picture on its way from the window to the screenshot driver: one mutex-guarded slot
// that the window's one-shot callback fills and the driver empties.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "ui/rgba_image.hpp"
#include "tarlumen/core/repaint.hpp"

namespace tarlumen::app::screenshot {

class PictureSlot {
 public:
  // Replaces any picture already there.
  void put(ui::RgbaImage picture);
  std::optional<ui::RgbaImage> take();

 private:
  std::mutex mutex_;
  std::optional<ui::RgbaImage> picture_;
};

// The callback handed to the window with the picture request: stores the picture and asks for
// a repaint so the driver sees it on the next frame. Nothing else runs here.
void picture_callback(const std::shared_ptr<PictureSlot>& slot, const Repaint& repaint, ui::RgbaImage picture);

}  // namespace tarlumen::app::screenshot
