// The list scroll area over a toolkit child window.
#include "ui/list_scroll.hpp"
#include "ui/layout_probe.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "ui/context.hpp"
#include "ui/imgui_painter.hpp"

namespace tarlumen::app::ui {
namespace {

struct ScrollMemory {
  float content_height = -1.0F;  // measured in the previous frame; -1 before the first
};

// The toolkit's child window of `name` inside the current window, when it exists already.
ImGuiWindow* child_window(const std::string& name) {
  // Rebuilds the name that BeginChild gives its window: parent, child name and the id in eight hex
  // digits. The id depends on the parent's id stack, so this has to be called with the same stack
  // as BeginChild.
  ImGuiWindow* parent = ImGui::GetCurrentWindow();
  const ImGuiID id = parent->GetID(name.c_str());
  char title[512];
  ImFormatString(title, sizeof(title), "%s/%s_%08X", parent->Name, name.c_str(), id);
  return ImGui::FindWindowByName(title);
}

}  // namespace

ListScrollState list_scroll(Ui& ui, std::string_view id, Vec2 size, const ListScroll& options,
                            const std::function<void(Ui&)>& body) {
  ListScrollState out;
  Context* context = ui.context();
  ImGuiContext* g = ImGui::GetCurrentContext();
  // All later toolkit code relies on this test: past the pure layout branch, context and the
  // current window are not null.
  const bool toolkit = context != nullptr && g != nullptr && g->CurrentWindow != nullptr && g->WithinFrameScope;
  ScrollMemory* memory = context != nullptr ? &context->widget_state<ScrollMemory>(ui.make_id(id)) : nullptr;
  float height = size.y;
  if (options.max_height > 0.0F) {
    // A size.y of 0 means no limit of its own. With max_height 300, size.y 0 and 120 measured in
    // the last frame, the height goes from 300 to 120. Before the first measure it stays at 300,
    // so a short list shrinks one frame late.
    height = std::min(options.max_height, size.y > 0.0F ? size.y : options.max_height);
    if (memory != nullptr && memory->content_height >= 0.0F) height = std::min(height, memory->content_height);
  }
  const Rect r = ui.allocate_exact_size({size.x, std::max(0.0F, height)}).rect;
  out.visible_height = r.height();
  Painter& parent_painter = ui.painter();

  if (!toolkit) {
    // Pure layout: the content moves up by the offset and is clipped to the area.
    const float offset = std::max(0.0F, options.offset.value_or(0.0F));
    parent_painter.push_clip(r);
    // The region is practically endless downwards, so the area's height does not limit the content
    // and its full height can be measured.
    Ui child(context, parent_painter, Rect::from_min_size({r.min.x, r.min.y - offset}, {r.width(), 1e9F}),
             Layout::top_down(), ui.make_id(id));
    child.set_spacing(ui.spacing());
    body(child);
    parent_painter.pop_clip();
    // Measured from the shifted top, so the offset cancels out. With the area at 100, offset 30
    // and content ending at 370, the height is 370 - 70 = 300; a visible height of 120 then leaves
    // a max_offset of 180.
    out.content_height = child.min_rect().max.y - (r.min.y - offset);
    out.max_offset = std::max(0.0F, out.content_height - r.height());
    out.offset = std::clamp(offset, 0.0F, out.max_offset);
    out.response.rect = r;
    if (memory != nullptr) memory->content_height = out.content_height;
    return out;
  }

  const float z = context->zoom();
  const std::string name(id);
  if (options.offset) {
    if (ImGuiWindow* existing = child_window(name)) {
      // Written before BeginChild so that the content is already laid out at the new offset in
      // this frame.
      existing->Scroll.y = std::max(0.0F, *options.offset * z);
      // FLT_MAX means no pending target; an older one would replace the offset just set when the
      // window begins.
      existing->ScrollTarget.y = FLT_MAX;
    }
  }
  ImGui::SetCursorScreenPos({r.min.x * z, r.min.y * z});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0F, 0.0F});
  // At least one pixel each way, because BeginChild reads a size of 0 as all the space that
  // remains.
  if (ImGui::BeginChild(name.c_str(), {std::max(1.0F, r.width() * z), std::max(1.0F, r.height() * z)}, false,
                        ImGuiWindowFlags_NoBackground)) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // SetScrollY only stores a target that the window takes up at its next Begin, so a window just
    // appearing reaches the offset one frame later.
    if (options.offset && window->Appearing) ImGui::SetScrollY(*options.offset * z);
    const ProbeHolder holder(r, id, Scrolls::Vertically);
    ImGuiPainter own(*context, ImGui::GetWindowDrawList());
    // A new painter starts at full opacity; without this a faded parent would get an unfaded list.
    own.set_opacity(parent_painter.opacity());
    // The toolkit clips the child window's own draw list. A recording painter knows nothing of
    // that window, so it stays in use and is given the clip by hand.
    const bool own_painter = parent_painter.toolkit_backed();
    Painter& painter = own_painter ? static_cast<Painter&>(own) : parent_painter;
    if (!own_painter) painter.push_clip(r);
    const ImVec2 origin = ImGui::GetCursorScreenPos();  // moves up as the content scrolls
    const float width = ImGui::GetContentRegionAvail().x / z;
    Ui child(context, painter, Rect::from_min_size({origin.x / z, origin.y / z}, {width, 1e9F}), Layout::top_down(),
             ui.make_id(id));
    child.set_spacing(ui.spacing());
    if (!ui.enabled()) {
      child.disabled(true, body);
    } else {
      body(child);
    }
    if (!own_painter) painter.pop_clip();
    const Rect used = child.min_rect();
    // The toolkit takes its content size from CursorMaxPos, and the scroll range from that.
    // Raising it to the end of the child region makes all of the content reachable.
    window->DC.CursorMaxPos = ImMax(window->DC.CursorMaxPos, ImVec2(used.max.x * z, used.max.y * z));
    out.content_height = std::max(0.0F, used.max.y - origin.y / z);
    out.offset = window->Scroll.y / z;
    out.max_offset = std::max(0.0F, out.content_height - r.height());
    out.offset = std::clamp(out.offset, 0.0F, out.max_offset);
    // Asked of the child window itself: the item query after EndChild refuses window flags.
    out.response.hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
  }
  // EndChild is due even when BeginChild returned false, so it stands outside the branch.
  ImGui::EndChild();
  ImGui::PopStyleVar();
  out.response.rect = r;
  if (memory != nullptr) memory->content_height = out.content_height;
  return out;
}

}  // namespace tarlumen::app::ui
