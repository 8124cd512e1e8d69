// The App on the window shell: each frame's input, and building the App on the shell.
#include "app/app_window.hpp"

#include <imgui.h>

#include <utility>

#include "kit/widget_support.hpp"
#include "ui/theme.hpp"

namespace tarlumen::app {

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
  app->audio_status.wanted = true;
  app->audio_status.restart_requested = true;
  app->library.request_songs(app->db, app->active_profile_id());
  app->restart_library_scan();
  app->set_run_options(std::move(state.options), state.exit_code);
  if (state.screenshot) app->set_screenshot_request(std::move(*state.screenshot), state.exit_code);
  // The start scale is known now: the first frame bakes the fonts at it, once.
  shell.context().set_zoom(app->run.config.ui_scale.value_or(app->settings.ui_scale));
  return app;
}

}  // namespace tarlumen::app
