// A repaint request callable from any thread. Worker threads (analysis, database, task pool)
// hold one so they can wake the interface without knowing anything about the GUI; the window
// shell supplies the real function, tests use the default no-op.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tarlumen {

class Repaint {
 public:
  using Function = std::function<void(std::chrono::milliseconds delay)>;

  Repaint() = default;
  // The function must itself be safe to call from any thread.
  explicit Repaint(Function fn) : fn_(std::make_shared<const Function>(std::move(fn))) {}

  void now() const { after(std::chrono::milliseconds(0)); }
  void after(std::chrono::milliseconds delay) const {
    if (fn_ && *fn_) (*fn_)(delay);
  }

 private:
  std::shared_ptr<const Function> fn_;
};

}  // namespace tarlumen
