// Shared helpers of the kit's widgets.
#include "kit/widget_support.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tarlumen/core/text.hpp"
#include "ui/theme.hpp"
#include "ui/context.hpp"
#include "ui/imgui_painter.hpp"

namespace tarlumen::app::kit {

namespace {

constexpr std::uint64_t kTooltipDelayKey = 0x6b69742d74697064ULL;  // "kit-tipd"
constexpr std::uint64_t kHoverKey = 0x6b69742d686f7672ULL;         // "kit-hovr"
constexpr std::uint64_t kKeysKey = 0x6b69742d6b657973ULL;          // "kit-keys"

// The key events of one frame, with the frame they belong to.
struct FrameKeys {
  int frame = -1;
  std::vector<ui::KeyEvent> keys;
  bool window_focused = true;
};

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
    default: return -1;
  }
}

struct HoverStart {
  std::uint64_t key = 0;
  double since = 0.0;
  int frame = -1;
};

bool in_frame() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  return g != nullptr && g->WithinFrameScope;
}

}  // namespace

Look look_of(Theme theme) {
  const theme::Visuals v = theme::visuals(theme);
  return {theme, Palette::for_theme(theme), v.widgets.inactive.outline, v.selection_outline};
}

Look look(ui::Ui& ui) { return look_of(ui.context() != nullptr ? ui::current_theme(*ui.context()) : Theme::Dark); }

void set_tooltip_delay(ui::Context& context, double seconds) {
  context.write([seconds](ui::ToolkitState& s) { s.data.insert_or_assign(kTooltipDelayKey, seconds); });
}

void hover_tooltip(ui::Ui& ui, const ui::Response& response, std::string_view text) {
  ui::Context* ctx = ui.context();
  if (ctx == nullptr || text.empty() || !in_frame()) return;
  const std::uint64_t key = response.id != 0 ? response.id : ImHashStr(text.data(), text.size(), 0);
  const double now = ImGui::GetTime();
  const int frame = ImGui::GetFrameCount();
  const auto [delay, start] = ctx->write([&](ui::ToolkitState& s) {
    double d = 0.5;
    if (auto it = s.data.find(kTooltipDelayKey); it != s.data.end()) {
      if (const double* v = std::any_cast<double>(&it->second)) d = *v;
    }
    HoverStart h;
    if (auto it = s.data.find(kHoverKey); it != s.data.end()) {
      if (const HoverStart* v = std::any_cast<HoverStart>(&it->second)) h = *v;
    }
    if (!response.hovered) {
      if (h.key == key) s.data.erase(kHoverKey);
      return std::pair{d, -1.0};
    }
    // A different item, or the same one after a frame without hovering, starts the wait anew.
    if (h.key != key || h.frame < frame - 1) h = {key, now, frame};
    h.frame = frame;
    s.data.insert_or_assign(kHoverKey, h);
    return std::pair{d, h.since};
  });
  if (start < 0.0 || now - start < delay) return;
  const Look lk = look(ui);
  const float z = ctx->zoom();
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {10.0F * z, 6.0F * z});
  ImGui::BeginTooltip();
  ui::ImGuiPainter painter(*ctx, ImGui::GetWindowDrawList());
  const ui::Vec2 size = painter.text_size(theme::Family::Regular, 16.0F, text, 360.0F);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  painter.text({at.x / z, at.y / z}, theme::Family::Regular, 16.0F, lk.palette.text, text, 360.0F);
  ImGui::Dummy({size.x * z, size.y * z});
  ImGui::EndTooltip();
  ImGui::PopStyleVar();
}

void set_frame_keys(ui::Context& context, const ui::FrameInput& input) {
  const int frame = in_frame() ? ImGui::GetFrameCount() : -1;
  context.write([&](ui::ToolkitState& s) { s.data.insert_or_assign(kKeysKey, FrameKeys{frame, input.keys, input.focused}); });
}

int key_presses(ui::Ui& ui, ui::Key key) {
  if (ui.context() == nullptr || !in_frame()) return 0;
  const int frame = ImGui::GetFrameCount();
  const int counted = ui.context()->read([key, frame](const ui::ToolkitState& s) {
    const auto it = s.data.find(kKeysKey);
    if (it == s.data.end()) return -1;
    const auto* keys = std::any_cast<FrameKeys>(&it->second);
    if (keys == nullptr || keys->frame != frame) return -1;
    return static_cast<int>(std::count_if(keys->keys.begin(), keys->keys.end(),
                                          [key](const ui::KeyEvent& e) { return e.pressed && e.key == key; }));
  });
  if (counted >= 0) return counted;
  // No events published for this frame: the toolkit's key state sees at most one press.
  const int index = imgui_key(key);
  return index >= 0 && ImGui::IsKeyPressed(index, true) ? 1 : 0;
}

bool window_focused(ui::Ui& ui) {
  if (ui.context() == nullptr) return true;
  return ui.context()->read([](const ui::ToolkitState& s) {
    const auto it = s.data.find(kKeysKey);
    if (it == s.data.end()) return true;
    const auto* keys = std::any_cast<FrameKeys>(&it->second);
    return keys == nullptr || keys->window_focused;
  });
}

bool shows_focus(ui::Ui& ui, const ui::Response& response) { return response.focused && window_focused(ui); }

bool keyboard_activation(ui::Ui& ui) {
  return key_presses(ui, ui::Key::Space) > 0 || key_presses(ui, ui::Key::Enter) > 0;
}

void lock_horizontal_arrows(ui::Ui& ui) {
  if (ui.context() == nullptr || !in_frame()) return;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.NavMoveSubmitted && (g.NavMoveDir == ImGuiDir_Left || g.NavMoveDir == ImGuiDir_Right)) {
    ImGui::NavMoveRequestCancel();
  }
}

std::optional<ui::Vec2> pointer_pos(ui::Ui& ui) {
  if (ui.context() == nullptr || !in_frame()) return std::nullopt;
  const ImVec2 m = ImGui::GetIO().MousePos;
  if (!ImGui::IsMousePosValid(&m)) return std::nullopt;
  const float z = ui.context()->zoom();
  return ui::Vec2{m.x / z, m.y / z};
}

bool pointer_over(ui::Ui& ui, ui::Rect rect) {
  const auto p = pointer_pos(ui);
  if (!p) return false;
  // Edges included, as the segment hit test wants.
  if (p->x < rect.min.x || p->x > rect.max.x || p->y < rect.min.y || p->y > rect.max.y) return false;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.HoveredWindow == g.CurrentWindow;
}

std::string truncate_to_width(ui::Painter& painter, theme::Family family, float size, std::string_view text,
                              float width) {
  if (painter.text_size(family, size, text).x <= width) return std::string(text);
  const std::string ellipsis = "\xe2\x80\xa6";
  const std::size_t n = text::code_point_count(text);
  // The longest prefix that still fits together with the ellipsis.
  std::size_t lo = 0;
  std::size_t hi = n;
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    const std::string candidate = std::string(text::take_code_points(text, mid)) + ellipsis;
    if (painter.text_size(family, size, candidate).x <= width) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return std::string(text::take_code_points(text, lo)) + ellipsis;
}

float round_to_32nd(float v) { return std::round(v * 32.0F) / 32.0F; }

}  // namespace tarlumen::app::kit
