// The toolkit context: the Dear ImGui context plus what our layer keeps beside it (theme
// preference and the dark and light styles, the applied theme, the zoom factor, the font
// definitions and their baked atlas, and the widgets' own state by type and widget id). Only
// the interface thread uses it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

#include "theme/fonts.hpp"
#include "theme/style.hpp"
#include "ui/geometry.hpp"

struct ImGuiContext;
struct ImGuiWindow;

namespace tarlumen::app::ui {

class FontAtlas;

// The settings of one of the toolkit's two base styles.
struct ToolkitStyle {
  theme::Visuals visuals;
  std::vector<theme::TextStyle> text_styles;
  theme::Spacing spacing;
};

// The toolkit's own style before any change of ours (its dark or light defaults).
ToolkitStyle toolkit_default_style(theme::BaseStyle base);

struct ToolkitState {
  theme::BaseStyle preference = theme::BaseStyle::Dark;  // never follows the system theme
  bool native_theme_sync = true;  // push the preference to the native window theme each frame
  ToolkitStyle dark = toolkit_default_style(theme::BaseStyle::Dark);
  ToolkitStyle light = toolkit_default_style(theme::BaseStyle::Light);
  std::optional<Theme> theme;  // the theme last applied
  float zoom = 1.0F;           // the interface scale

  ToolkitStyle& style(theme::BaseStyle base) { return base == theme::BaseStyle::Light ? light : dark; }
  const ToolkitStyle& style(theme::BaseStyle base) const {
    return base == theme::BaseStyle::Light ? light : dark;
  }
  const ToolkitStyle& active_style() const { return style(preference); }
};

class Context {
 public:
  // Creates the ImGui context and makes it current.
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  ImGuiContext* imgui() const { return imgui_; }
  void make_current() const;

  template <class F>
  decltype(auto) read(F&& f) const {
    return f(static_cast<const ToolkitState&>(state_));
  }
  template <class F>
  decltype(auto) write(F&& f) {
    return f(state_);
  }

  // The state of type T that the widget `id` keeps between frames (id 0: one value of that
  // type for the whole context), value-initialised on first use; it lives as long as the context.
  template <class T>
  T& widget_state(std::uint32_t id = 0) {
    std::shared_ptr<void>& slot = widget_states_[{std::type_index(typeid(T)), id}];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }
  // The state when the widget has made one, else null.
  template <class T>
  const T* find_widget_state(std::uint32_t id = 0) const {
    const auto it = widget_states_.find({std::type_index(typeid(T)), id});
    return it != widget_states_.end() ? static_cast<const T*>(it->second.get()) : nullptr;
  }

  float zoom() const;
  void set_zoom(float zoom);  // clamped to 0.5 .. 4

  // Taken into use from the next frame; equal definitions change nothing.
  void set_font_definitions(theme::FontDefinitions definitions);
  const theme::FontDefinitions& font_definitions() const;
  FontAtlas& atlas() { return *atlas_; }

  // Between frames: rebuilds the font atlas when sizes, glyphs or definitions changed (true:
  // the renderer must upload the font texture again) and writes the active style into ImGui.
  bool prepare_frame();
  // After the frame's interface code: Tab and Shift+Tab move keyboard focus through the
  // focusable widgets in the order they were drawn. The scroll areas holding the widget that
  // gains focus scroll it into view in the next frame.
  void end_frame();
  // Called by regions for each widget that takes keyboard focus (`rect` in logical px).
  void note_focusable(std::uint32_t id, ImGuiWindow* window, Rect rect);
  // Called by regions for each widget that takes clicks (`rect`: its visible part, logical px).
  void note_clickable(std::uint32_t id, std::uint32_t window, Rect rect);
  // Whether another clickable widget of `window` lies inside `rect` under `pointer`, as drawn
  // in this frame so far or in the last one: the widget of `id` holds it (a row holding its
  // buttons) and leaves the pointer to it, whichever of the two was drawn first.
  bool holds_clickable_at(std::uint32_t id, std::uint32_t window, Rect rect, Vec2 pointer) const;
  // Tab moves only among the widgets of this window and its children this frame (a modal dialog).
  void trap_focus(ImGuiWindow* root) { focus_root_ = root; }

  // Something animates (a spinner): the window should draw the next frame soon.
  void request_animation_frame() { animation_requested_ = true; }
  // Whether this frame asked for animation; clears the request.
  bool take_animation_request() { return std::exchange(animation_requested_, false); }
  // Gives the focus to a widget drawn in this frame once the frame's code has run.
  void request_focus(std::uint32_t id, ImGuiWindow* window, Rect rect) { focus_request_ = Focusable{id, window, rect}; }

 private:
  struct Focusable {
    std::uint32_t id;
    ImGuiWindow* window;
    Rect rect;
  };
  std::vector<Focusable> focusables_;
  struct Clickable {
    std::uint32_t id;
    std::uint32_t window;
    Rect rect;
  };
  std::vector<Clickable> clickables_;       // this frame's, in drawing order
  std::vector<Clickable> last_clickables_;  // the last frame's
  std::optional<Focusable> focus_request_;
  ImGuiWindow* focus_root_ = nullptr;
  bool animation_requested_ = false;
  int tab_key_ = -1;
  ImGuiContext* imgui_ = nullptr;
  ToolkitState state_;
  std::map<std::pair<std::type_index, std::uint32_t>, std::shared_ptr<void>> widget_states_;
  std::unique_ptr<FontAtlas> atlas_;
};

}  // namespace tarlumen::app::ui
