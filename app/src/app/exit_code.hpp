// The exit code of a windowed run: one byte shared between main, the application object and
// the tool modes that decide it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarlumen::app {

// Copies share the same byte; it starts at 0.
class ExitCodeCell {
 public:
  ExitCodeCell() : code_(std::make_shared<std::atomic<std::uint8_t>>(0)) {}
  std::uint8_t get() const { return code_->load(std::memory_order_acquire); }
  void set(std::uint8_t code) { code_->store(code, std::memory_order_release); }

 private:
  std::shared_ptr<std::atomic<std::uint8_t>> code_;
};

}  // namespace tarlumen::app
