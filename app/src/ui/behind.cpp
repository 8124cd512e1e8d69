/*
 * Lets shapes painted late end up beneath content painted earlier. With an ImGui draw list, the
 * constructor splits the list in two and sends the content to the upper channel, and paint fills
 * the lower one before merging. With a recording painter, the constructor notes an index and paint
 * moves the new shapes back to it. For other painters the body simply runs in place. A slot can be
 * filled once; later calls do nothing.
 */
#include "ui/behind.hpp"

#include <imgui.h>

#include <algorithm>

#include "ui/imgui_painter.hpp"
#include "ui/recording_painter.hpp"

namespace tarlumen::app::ui {

BehindSlot::BehindSlot(Painter& painter) : painter_(painter) {
  if (auto* toolkit = dynamic_cast<ImGuiPainter*>(&painter); toolkit != nullptr && toolkit->draw_list() != nullptr) {
    list_ = toolkit->draw_list();
    splitter_ = std::make_unique<ImDrawListSplitter>();
    splitter_->Split(list_, 2);
    splitter_->SetCurrentChannel(list_, 1);
  } else if (auto* recording = dynamic_cast<RecordingPainter*>(&painter); recording != nullptr) {
    mark_ = recording->shapes.size();
  }
}

BehindSlot::~BehindSlot() {
  // A slot that was never filled must still merge, or the draw list would stay split with its
  // content left in a separate channel.
  if (!done_ && splitter_) splitter_->Merge(list_);
}

void BehindSlot::paint(const std::function<void()>& body) {
  if (done_) return;
  // Set before the body runs, so a nested call to paint returns at once.
  done_ = true;
  if (splitter_) {
    splitter_->SetCurrentChannel(list_, 0);
    body();
    splitter_->Merge(list_);
    return;
  }
  auto* recording = dynamic_cast<RecordingPainter*>(&painter_);
  const std::size_t before = recording != nullptr ? recording->shapes.size() : 0;
  body();
  if (recording == nullptr) return;
  auto& shapes = recording->shapes;
  // Moves the body's shapes to the mark and keeps the order within both groups. With mark 2, five
  // shapes before the body and one after, a b c d e f becomes a b f c d e. The min keeps the range
  // valid if the list has shrunk below the mark.
  std::rotate(shapes.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, before)),
              shapes.begin() + static_cast<std::ptrdiff_t>(before), shapes.end());
}

}  // namespace tarlumen::app::ui
