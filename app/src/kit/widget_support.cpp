// Shared helpers of the kit's widgets.
#include "kit/widget_support.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tarlumen/core/text.hpp"
#include "ui/context.hpp"
#include "ui/imgui_painter.hpp"
#include "ui/theme.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::kit {

// Gives widgets their theme look, delayed tooltips, key and pointer queries and text fitting. What
// must outlast a call lives in the context's widget state: the tooltip delay, the one running
// hover wait and the last published frame input. set_frame_keys has to run before widgets ask for
// presses, because its events count only while their frame stamp equals the current frame. Without
// a context, the key and pointer queries report nothing and the window counts as focused.
std::string widget_id(std::string_view id, std::string_view label, std::string_view kind) {
  if (!id.empty()) return std::string(id);
  return std::string(label) + std::string(kind);
}

namespace {

// What the kit keeps in the context for all its widgets.
struct TooltipDelay {
  double seconds = 0.5;
};

using ui::FrameKeys;

int imgui_key(ui::Key key) {
  switch (key) {
    case ui::Key::Left: return ImGui::GetKeyIndex(ImGuiKey_LeftArrow);
    case ui::Key::Right: return ImGui::GetKeyIndex(ImGuiKey_RightArrow);
    case ui::Key::Up: return ImGui::GetKeyIndex(ImGuiKey_UpArrow);
    case ui::Key::Down: return ImGui::GetKeyIndex(ImGuiKey_DownArrow);
    case ui::Key::Space: return ImGui::GetKeyIndex(ImGuiKey_Space);
    case ui::Key::Enter: return ImGui::GetKeyIndex(ImGuiKey_Enter);
    case ui::Key::Escape: return ImGui::GetKeyIndex(ImGuiKey_Escape);
    case ui::Key::Tab: return ImGui::GetKeyIndex(ImGuiKey_Tab);
    case ui::Key::Backspace: return ImGui::GetKeyIndex(ImGuiKey_Backspace);
    // A key without a mapping gives -1, which key_presses checks before it asks the toolkit.
    default: return -1;
  }
}

// The item whose tooltip is waiting for its delay, since when, and the last frame it was hovered.
struct HoverStart {
  ui::Id key = 0;
  double since = 0.0;
  int frame = -1;
};

bool in_frame() { return ui::within_frame(); }

}  // namespace

Look look_of(Theme theme) {
  const theme::Visuals v = theme::visuals(theme);
  return {theme, Palette::for_theme(theme), v.widgets.inactive.outline, v.selection_outline};
}

ui::ListLook list_look(ui::Ui& ui) {
  const Palette p = look(ui).palette;
  float margin = 8.0F;
  if (ui.context() != nullptr) {
    margin = ui.context()->read([](const ui::ToolkitState& s) { return s.active_style().spacing.menu_margin; });
  }
  return {p.card, p.text, p.raised, p.accent_fill, p.on_accent, margin};
}

Look look(ui::Ui& ui) { return look_of(ui.context() != nullptr ? ui::current_theme(*ui.context()) : Theme::Dark); }

void set_tooltip_delay(ui::Context& context, double seconds) {
  context.widget_state<TooltipDelay>().seconds = seconds;
}

void hover_tooltip(ui::Ui& ui, const ui::Response& response, std::string_view text) {
  ui::Context* ctx = ui.context();
  if (ctx == nullptr || text.empty() || !in_frame()) return;
  // Items without an id are told apart by their text, so two of them with the same text share one
  // wait.
  const ui::Id key = response.id != 0 ? response.id : ui::hash_text(text);
  const double now = ImGui::GetTime();
  const int frame = ImGui::GetFrameCount();
  const double delay = ctx->widget_state<TooltipDelay>().seconds;
  HoverStart& h = ctx->widget_state<HoverStart>();
  if (!response.hovered) {
    // Only the item that owns the wait may clear it. Unhovered items pass here too, and without
    // the key check one drawn later would reset the hovered item's wait.
    if (h.key == key) h = HoverStart{};
    return;
  }
  // A different item, or the same one after a frame without hovering, starts the wait anew.
  if (h.key != key || h.frame < frame - 1) h = {key, now, frame};
  // Marks this frame as hovered even while the delay still runs; otherwise the wait would start
  // over two frames later and the tooltip would not appear.
  h.frame = frame;
  if (now - h.since < delay) return;
  const Look lk = look(ui);
  const float z = ctx->zoom();
  // Pushed before the tooltip window begins, since a window takes its padding at that point, and
  // popped after it ends.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {10.0F * z, 6.0F * z});
  ImGui::BeginTooltip();
  ui::ImGuiPainter painter(*ctx, ImGui::GetWindowDrawList());
  const ui::Vec2 size = painter.text_size(theme::TextRole::Body, text, 360.0F);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The cursor is in physical px while the painter takes logical px, hence the division by the
  // zoom.
  painter.text({at.x / z, at.y / z}, theme::TextRole::Body, lk.palette.text, text, 360.0F);
  // The painter draws straight into the draw list, which does not move the layout cursor. This
  // item reserves the text's area so that the tooltip window grows to fit it.
  ImGui::Dummy({size.x * z, size.y * z});
  ImGui::EndTooltip();
  ImGui::PopStyleVar();
}

void set_frame_keys(ui::Context& context, const ui::FrameInput& input) {
  // Outside a frame the stamp is -1, which matches no frame count: the keys are then ignored, but
  // window_focused still uses the focus flag.
  const int frame = in_frame() ? ImGui::GetFrameCount() : -1;
  context.widget_state<FrameKeys>() = FrameKeys{frame, input.keys, input.focused};
}

int key_presses(ui::Ui& ui, ui::Key key) {
  if (ui.context() == nullptr || !in_frame()) return 0;
  const int frame = ImGui::GetFrameCount();
  const FrameKeys* keys = ui.context()->find_widget_state<FrameKeys>();
  if (keys != nullptr && keys->frame == frame) {
    return static_cast<int>(std::count_if(keys->keys.begin(), keys->keys.end(),
                                          [key](const ui::KeyEvent& e) { return e.pressed && e.key == key; }));
  }
  // No events published for this frame: the toolkit's key state sees at most one press.
  const int index = imgui_key(key);
  return index >= 0 && ImGui::IsKeyPressed(index, true) ? 1 : 0;
}

bool window_focused(ui::Ui& ui) {
  if (ui.context() == nullptr) return true;
  const FrameKeys* keys = ui.context()->find_widget_state<FrameKeys>();
  // The stamp is not compared here, so the last published focus holds until the next publication.
  return keys == nullptr || keys->window_focused;
}

bool shows_focus(ui::Ui& ui, const ui::Response& response) { return response.focused && window_focused(ui); }

// Counts presses through key_presses, repeats included, and does not look at focus: the caller
// must check that its widget has it.
bool keyboard_activation(ui::Ui& ui) {
  return key_presses(ui, ui::Key::Space) > 0 || key_presses(ui, ui::Key::Enter) > 0;
}

void lock_horizontal_arrows(ui::Ui& ui) {
  if (ui.context() == nullptr) return;
  ui::cancel_horizontal_focus_move();
}

void lock_vertical_arrows(ui::Ui& ui) {
  if (ui.context() == nullptr) return;
  ui::cancel_vertical_focus_move();
}

int ctrl_key_presses(ui::Ui& ui, ui::Key key) {
  if (ui.context() == nullptr || !in_frame()) return 0;
  const FrameKeys* keys = ui.context()->find_widget_state<FrameKeys>();
  // Unlike key_presses, this has no fallback to the toolkit's key state: without events stamped
  // for this frame the answer is 0.
  if (keys == nullptr || keys->frame != ImGui::GetFrameCount()) return 0;
  return static_cast<int>(std::count_if(keys->keys.begin(), keys->keys.end(),
                                        [key](const ui::KeyEvent& e) { return e.pressed && e.ctrl && e.key == key; }));
}

std::optional<ui::Vec2> pointer_pos(ui::Ui& ui) {
  if (ui.context() == nullptr || !in_frame()) return std::nullopt;
  const ImVec2 m = ImGui::GetIO().MousePos;
  // The toolkit marks a missing mouse with an invalid position, which must not reach the division
  // below as a coordinate.
  if (!ImGui::IsMousePosValid(&m)) return std::nullopt;
  const float z = ui.context()->zoom();
  return ui::Vec2{m.x / z, m.y / z};
}

bool pointer_over(ui::Ui& ui, ui::Rect rect) {
  const auto p = pointer_pos(ui);
  if (!p) return false;
  // Edges included, as the segment hit test wants.
  if (p->x < rect.min.x || p->x > rect.max.x || p->y < rect.min.y || p->y > rect.max.y) return false;
  return ui::current_window_hovered();
}

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The CR is dropped and the LF that follows becomes the space, so "a\r\nb" gives "a b", while
    // a lone CR becomes a space itself.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF is one break
    out += c == '\r' || c == '\n' ? ' ' : c;
  }
  return out;
}

std::string truncate_to_width(ui::Painter& painter, theme::Font font, std::string_view original, float width) {
  const std::string line = one_line(original);
  const std::string_view text = line;
  if (painter.text_size(font, text).x <= width) return line;
  const std::string ellipsis = "\xe2\x80\xa6";
  const std::size_t n = text::code_point_count(text);
  // The longest prefix that still fits together with the ellipsis.
  std::size_t lo = 0;
  std::size_t hi = n;
  while (lo < hi) {
    // Rounds up so that the range shrinks each time: with lo = 2 and hi = 3 a mid of 2 that fits
    // would loop forever. If 3 of 5 code points fit, mid is 3, then 4, and lo ends at 3.
    const std::size_t mid = (lo + hi + 1) / 2;
    const std::string candidate = std::string(text::take_code_points(text, mid)) + ellipsis;
    if (painter.text_size(font, candidate).x <= width) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  // When not even one code point fits, lo stays 0 and the ellipsis is returned alone, even if it
  // is wider than the width.
  return std::string(text::take_code_points(text, lo)) + ellipsis;
}

// For example 10.3 * 32 = 329.6 rounds to 330, which gives 10.3125.
float round_to_32nd(float v) { return std::round(v * 32.0F) / 32.0F; }

}  // namespace tarlumen::app::kit
