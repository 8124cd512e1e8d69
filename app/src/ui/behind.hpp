// Painting under content that is drawn first: a slot reserved before the content, filled once
// the content's extent is known (a card whose height follows its content, a decoration behind
// its text). Slots nest; each must be filled (or dropped) before the painter's frame ends.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "ui/painter.hpp"

struct ImDrawListSplitter;
struct ImDrawList;

namespace tarlumen::app::ui {

class BehindSlot {
 public:
  // Reserves the slot at this point of `painter`'s drawing order.
  explicit BehindSlot(Painter& painter);
  ~BehindSlot();
  BehindSlot(const BehindSlot&) = delete;
  BehindSlot& operator=(const BehindSlot&) = delete;

  // Runs `body`, whose shapes land in the slot: under everything drawn since the reservation.
  void paint(const std::function<void()>& body);

 private:
  Painter& painter_;
  std::unique_ptr<ImDrawListSplitter> splitter_;  // toolkit painters
  ImDrawList* list_ = nullptr;
  std::size_t mark_ = 0;  // recording painters: the slot's index among the shapes
  bool done_ = false;
};

}  // namespace tarlumen::app::ui
