// Modal dialogs.
#include "kit/widgets/modal_dialog.hpp"

#include <algorithm>

#include "ui/context.hpp"
#include "ui/modal.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::kit {
namespace {

// Set by close_dialog while a dialog's body runs; one flag serves nested dialogs because each
// dialog reads and clears it around its own body.
struct CloseRequest {
  bool asked = false;
};

}  // namespace

float dialog_content_width(float width, float window_width) {
  // The outer max keeps the result at zero or above when the window is narrower than 96 px: a 480
  // px dialog in a 400 px window gets 304, in an 80 px window 0.
  return std::max(0.0F, std::min(width, window_width - 96.0F));
}

ModalResponse modal_dialog(ui::Ui& ui, std::string_view id, float width, const std::function<void(ui::Ui&)>& body) {
  const theme::Visuals visuals = ui.context() != nullptr
                                     ? ui.context()->read([](const ui::ToolkitState& s) { return s.active_style().visuals; })
                                     : theme::Visuals{};
  // The window's size can only be asked for within a frame; without a context or a frame the area
  // given to `ui` stands in for it.
  const ui::Rect screen = ui.context() != nullptr && ui::within_frame()
                              ? ui::Rect::from_min_size({0.0F, 0.0F}, ui::screen_size(*ui.context()))
                              : ui.max_rect();
  const float content_width = dialog_content_width(width, screen.width());
  const float radius = visuals.menu_corner_radius;
  const auto frame_of = [&](float content_height) {
    const ui::Vec2 size{content_width + 2.0F * kDialogMargin, content_height + 2.0F * kDialogMargin};
    const ui::Vec2 c = screen.center();
    return ui::Rect::from_min_size({round_to_32nd(c.x - size.x / 2.0F), round_to_32nd(c.y - size.y / 2.0F)}, size);
  };
  const auto content_of = [&](ui::Rect frame) {
    // The bottom edge reaches at least to the screen's bottom, so the body has room to lay out
    // beyond the height the frame currently has.
    return ui::Rect{{frame.min.x + kDialogMargin, frame.min.y + kDialogMargin},
                    {frame.max.x - kDialogMargin, std::max(frame.max.y - kDialogMargin, screen.max.y)}};
  };
  const auto paint_backdrop = [&](ui::Painter& painter, ui::Rect whole, ui::Rect frame) {
    painter.rect_filled(whole, 0.0F, kDialogBackdrop);
    ui::paint_shadow(painter, frame, radius, visuals.popup_shadow);
    painter.rect_filled(frame, radius, visuals.window_fill);
    painter.rect_stroke(frame, radius, visuals.window_outline, ui::StrokeKind::Inside);
  };

  ModalResponse out;
  bool asked = false;
  const ui::ModalLayers layers = ui::modal_layers(ui, id, frame_of, content_of, paint_backdrop, [&](ui::Ui& inside) {
    CloseRequest* request = inside.context() != nullptr ? &inside.context()->widget_state<CloseRequest>() : nullptr;
    // A dialog opened inside another one's body may find the flag already set for the outer one.
    // It is put aside and cleared here, so that this dialog reports only what its own body asks.
    const bool outer = request != nullptr && std::exchange(request->asked, false);
    body(inside);
    // Restores the outer dialog's request after reading this one's. If the outer body calls
    // close_dialog and then draws a nested dialog, the nested one reports false and the outer one
    // still reports true.
    if (request != nullptr) asked = std::exchange(request->asked, outer);
  });
  out.content = layers.frame;
  out.backdrop = layers.backdrop;
  out.close_asked = asked;
  out.topmost = layers.topmost;
  out.popup_was_open = layers.popup_was_open || (ui::within_frame() && ui::any_popup_open());
  out.escape_pressed = key_presses(ui, ui::Key::Escape) > 0;
  return out;
}

void close_dialog(ui::Ui& inside) {
  // Works only while a dialog's body runs: a flag set elsewhere is put aside and restored by the
  // next dialog, not reported.
  if (inside.context() != nullptr) inside.context()->widget_state<CloseRequest>().asked = true;
}

bool clicked_or_escape(const ModalResponse& r) {
  // Backdrop clicks and explicit requests count even under an open popup or another modal; only
  // Escape depends on those.
  if (r.backdrop.clicked || r.close_asked) return true;
  return r.escape_pressed && r.topmost && !r.popup_was_open;
}

}  // namespace tarlumen::app::kit
