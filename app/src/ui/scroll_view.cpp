// The settable scroll area over a toolkit child window.
#include "ui/scroll_view.hpp"
#include "ui/layout_probe.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/context.hpp"
#include "ui/imgui_painter.hpp"

namespace tarlumen::app::ui {

namespace {

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0F; }

}  // namespace

Response scroll_view(Ui& ui, std::string_view id, Vec2 size, ScrollView& view, const std::function<void(Ui&)>& body) {
  const Response area = ui.allocate_exact_size(size);
  const Rect r = area.rect;
  const std::optional<float> target = std::exchange(view.scroll_to, std::nullopt);
  Context* context = ui.context();
  ImGuiContext* g = ImGui::GetCurrentContext();
  view.visible_height = r.height();
  if (context == nullptr || g == nullptr || g->CurrentWindow == nullptr) {
    // Pure layout: the content lies at the requested offset, clipped to the area.
    view.offset = std::max(finite_or_zero(target.value_or(view.offset)), 0.0F);
    ui.painter().push_clip(r);
    Ui child(context, ui.painter(), Rect::from_min_size({r.min.x, r.min.y - view.offset}, {r.width(), r.height()}),
             Layout::top_down(), ui.make_id(id));
    child.set_spacing(ui.spacing());
    body(child);
    view.content_width = r.width();
    const float content = child.min_rect().max.y - (r.min.y - view.offset);
    view.max_offset = std::max(content - r.height(), 0.0F);
    ui.painter().pop_clip();
    return area;
  }
  const float z = context->zoom();
  const std::string name(id);
  ImGui::SetCursorScreenPos({r.min.x * z, r.min.y * z});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0F, 0.0F});
  if (target) ImGui::SetNextWindowScroll({-1.0F, std::max(finite_or_zero(*target), 0.0F) * z});
  if (ImGui::BeginChild(name.c_str(), {r.width() * z, r.height() * z}, false,
                        ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NavFlattened)) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ProbeHolder holder(r, id, Scrolls::Vertically);
    // The scroll was clamped to last frame's content when the window began.
    view.offset = window->Scroll.y / z;
    view.max_offset = window->ScrollMax.y / z;
    ImGuiPainter window_painter(*context, ImGui::GetWindowDrawList());
    // A region that paints elsewhere than the toolkit (a recorder) keeps its painter, clipped.
    const bool own = dynamic_cast<ImGuiPainter*>(&ui.painter()) != nullptr;
    Painter& painter = own ? static_cast<Painter&>(window_painter) : ui.painter();
    if (own) window_painter.set_opacity(ui.painter().opacity());
    if (!own) ui.painter().push_clip(r);
    const ImVec2 origin = ImGui::GetCursorScreenPos();  // moves up as the content scrolls
    const float width = ImGui::GetContentRegionAvail().x / z;  // less the scroll bar when shown
    view.content_width = width;
    Ui child(context, painter, Rect::from_min_size({origin.x / z, origin.y / z}, {width, r.height()}),
             Layout::top_down(), ui.make_id(id));
    child.set_spacing(ui.spacing());
    body(child);
    if (!own) ui.painter().pop_clip();
    const Rect used = child.min_rect();
    window->DC.CursorMaxPos = ImMax(window->DC.CursorMaxPos, ImVec2(used.max.x * z, used.max.y * z));
  }
  ImGui::EndChild();
  ImGui::PopStyleVar();
  return area;
}

std::optional<Id> keyboard_focus_id() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (g == nullptr) return std::nullopt;
  if (g->ActiveId != 0 && g->InputTextState.ID == g->ActiveId) return g->ActiveId;  // a field being edited
  // A focus id whose widget was not drawn (yet) in this frame holds nothing: a widget that
  // went away, or one whose id changed with the language.
  if (g->NavId != 0 && !g->NavDisableHighlight && g->NavIdIsAlive) return g->NavId;
  return std::nullopt;
}

}  // namespace tarlumen::app::ui
