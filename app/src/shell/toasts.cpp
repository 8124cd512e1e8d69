// Notification queue rules and drawing.
#include "shell/toasts.hpp"

#include <algorithm>
#include <cmath>

#include "ui/context.hpp"
#include "ui/painter.hpp"
#include "ui/theme.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::shell {

namespace {

// Keeps a short queue of notices and draws it as a stack of cards anchored to the bottom-right
// corner, first queued on top. push() adds or refreshes an entry in queue_; show() runs expire()
// first, stops if nothing is left, then schedules the next repaint and paints what remains.
// paint() measures every row before drawing, because the top of the stack depends on the total
// height.
constexpr float kCornerGap = 24.0F;  // from the window's bottom-right corner
constexpr float kStackGap = 8.0F;
constexpr float kMarginX = 12.0F;
constexpr float kMarginY = 8.0F;
constexpr float kIconSize = 18.0F;
constexpr float kIconGap = 8.0F;
constexpr float kTextSize = 16.0F;
constexpr char kErrorGlyph[] = "\xee\x86\x93";  // U+E193 alert-triangle
constexpr char kInfoGlyph[] = "\xee\x83\xb9";   // U+E0F9 info

}  // namespace

void Toasts::push(ToastKind kind, std::string_view text, Clock::time_point time) {
  for (Toast& t : queue_) {
    if (t.kind == kind && t.text == text) {
      // A refreshed toast keeps its place, so the queue is not sorted by time; expire() therefore
      // checks every entry, not just the front.
      t.time = time;
      return;
    }
  }
  if (queue_.size() >= kMaxToasts) queue_.pop_front();
  queue_.push_back(Toast{std::string(text), time, kind});
}

std::optional<Toasts::Clock::duration> Toasts::expire(Clock::time_point now) {
  std::erase_if(queue_, [now](const Toast& t) { return now - t.time >= kLife; });
  std::optional<Clock::duration> next;
  for (const Toast& t : queue_) {
    const Clock::duration left = kLife - (now - t.time);
    // Toasts posted at 0 s and 2 s have 1 s and 3 s left at 4 s, so the result is 1 s.
    if (!next || left < *next) next = left;
  }
  return next;
}

float toast_text_width(float left, float right) {
  const auto to_32nd = [](float v) { return std::round(v * 32.0F) / 32.0F; };
  // Below the upper limit this leaves 24 free on the left of the frame, as on the right: 0 to 400
  // gives a column of 328 and a frame of 352.
  const float w = to_32nd(right) - to_32nd(left) - 72.0F;
  return std::clamp(w, 0.0F, 360.0F);
}

void Toasts::paint(ui::Painter& painter, ui::Rect screen, const theme::Palette& palette) const {
  if (queue_.empty()) return;
  const float w = toast_text_width(screen.min.x, screen.max.x);
  const float icon_w = painter.text_size(ui::Family::Icons, kIconSize, kInfoGlyph).x;
  const float text_w = std::max(0.0F, w - icon_w - kIconGap);

  struct Row {
    const Toast* toast;
    float height;
  };
  std::vector<Row> rows;
  float total = 0.0F;
  for (const Toast& t : queue_) {
    const float text_h = painter.text_size(ui::Family::Regular, kTextSize, t.text, text_w).y;
    const float icon_h = painter.text_size(ui::Family::Icons, kIconSize, kInfoGlyph).y;
    const float h = std::max(text_h, icon_h) + 2.0F * kMarginY;
    rows.push_back({&t, h});
    total += h;
  }
  // The early return for an empty queue keeps this unsigned subtraction from wrapping.
  total += kStackGap * static_cast<float>(rows.size() - 1);

  const float right = screen.max.x - kCornerGap;
  const float left = right - (w + 2.0F * kMarginX);
  // Rows 40 and 60 high total 108 with the gap, so drawing starts 132 above the bottom edge and
  // ends 24 above it.
  float y = screen.max.y - kCornerGap - total;
  for (const Row& row : rows) {
    const ui::Rect frame{{left, y}, {right, y + row.height}};
    const bool error = row.toast->kind == ToastKind::Error;
    painter.rect_filled(frame, 12.0F, palette.raised);
    painter.rect_stroke(frame, 12.0F, {1.0F, error ? palette.error : palette.border_strong}, ui::StrokeKind::Inside);
    const ui::Vec2 content{left + kMarginX, y + kMarginY};
    painter.text(content, ui::Family::Icons, kIconSize, error ? palette.error : palette.text_muted,
                 error ? kErrorGlyph : kInfoGlyph);
    painter.text({content.x + icon_w + kIconGap, content.y}, ui::Family::Regular, kTextSize, palette.text,
                 row.toast->text, text_w);
    y += row.height + kStackGap;
  }
}

void Toasts::show(ui::Context& context, const Repaint& repaint) {
  const auto next = expire(Clock::now());
  if (!next) return;
  // Rounding up keeps the wake-up from coming before the toast has expired: 0.4 ms left asks for 1
  // ms, not 0.
  repaint.after(std::chrono::ceil<std::chrono::milliseconds>(*next));
  const theme::Palette palette = theme::Palette::for_theme(ui::current_theme(context));
  ui::foreground(context, [&](ui::Ui& ui) { paint(ui.painter(), ui.max_rect(), palette); });
}

}  // namespace tarlumen::app::shell
