// The App on the real window: what main hands over, the frame handler the shell calls twice
// per frame, and create_app. The toolkit side of AppHost is ShellHost.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "app/app.hpp"
#include "app/shell_host.hpp"
#include "platform/cli.hpp"
#include "shell/shell.hpp"

namespace tarlumen::app {

// What main hands over to the application object.
struct StartupState {
  platform::paths::DataPaths paths;
  storage::Storage storage;
  std::chrono::steady_clock::time_point started_at;
  platform::RunOptions options;
  std::optional<platform::ScreenshotRequest> screenshot;
  ExitCodeCell exit_code;
};

// Passes each frame's input to the App: the hidden pass first, then the drawn one.
class AppFrameHandler final : public shell::FrameHandler {
 public:
  explicit AppFrameHandler(std::unique_ptr<App> app) : app_(std::move(app)) {}
  void logic(shell::Frame& frame) override;
  void ui(shell::Frame& frame) override;
  App& app() { return *app_; }

 private:
  AppInput input_of(const shell::Frame& frame) const;
  std::unique_ptr<App> app_;
  bool popup_was_open_ = false;  // at the end of the previous frame
};

// Builds the App on the shell's context (fonts, toolkit style, the App itself), then asks for
// the audio, the song list and a library scan, and hands over the run options.
std::unique_ptr<App> create_app(shell::Shell& shell, StartupState state, AudioStarter start_audio = {});

}  // namespace tarlumen::app
