#include "screenshot/picture_slot.hpp"

#include <utility>

namespace tarlumen::app::screenshot {

void PictureSlot::put(ui::RgbaImage picture) {
  const std::lock_guard lock(mutex_);
  picture_ = std::move(picture);
}

std::optional<ui::RgbaImage> PictureSlot::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(picture_, std::nullopt);
}

void picture_callback(const std::shared_ptr<PictureSlot>& slot, const Repaint& repaint, ui::RgbaImage picture) {
  // A std::mutex cannot be left poisoned by a panicking holder, so the picture always lands.
  slot->put(std::move(picture));
  repaint.now();
}

}  // namespace tarlumen::app::screenshot
