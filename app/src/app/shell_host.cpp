// The window shell's side of the App.
#include "app/shell_host.hpp"

#include <algorithm>
#include <utility>

#include "app/app.hpp"
#include "app/mic_chip.hpp"
#include "app/perf_look.hpp"
#include "perf/perf_overlay.hpp"
#include "shell/sidebar.hpp"
#include "theme/palette.hpp"
#include "ui/theme.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app {

void ShellHost::apply_theme(Theme theme) {
  // Kept here as well because central_panel takes its background colour from it.
  theme_ = theme;
  ui::apply_theme(shell_.context(), theme);
}

void ShellHost::set_ui_scale(float scale) {
  ui::Context& context = shell_.context();
  // Setting the scale it already has does nothing, so repeated calls do not keep asking for
  // repaints.
  if (context.zoom() != scale) {
    context.set_zoom(scale);
    shell_.repaint().now();
  }
}

void ShellHost::toast(ToastLevel level, std::string_view text) {
  if (level == ToastLevel::Error) {
    toasts_.error(text);
  } else {
    toasts_.info(text);
  }
}

// Has to run before central_panel in the same frame, since it leaves the width that the panel
// starts from. The width is worked out after the sidebar call because that call may change the
// layout; with no layout it is 0.
std::optional<SidebarEntry> ShellHost::sidebar(std::optional<bool>& layout, Language lang, SidebarEntry current) {
  ui::Context& context = shell_.context();
  const ui::Rect root = ui::Rect::from_min_size({0.0F, 0.0F}, ui::screen_size(context));
  const std::optional<SidebarEntry> chosen = shell::sidebar(layout, context, root, lang, current);
  sidebar_width_ = layout ? shell::sidebar_panel_width(*layout) : 0.0F;
  return chosen;
}

void ShellHost::central_panel(float margin, const std::function<void(ScreenRegion&)>& body) {
  ui::Context& context = shell_.context();
  const ui::Vec2 size = ui::screen_size(context);
  // The panels are created behind one another, so the central panel starts right of the
  // sidebar instead of lying over it.
  const float left = std::exchange(sidebar_width_, 0.0F);
  // Taking the width also set it back to 0, so a later frame without a sidebar starts at the left
  // edge. The right edge never falls left of the start: with a sidebar of 200 in a window 150
  // wide, the panel runs from 200 to 200 and is empty instead of having a negative width.
  const ui::Rect rect{{left, 0.0F}, {std::max(size.x, left), size.y}};
  ui::panel(context, "central", rect, theme::Palette::for_theme(theme_).bg, margin, ui::Layout::top_down(),
            [&](ui::Ui& ui) {
              ScreenRegion region{&ui};
              body(region);
            });
}

bool ShellHost::status_chip(ui::Ui& ui, App& app, bool compact) { return audio_status_chip(ui, app, compact); }

void ShellHost::end_frame(App& app, bool perf_visible) {
  if (perf_visible) perf::perf_overlay(app, perf_look(ui::current_theme(shell_.context())), shell_.context());
  // Shown in each frame whether or not the overlay is visible, and after it.
  toasts_.show(shell_.context(), shell_.repaint());
}

ui::TextureId ShellHost::create_texture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
  return shell_.upload_rgba(shell::RgbaImage{static_cast<int>(width), static_cast<int>(height), std::move(rgba)});
}

}  // namespace tarlumen::app
