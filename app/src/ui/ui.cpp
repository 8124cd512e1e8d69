// Region layout and sensing over ImGui's item registration.
#include "ui/ui.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "ui/colour.hpp"
#include "ui/context.hpp"
#include "ui/frame_input.hpp"
#include "ui/imgui_painter.hpp"
#include "ui/layout_probe.hpp"

namespace tarlumen::app::ui {

namespace {

// Enter or Space pressed this frame: from the frame's published key events, which keep every
// press, else from the toolkit's key state.
bool activation_pressed(const Context& context) {
  const FrameKeys* published = context.find_widget_state<FrameKeys>();
  if (published == nullptr || published->frame != ImGui::GetFrameCount()) {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
  }
  return std::any_of(published->keys.begin(), published->keys.end(), [](const KeyEvent& e) {
    return e.pressed && !e.repeat && (e.key == Key::Enter || e.key == Key::Space);
  });
}

}  // namespace

Ui::Ui(Context* context, Painter& painter, Rect max_rect, Layout layout, Id id_seed)
    : context_(context), painter_(&painter), max_rect_(max_rect), layout_(layout), seed_(id_seed) {
  cursor_ = layout.direction == Direction::RightToLeft ? Vec2{max_rect.max.x, max_rect.min.y} : max_rect.min;
  if (context_ != nullptr) {
    const auto s = context_->read([](const ToolkitState& st) { return st.active_style().spacing.item_spacing; });
    spacing_ = {s.x, s.y};
  }
}

Rect Ui::min_rect() const { return any_ ? used_ : Rect{cursor_, cursor_}; }

Vec2 Ui::available_size() const {
  const Rect& m = max_rect_;
  switch (layout_.direction) {
    case Direction::TopDown:
      return {std::max(0.0F, m.width()), std::max(0.0F, m.max.y - (cursor_.y + (any_ ? spacing_.y : 0.0F)))};
    case Direction::LeftToRight:
      return {std::max(0.0F, m.max.x - (cursor_.x + (any_ ? spacing_.x : 0.0F))), std::max(0.0F, m.height())};
    case Direction::RightToLeft:
      return {std::max(0.0F, (cursor_.x - (any_ ? spacing_.x : 0.0F)) - m.min.x), std::max(0.0F, m.height())};
  }
  return {};
}

Rect Ui::place(Vec2 size) const {
  const Rect& m = max_rect_;
  const auto cross = [this](float lo, float hi, float extent) {
    switch (layout_.cross) {
      case Align::Min: return lo;
      // An item larger than the space starts at its start and takes more (the row grows),
      // never reaching out before the region.
      case Align::Center: return lo + std::max(0.0F, (hi - lo - extent) / 2.0F);
      case Align::Max: return hi - extent;
    }
    return lo;
  };
  switch (layout_.direction) {
    case Direction::TopDown:
      return Rect::from_min_size({cross(m.min.x, m.max.x, size.x), cursor_.y + (any_ ? spacing_.y : 0.0F)}, size);
    case Direction::LeftToRight:
      return Rect::from_min_size({cursor_.x + (any_ ? spacing_.x : 0.0F), cross(m.min.y, m.max.y, size.y)}, size);
    case Direction::RightToLeft:
      return Rect::from_min_size({cursor_.x - (any_ ? spacing_.x : 0.0F) - size.x, cross(m.min.y, m.max.y, size.y)},
                                 size);
  }
  return {};
}

void Ui::advance(const Rect& r) {
  switch (layout_.direction) {
    case Direction::TopDown: cursor_.y = std::max(cursor_.y, r.max.y); break;
    case Direction::LeftToRight: cursor_.x = std::max(cursor_.x, r.max.x); break;
    case Direction::RightToLeft: cursor_.x = std::min(cursor_.x, r.min.x); break;
  }
  used_ = any_ ? used_.union_with(r) : r;
  any_ = true;
}

void Ui::add_space(float amount) {
  switch (layout_.direction) {
    case Direction::TopDown: cursor_.y += amount; break;
    case Direction::LeftToRight: cursor_.x += amount; break;
    case Direction::RightToLeft: cursor_.x -= amount; break;
  }
}

Response Ui::allocate_exact_size(Vec2 size, Sense s, std::string_view id) {
  const Rect r = place({std::max(0.0F, size.x), std::max(0.0F, size.y)});
  advance(r);
  return sense(r, s, id);
}

Response Ui::allocate_rect(Rect rect, Sense s, std::string_view id) {
  advance(rect);
  return sense(rect, s, id);
}

Id Ui::make_id(std::string_view name) const { return ImHashStr(name.data(), name.size(), seed_); }

Id Ui::widget_id(std::string_view name) {
  if (name.empty()) return make_id("#item" + std::to_string(counter_++));
  Id id = make_id(name);
  const auto repeats = static_cast<std::size_t>(std::count(named_.begin(), named_.end(), id));
  named_.push_back(id);
  if (repeats > 0) id = make_id(std::string(name) + "#" + std::to_string(repeats));
  return id;
}

void Ui::id_scope(std::string_view key, const std::function<void(Ui&)>& body) {
  const Id seed = seed_;
  seed_ = make_id(key);
  body(*this);
  seed_ = seed;
}

Response Ui::sense(Rect r, Sense s, std::string_view name) {
  Response out;
  out.rect = r;
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (context_ == nullptr || g == nullptr || g->CurrentWindow == nullptr) return out;
  const float z = context_->zoom();
  const ImRect bb({r.min.x * z, r.min.y * z}, {r.max.x * z, r.max.y * z});
  ImGuiWindow* window = g->CurrentWindow;
  window->DC.CursorMaxPos = ImMax(window->DC.CursorMaxPos, bb.Max);
  if (s == Sense::Hover) {
    ImGui::ItemAdd(bb, 0);
    out.hovered = ImGui::ItemHoverable(bb, 0);
    return out;
  }
  const Id id = widget_id(name);
  out.id = id;
  // Focus moves with Tab only (our order); arrow keys stay free for the widgets and screens.
  ImGuiItemFlags flags = ImGuiItemFlags_NoNav;
  if (!enabled_) flags |= ImGuiItemFlags_Disabled;
  if (s == Sense::Focus && enabled_) context_->note_focusable(id, window, r);
  // Our ids do not come from the window's id stack, which is what keeps a held widget's id
  // alive in the toolkit: without this it drops the press after the second frame held.
  ImGui::KeepAliveID(id);
  if (probing()) {
    const ImVec2 lo = window->DrawList->GetClipRectMin();
    const ImVec2 hi = window->DrawList->GetClipRectMax();
    probe_control(r, {{lo.x / z, lo.y / z}, {hi.x / z, hi.y / z}}, z);
  }
  if (!ImGui::ItemAdd(bb, id, nullptr, flags)) return out;  // clipped away
  const ImRect& clip = window->ClipRect;
  const Rect shown{{std::max(r.min.x, clip.Min.x / z), std::max(r.min.y, clip.Min.y / z)},
                   {std::min(r.max.x, clip.Max.x / z), std::min(r.max.y, clip.Max.y / z)}};
  context_->note_clickable(id, window->ID, shown);
  // A widget inside this one (a row's button) takes the pointer where it lies, whichever was
  // drawn first: this one is then neither hovered nor clicked there, unless a press that
  // began on it is still held. Keyboard activation stays.
  const ImVec2 mouse = g->IO.MousePos;
  const bool yields = g->ActiveId != id && ImGui::IsMousePosValid(&mouse) &&
                      context_->holds_clickable_at(id, window->ID, r, {mouse.x / z, mouse.y / z});
  if (yields) g->IO.MousePos = {-FLT_MAX, -FLT_MAX};
  bool hovered = false;
  bool held = false;
  out.clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  if (yields) g->IO.MousePos = mouse;
  out.hovered = hovered;
  out.pressed = held;
  out.double_clicked = hovered && enabled_ && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  out.focused = s == Sense::Focus && g->NavId == id && !g->NavDisableHighlight;
  // Enter activates the focused widget as Space does.
  if (out.focused && enabled_ && activation_pressed(*context_)) out.clicked = true;
  return out;
}

void Ui::request_focus(const Response& response) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (context_ == nullptr || g == nullptr || g->CurrentWindow == nullptr || response.id == 0 || !enabled_) return;
  context_->request_focus(response.id, g->CurrentWindow, response.rect);
}

Response Ui::scope(Layout layout, const std::function<void(Ui&)>& body) {
  const Rect& m = max_rect_;
  Rect child_rect;
  switch (layout_.direction) {
    case Direction::TopDown: child_rect = {{m.min.x, cursor_.y + (any_ ? spacing_.y : 0.0F)}, m.max}; break;
    case Direction::LeftToRight: child_rect = {{cursor_.x + (any_ ? spacing_.x : 0.0F), m.min.y}, m.max}; break;
    case Direction::RightToLeft: child_rect = {m.min, {cursor_.x - (any_ ? spacing_.x : 0.0F), m.max.y}}; break;
  }
  child_rect.max = {std::max(child_rect.max.x, child_rect.min.x), std::max(child_rect.max.y, child_rect.min.y)};
  Ui child(context_, *painter_, child_rect, layout, make_id("#scope" + std::to_string(counter_++)));
  child.spacing_ = spacing_;
  child.enabled_ = enabled_;
  body(child);
  return allocate_rect(child.min_rect());
}

Response Ui::scope_sized(Vec2 size, Layout layout, const std::function<void(Ui&)>& body) {
  const Rect r = place(size);
  Ui child(context_, *painter_, r, layout, make_id("#scope" + std::to_string(counter_++)));
  child.spacing_ = spacing_;
  child.enabled_ = enabled_;
  body(child);
  return allocate_rect(r);
}

Response Ui::horizontal(const std::function<void(Ui&)>& body, float height) {
  float h = height;
  if (h <= 0.0F) {
    h = context_ != nullptr ? context_->read([](const ToolkitState& s) { return s.active_style().spacing.interact_size.y; })
                            : 36.0F;
  }
  const float avail = available_size().y;
  const Rect full = place({available_size().x, std::min(h, std::max(avail, 0.0F))});
  const Rect row = layout_.direction == Direction::TopDown
                       ? Rect{{max_rect_.min.x, full.min.y}, {max_rect_.max.x, full.max.y}}
                       : full;
  Ui child(context_, *painter_, row, Layout::left_to_right(Align::Center), make_id("#row" + std::to_string(counter_++)));
  child.spacing_ = spacing_;
  child.enabled_ = enabled_;
  body(child);
  // The row is as high as asked for (or its tallest item) and as wide as its items.
  Rect used = child.min_rect();
  used = {{used.min.x, std::min(used.min.y, row.min.y)}, {used.max.x, std::max(used.max.y, row.max.y)}};
  return allocate_rect(used);
}

void Ui::disabled(bool disabled, const std::function<void(Ui&)>& body) {
  if (!disabled) {
    body(*this);
    return;
  }
  const bool was_enabled = enabled_;
  const float was_opacity = painter_->opacity();
  const bool imgui_frame = ImGui::GetCurrentContext() != nullptr && ImGui::GetCurrentContext()->WithinFrameScope;
  if (imgui_frame) ImGui::BeginDisabled(true);
  enabled_ = false;
  painter_->set_opacity(was_opacity * 0.5F);
  body(*this);
  painter_->set_opacity(was_opacity);
  enabled_ = was_enabled;
  if (imgui_frame) ImGui::EndDisabled();
}

Response Ui::label(std::string_view text, Family family, float size, Colour colour) {
  const float wrap = layout_.direction == Direction::TopDown ? available_width() : 0.0F;
  const Vec2 extent = painter_->text_size(family, size, text, wrap);
  Response r = allocate_exact_size(extent);
  painter_->text(r.rect.min, family, size, colour, text, wrap);
  return r;
}

Response Ui::scroll_area(std::string_view id, Vec2 size, const std::function<void(Ui&)>& body) {
  const Rect r = place(size);
  advance(r);
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (context_ == nullptr || g == nullptr || g->CurrentWindow == nullptr) {
    // Pure layout: the content is clipped to the area, nothing scrolls.
    painter_->push_clip(r);
    Ui child(context_, *painter_, r, Layout::top_down(), make_id(id));
    child.spacing_ = spacing_;
    body(child);
    painter_->pop_clip();
    return {r};
  }
  const float z = context_->zoom();
  const std::string name(id);
  ImGui::SetCursorScreenPos({r.min.x * z, r.min.y * z});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0F, 0.0F});
  if (ImGui::BeginChild(name.c_str(), {r.width() * z, r.height() * z}, false, ImGuiWindowFlags_NoBackground)) {
    const ProbeHolder holder(r, id, Scrolls::Vertically);
    ImGuiPainter toolkit_painter(*context_, ImGui::GetWindowDrawList());
    toolkit_painter.set_opacity(painter_->opacity());
    // A painter that is not the toolkit's (tests and benchmarks record the shapes) keeps the
    // content itself, clipped to the area.
    const bool recording = dynamic_cast<ImGuiPainter*>(painter_) == nullptr;
    Painter& painter = recording ? *painter_ : toolkit_painter;
    if (recording) painter.push_clip(r);
    const ImVec2 origin = ImGui::GetCursorScreenPos();  // moves up as the content scrolls
    const float width = ImGui::GetContentRegionAvail().x / z;  // less the scroll bar when shown
    Ui child(context_, painter, Rect::from_min_size({origin.x / z, origin.y / z}, {width, r.height()}),
             Layout::top_down(), make_id(id));
    child.spacing_ = spacing_;
    child.enabled_ = enabled_;
    body(child);
    // The content's extent decides the scroll range.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const Rect used = child.min_rect();
    window->DC.CursorMaxPos = ImMax(window->DC.CursorMaxPos, ImVec2(used.max.x * z, used.max.y * z));
    if (recording) painter.pop_clip();
  }
  ImGui::EndChild();
  ImGui::PopStyleVar();
  return sense(r, Sense::Hover, {});
}

void Ui::focus_ring(const Response& response, float widget_radius) {
  if (!response.focused) return;
  Stroke outline{2.0F, theme::Colour::rgb(0xd3fa71)};
  if (context_ != nullptr) {
    outline = context_->read([](const ToolkitState& s) { return s.active_style().visuals.selection_outline; });
  }
  paint_focus_ring(*painter_, response.rect, widget_radius, outline);
}

void panel(Context& context, std::string_view id, Rect rect, Colour fill, float margin, Layout layout,
           const std::function<void(Ui&)>& body) {
  const float z = context.zoom();
  const std::string name(id);
  ImGui::SetNextWindowPos({rect.min.x * z, rect.min.y * z});
  ImGui::SetNextWindowSize({rect.width() * z, rect.height() * z});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0F, 0.0F});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0F);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0F);
  const Colour straight = to_straight(fill);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(straight.r / 255.0F, straight.g / 255.0F, straight.b / 255.0F,
                                                  straight.a / 255.0F));
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse;
  if (ImGui::Begin(name.c_str(), nullptr, kFlags)) {
    ImGuiPainter painter(context, ImGui::GetWindowDrawList());
    const ProbeHolder holder(rect, id);
    Ui ui(&context, painter, rect.shrink(margin), layout, ImGui::GetID("#region"));
    body(ui);
  }
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

void foreground(Context& context, const std::function<void(Ui&)>& body) {
  ImGuiPainter painter(context, ImGui::GetForegroundDrawList());
  const Rect screen = Rect::from_min_size({0.0F, 0.0F}, screen_size(context));
  const ProbeHolder holder(screen, "foreground");
  Ui ui(nullptr, painter, screen, Layout::top_down());
  body(ui);
}

void pointer_hand() { ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); }

bool any_popup_open() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }

void tooltip(std::string_view text) {
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24.0F);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

void paint_focus_ring(Painter& painter, Rect rect, float widget_radius, Stroke selection_outline) {
  painter.rect_stroke(rect.expand(1.0F), widget_radius + 1.0F, selection_outline, StrokeKind::Outside);
}

void paint_shadow(Painter& painter, Rect rect, float radius, const theme::Shadow& shadow) {
  if (shadow.colour.a == 0) return;
  const Rect base = rect.translate({shadow.offset_x, shadow.offset_y}).expand(shadow.spread);
  // Each layer adds a little coverage; together they fall off towards the blur's edge.
  constexpr int kLayers = 8;
  const float step = shadow.blur / static_cast<float>(kLayers);
  for (int i = kLayers; i >= 1; --i) {
    const float grow = step * static_cast<float>(i) - shadow.blur / 2.0F;
    painter.rect_filled(base.expand(grow), std::max(0.0F, radius + grow),
                        theme::scale_colour(shadow.colour, 1.0F / static_cast<float>(kLayers)));
  }
}

Vec2 screen_size(const Context& context) {
  const ImVec2 d = ImGui::GetIO().DisplaySize;
  const float z = context.zoom();
  return {d.x / z, d.y / z};
}

}  // namespace tarlumen::app::ui
