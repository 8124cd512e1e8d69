// The App on a hidden real window for the window-picture tests: a fresh database in a temporary
// folder, filled by the test before the App starts on it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gallery_support.hpp"
#include "results_fixtures.hpp"
#include "app/app_window.hpp"
#include "shell/shell.hpp"
#include "tarlumen/storage/storage.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::app::gallery_test {

struct AppWindow {
  tarlumen::testing::TempDir dir;
  std::unique_ptr<shell::Shell> window;
  ExitCodeCell cell;
  std::unique_ptr<AppFrameHandler> handler;
  App& app() { return handler->app(); }

  // A running audio service without devices in place of the start-up one: no device toast.
  void still_audio() {
    app().audio_status.restart_requested = false;
    app().audio = testing::still_audio_port();
  }

  // Renders `frames` frames and writes the last one to `png`; empty when that fails.
  shell::RgbaImage render(int width, int height, int frames, const std::string& png) {
    return render_png(*window, *handler, width, height, frames, png);
  }
};

struct AppWindowSetup {
  bool styled = false;  // our fonts and toolkit style installed on the window before the App starts
  platform::RunOptions run{};
  AudioStarter start_audio{};  // none: the App's own
};

// Opens the window and starts the App over the database `fill` prepared; none (with a test
// failure) when the database or the window cannot be opened.
inline std::unique_ptr<AppWindow> open_app_window(const std::function<void(storage::Storage&)>& fill = {},
                                                  const AppWindowSetup& setup = {}) {
  auto out = std::make_unique<AppWindow>();
  auto storage = storage::Storage::open(out->dir.path() / "tarlumen.db");
  EXPECT_TRUE(storage.has_value());
  if (!storage) return nullptr;
  if (fill) fill(*storage);
  if (setup.styled) {
    out->window = open_hidden_shell();
    if (!out->window) return nullptr;
  } else {
    shell::WindowOptions options;
    options.visible = false;
    auto opened = shell::Shell::open(options);
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error().message());
    if (!opened) return nullptr;
    out->window = std::move(*opened);
  }
  const auto& d = out->dir.path();
  out->handler = std::make_unique<AppFrameHandler>(
      create_app(*out->window,
                 StartupState{platform::paths::DataPaths{d, d / "tarlumen.db", d / "songs", d / "logs"}, std::move(*storage),
                              std::chrono::steady_clock::now(), setup.run, std::nullopt, out->cell},
                 setup.start_audio));
  return out;
}

// Creates "Anna" with the settings `json` as the active profile; her id.
inline std::int64_t add_profile_with_settings(storage::Storage& storage, const std::string& json) {
  auto profile = storage.create_profile("Anna", 1);
  EXPECT_TRUE(profile.has_value());
  if (!profile) return 0;
  EXPECT_TRUE(storage.set_profile_settings(profile->id, json).has_value());
  EXPECT_TRUE(storage.set_app_state("active_profile_id", std::to_string(profile->id)).has_value());
  return profile->id;
}

}  // namespace tarlumen::app::gallery_test
