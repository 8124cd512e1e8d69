// The App on a hidden real window for the window-picture tests: a fresh database in a temporary
// folder, filled by the test before the App starts on it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "shell/app_window.hpp"
#include "shell/shell.hpp"
#include "tarlumen/storage/storage.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::app::gallery_test {

struct AppWindow {
  tarlumen::testing::TempDir dir;
  std::unique_ptr<shell::Shell> window;
  std::unique_ptr<AppFrameHandler> handler;
  ExitCodeCell cell;
  App& app() { return handler->app(); }
};

// Opens the window and starts the App over the database `fill` prepared; none (with a test
// failure) when the database or the window cannot be opened.
inline std::unique_ptr<AppWindow> open_app_window(const std::function<void(storage::Storage&)>& fill = {}) {
  auto out = std::make_unique<AppWindow>();
  auto storage = storage::Storage::open(out->dir.path() / "tarlumen.db");
  EXPECT_TRUE(storage.has_value());
  if (!storage) return nullptr;
  if (fill) fill(*storage);
  shell::WindowOptions options;
  options.visible = false;
  auto opened = shell::Shell::open(options);
  EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error().message());
  if (!opened) return nullptr;
  out->window = std::move(*opened);
  const auto& d = out->dir.path();
  out->handler = std::make_unique<AppFrameHandler>(
      create_app(*out->window, StartupState{paths::DataPaths{d, d / "tarlumen.db", d / "songs", d / "logs"},
                                            std::move(*storage), std::chrono::steady_clock::now(), RunOptions{},
                                            std::nullopt, out->cell}));
  return out;
}

}  // namespace tarlumen::app::gallery_test
