// Shared by the database-thread tests: a fresh database file per test and a worker started on it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "tarlumen/testing/temp_dir.hpp"
#include "workers/db.hpp"

namespace tarlumen::app::testing {

inline storage::Storage open_storage(const tarlumen::testing::TempDir& dir) {
  auto opened = storage::Storage::open(dir.path() / "tarlumen.db");
  if (!opened) throw std::runtime_error(opened.error().message());
  return std::move(*opened);
}

// Counts repaint requests from any thread.
struct RepaintCounter {
  std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
  Repaint handle() const {
    return Repaint([count = count](std::chrono::milliseconds) { count->fetch_add(1); });
  }
};

}  // namespace tarlumen::app::testing
