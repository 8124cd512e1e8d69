// The toolkit context and the toolkit's default styles.
#include "ui/context.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "tarlumen/core/numeric.hpp"
#include "ui/font_atlas.hpp"
#include "ui/theme.hpp"

namespace tarlumen::app::ui {

namespace {

// Clamps each channel, then scales it by alpha: (1, 0.5, 0, 0.4) becomes 102, 51, 0 with alpha
// 102.
theme::Colour colour_of(const ImVec4& v) {
  const auto ch = [](float f) { return sat_round<std::uint8_t>(safe_clamp(f, 0.0F, 1.0F) * 255.0F); };
  // ImGui's colours are straight alpha; ours are premultiplied.
  return {ch(v.x * v.w), ch(v.y * v.w), ch(v.z * v.w), ch(v.w)};
}

}  // namespace

// Fills a local ImGuiStyle and never touches the current one, so it works without an ImGui
// context. That matters because ToolkitState calls it in its member initialisers, before the
// Context constructor body has created a context.
ToolkitStyle toolkit_default_style(theme::BaseStyle base) {
  ImGuiStyle st;
  if (base == theme::BaseStyle::Light) {
    ImGui::StyleColorsLight(&st);
  } else {
    ImGui::StyleColorsDark(&st);
  }
  const ImVec4* c = st.Colors;
  ToolkitStyle out;
  theme::Visuals& v = out.visuals;
  v.base = base;
  v.weak_text = colour_of(c[ImGuiCol_TextDisabled]);
  v.text_edit_bg = colour_of(c[ImGuiCol_FrameBg]);
  v.slider_circle_handle = false;
  v.slider_trailing_fill = false;
  v.window_outline = {st.PopupBorderSize, colour_of(c[ImGuiCol_Border])};
  v.window_fill = colour_of(c[ImGuiCol_PopupBg]);
  v.window_corner_radius = st.WindowRounding;
  v.menu_corner_radius = st.PopupRounding;
  v.panel_fill = colour_of(c[ImGuiCol_WindowBg]);
  v.text_cursor = {1.0F, colour_of(c[ImGuiCol_Text])};
  v.selection_outline = {1.0F, colour_of(c[ImGuiCol_NavHighlight])};
  v.selection_fill = colour_of(c[ImGuiCol_TextSelectedBg]);
  v.link = colour_of(c[ImGuiCol_ButtonActive]);
  v.faint_bg = colour_of(c[ImGuiCol_TableRowBgAlt]);
  v.extreme_bg = colour_of(c[ImGuiCol_FrameBg]);
  v.warning_text = theme::Colour::rgb(0xffa500);
  v.error_text = theme::Colour::rgb(0xff4040);
  // Builds one widget state from a frame colour and a button colour; border, text colour and
  // rounding are common to all five.
  const auto state = [&](ImGuiCol fill, ImGuiCol button) {
    return theme::WidgetState{{st.FrameBorderSize, colour_of(c[ImGuiCol_Border])},
                              {1.0F, colour_of(c[ImGuiCol_Text])},
                              colour_of(c[fill]),
                              colour_of(c[button]),
                              st.FrameRounding,
                              0.0F};
  };
  // The order is that of WidgetStates: noninteractive, inactive, hovered, active, open. The first
  // two are identical here.
  v.widgets = {state(ImGuiCol_FrameBg, ImGuiCol_Button), state(ImGuiCol_FrameBg, ImGuiCol_Button),
               state(ImGuiCol_FrameBgHovered, ImGuiCol_ButtonHovered),
               state(ImGuiCol_FrameBgActive, ImGuiCol_ButtonActive), state(ImGuiCol_Header, ImGuiCol_Header)};
  out.spacing.item_spacing = {st.ItemSpacing.x, st.ItemSpacing.y};
  out.spacing.button_padding = {st.FramePadding.x, st.FramePadding.y};
  out.spacing.interact_size = {40.0F, 20.0F};
  out.spacing.window_margin = st.WindowPadding.x;
  out.spacing.menu_margin = st.WindowPadding.x;
  out.spacing.slider_width = 100.0F;
  out.spacing.slider_rail_height = 8.0F;
  out.spacing.combo_width = 100.0F;
  out.spacing.icon_width = 14.0F;
  out.spacing.icon_width_inner = 8.0F;
  out.spacing.icon_spacing = st.ItemInnerSpacing.x;
  out.spacing.scroll_bar_width = st.ScrollbarSize;
  out.spacing.selectable_labels = true;
  // Only the five built-in styles; the named ones such as "display" are not part of the toolkit's
  // defaults.
  out.text_styles = {{"small", theme::Family::Regular, 10.0F},   {"body", theme::Family::Regular, 13.0F},
                     {"monospace", theme::Family::Monospace, 13.0F}, {"button", theme::Family::Regular, 13.0F},
                     {"heading", theme::Family::Regular, 18.0F}};
  return out;
}

Context::Context() {
  IMGUI_CHECKVERSION();
  // The context must exist and be current before GetIO, and the atlas is built on the font store
  // of that io.
  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  // A null name stops ImGui from saving window layout to disk.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  atlas_ = std::make_unique<FontAtlas>(io.Fonts);
  atlas_->set_definitions(theme::toolkit_defaults());
}

Context::~Context() {
  // The atlas was built on the context's font store, so it goes first; left to member destruction
  // it would outlive the context.
  atlas_.reset();
  ImGui::DestroyContext(imgui_);
}

// ImGui functions act on one global current context, so prepare_frame and end_frame call this
// before anything else.
void Context::make_current() const { ImGui::SetCurrentContext(imgui_); }

float Context::zoom() const {
  return read([](const ToolkitState& s) { return s.zoom; });
}

void Context::set_zoom(float zoom) {
  // Clamping alone would let NaN through, so values that are not finite become 1; a request of 10
  // becomes 4.
  const float z = std::isfinite(zoom) ? std::clamp(zoom, 0.5F, 4.0F) : 1.0F;
  write([z](ToolkitState& s) { s.zoom = z; });
}

void Context::set_font_definitions(theme::FontDefinitions definitions) { atlas_->set_definitions(std::move(definitions)); }

const theme::FontDefinitions& Context::font_definitions() const { return atlas_->definitions(); }

// The order matters: sizes are planned for the current zoom, the atlas is rebuilt if needed, and
// only then is the default font looked up in it.
bool Context::prepare_frame() {
  make_current();
  atlas_->plan(zoom());
  const bool rebuilt = atlas_->rebuild_if_needed();
  ImGuiIO& io = ImGui::GetIO();
  // Tab is ours: ImGui 1.86 tabs only between text fields, so it does not see the key.
  if (io.KeyMap[ImGuiKey_Tab] >= 0) {
    // Remembers the key's index for end_frame, which tests it directly. Once the map holds -1 this
    // branch is skipped, so the saved index is not overwritten.
    tab_key_ = io.KeyMap[ImGuiKey_Tab];
    io.KeyMap[ImGuiKey_Tab] = -1;
  }
  const float z = zoom();
  io.FontDefault = atlas_->font(theme::Family::Regular, 16.0F * z);
  // Written anew each frame, so a change of theme, style or zoom in the state takes effect here.
  read([](const ToolkitState& s) { ui::write_imgui_style(s, ImGui::GetStyle()); });
  return rebuilt;
}

}  // namespace tarlumen::app::ui

namespace tarlumen::app::ui {

void Context::note_focusable(std::uint32_t id, ImGuiWindow* window, Rect rect) {
  focusables_.push_back({id, window, rect});
}

void Context::note_clickable(std::uint32_t id, std::uint32_t window, Rect rect) {
  clickables_.push_back({id, window, rect});
}

// The other widget must belong to the same window, fit inside `rect` and be strictly smaller, so
// two widgets with equal rects never hold each other. The last frame's list covers a button drawn
// after its row, which is not yet noted when the row asks.
bool Context::holds_clickable_at(std::uint32_t id, std::uint32_t window, Rect rect, Vec2 pointer) const {
  constexpr float kSlack = 0.5F;  // rounding of the edges
  const auto inside = [&](const Clickable& c) {
    return c.id != id && c.window == window && c.rect.min.x >= rect.min.x - kSlack &&
           c.rect.min.y >= rect.min.y - kSlack && c.rect.max.x <= rect.max.x + kSlack &&
           c.rect.max.y <= rect.max.y + kSlack && c.rect.width() * c.rect.height() < rect.width() * rect.height() &&
           c.rect.contains(pointer);
  };
  return std::any_of(clickables_.begin(), clickables_.end(), inside) ||
         std::any_of(last_clickables_.begin(), last_clickables_.end(), inside);
}

void Context::end_frame() {
  make_current();
  ImGuiContext& g = *imgui_;
  // The exchange clears the trap, so a dialog has to call trap_focus in each frame it is open. The
  // comparison by root window keeps widgets in the dialog's child windows.
  if (ImGuiWindow* root = std::exchange(focus_root_, nullptr)) {
    std::erase_if(focusables_, [root](const Focusable& f) { return f.window == nullptr || f.window->RootWindow != root; });
  }
  // Held Tab repeats. Ctrl+Tab is left alone, and so is Tab while a widget is active, such as a
  // text field being edited.
  const bool tab = tab_key_ >= 0 && ImGui::IsKeyPressed(tab_key_, true) && !g.IO.KeyCtrl && g.ActiveId == 0 &&
                   !focusables_.empty();
  if (tab) {
    const auto n = static_cast<std::ptrdiff_t>(focusables_.size());
    // A focus ImGui keeps without showing it (after a click, or on a new window) counts as none.
    std::ptrdiff_t at = -1;
    // Does not run while the focus highlight is hidden, so `at` stays -1 and Tab starts from an
    // end of the list.
    for (std::ptrdiff_t i = 0; i < n && !g.NavDisableHighlight; ++i) {
      if (focusables_[static_cast<std::size_t>(i)].id == g.NavId) at = i;
    }
    std::ptrdiff_t next = 0;
    if (g.IO.KeyShift) {
      // Adding n avoids a negative remainder: with three widgets, going back from 0 gives (0 + 3 -
      // 1) % 3 = 2. With no current widget it starts at the last.
      next = at < 0 ? n - 1 : (at + n - 1) % n;
    } else {
      // Wraps from the last widget to the first: with three, (2 + 1) % 3 = 0.
      next = at < 0 ? 0 : (at + 1) % n;
    }
    const Focusable& f = focusables_[static_cast<std::size_t>(next)];
    ImGui::SetFocusID(f.id, f.window);
    // A widget focused from the keyboard must be seen: each scroll area around it (ImGui
    // passes the request on to the parent windows) scrolls so that the widget and its focus
    // ring lie inside; one that is already visible stays where it is.
    const float z = zoom();
    // In logical pixels, like the noted rects; the zoom is applied only when the ring is handed to
    // ImGui.
    constexpr float kRingMargin = 4.0F;
    const Rect ring = f.rect.expand(kRingMargin);
    ImGui::ScrollToRect(f.window, ImRect(ring.min.x * z, ring.min.y * z, ring.max.x * z, ring.max.y * z),
                        ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_KeepVisibleEdgeY);
    g.NavDisableHighlight = false;
    // Keeps a resting mouse pointer from hovering widgets while the keyboard leads.
    g.NavDisableMouseHover = true;
  } else if (focus_request_) {
    // A window that appeared in this frame asked the toolkit for its first item; the request wins.
    g.NavInitRequest = false;
    g.NavInitResultId = 0;
    ImGui::SetFocusID(focus_request_->id, focus_request_->window);
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
  }
  // Dropped even when Tab won this frame, so an old request cannot move the focus later.
  focus_request_.reset();
  // The entries hold raw window pointers and describe this frame only; `f` above refers into this
  // list, so it is cleared last.
  focusables_.clear();
  // This frame's clickables become the last frame's, and the current list starts empty for
  // holds_clickable_at.
  last_clickables_ = std::exchange(clickables_, {});
}

}  // namespace tarlumen::app::ui
