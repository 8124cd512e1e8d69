// The window shell's side of the App.
#include "shell/app_window.hpp"

#include <imgui.h>

#include <algorithm>
#include <utility>

#include "kit/widget_support.hpp"
#include "perf/perf_overlay.hpp"
#include "shell/sidebar.hpp"
#include "shell/status_chip.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "ui/theme.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app {

void ShellHost::apply_theme(Theme theme) {
  theme_ = theme;
  ui::apply_theme(shell_.context(), theme);
}

void ShellHost::set_ui_scale(float scale) {
  ui::Context& context = shell_.context();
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

std::optional<SidebarEntry> ShellHost::sidebar(std::optional<bool>& layout, Language lang, SidebarEntry current) {
  ui::Context& context = shell_.context();
  const ui::Rect root = ui::Rect::from_min_size({0.0F, 0.0F}, ui::screen_size(context));
  const std::optional<SidebarEntry> chosen =
      shell::sidebar(layout, context, root, static_cast<std::uint8_t>(lang), current);
  sidebar_width_ = layout ? shell::sidebar_panel_width(*layout) : 0.0F;
  return chosen;
}

void ShellHost::central_panel(float margin, const std::function<void(ScreenRegion&)>& body) {
  ui::Context& context = shell_.context();
  const ui::Vec2 size = ui::screen_size(context);
  // The panels are created behind one another, so the central panel starts right of the
  // sidebar instead of lying over it.
  const float left = std::exchange(sidebar_width_, 0.0F);
  const ui::Rect rect{{left, 0.0F}, {std::max(size.x, left), size.y}};
  ui::panel(context, "central", rect, theme::Palette::for_theme(theme_).bg, margin, ui::Layout::top_down(),
            [&](ui::Ui& ui) {
              ScreenRegion region{&ui};
              body(region);
            });
}

bool ShellHost::status_chip(ui::Ui& ui, App& app, bool compact) { return shell::audio_status_chip(ui, app, compact); }

void ShellHost::end_frame(App& app, bool perf_visible) {
  if (perf_visible) perf_overlay(app, shell_.context());
  toasts_.show(shell_.context(), shell_.repaint());
}

ui::TextureId ShellHost::create_texture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
  return shell_.upload_rgba(shell::RgbaImage{static_cast<int>(width), static_cast<int>(height), std::move(rgba)});
}

AppInput AppFrameHandler::input_of(const shell::Frame& frame) const {
  AppInput in;
  in.close_requested = frame.input.close_requested;
  in.minimized = frame.input.minimized;
  in.occluded = frame.input.occluded;
  in.f3_presses = frame.input.presses(shell::Key::F3);
  in.f11_presses = frame.input.presses(shell::Key::F11);
  in.escape = frame.input.pressed(shell::Key::Escape);
  // The toolkit closes a popup on Escape before the App looks, so the popup state of the end
  // of the previous frame decides whether that Escape belonged to a popup.
  in.popup_open = popup_was_open_;
  return in;
}

void AppFrameHandler::logic(shell::Frame& frame) { app_->logic(input_of(frame)); }

void AppFrameHandler::ui(shell::Frame& frame) {
  // The widgets count this frame's key presses (repeats included) from the published events.
  kit::set_frame_keys(frame.context, frame.input);
  app_->ui(input_of(frame));
  // An animation on screen (a spinner) keeps the frames coming at about 60 a second.
  if (frame.context.take_animation_request()) frame.shell.repaint().after(std::chrono::milliseconds(16));
  popup_was_open_ = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

std::unique_ptr<App> create_app(shell::Shell& shell, StartupState state, AudioStarter start_audio) {
  ui::install_fonts(shell.context());
  ui::configure_toolkit(shell.context());
  AppDeps deps;
  deps.host = std::make_shared<ShellHost>(shell);
  deps.paths = std::move(state.paths);
  deps.started_at = state.started_at;
  deps.start_audio = std::move(start_audio);
  auto app = App::create(std::move(deps), std::move(state.storage));
  app->audio_wanted = true;
  app->audio_restart_requested = true;
  app->library.request_songs(app->db, app->active_profile_id());
  app->restart_library_scan();
  app->set_run_options(std::move(state.options), state.exit_code);
  if (state.screenshot) app->set_screenshot_request(std::move(*state.screenshot), state.exit_code);
  // The start scale is known now: the first frame bakes the fonts at it, once.
  shell.context().set_zoom(app->run.ui_scale.value_or(app->settings.ui_scale));
  return app;
}

}  // namespace tarlumen::app
