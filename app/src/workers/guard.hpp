// The one guard at the thread and job boundaries: whatever a job or a thread's loop throws
// becomes a "panic in worker" error under the caller's log target and one more panic on the
// counter. Nothing else in the workers catches; below this, errors are values.
#pragma once

#include <exception>
#include <string_view>
#include <utility>

#include "tarlumen/core/log.hpp"
#include "workers/panic.hpp"

namespace tarlumen::app::workers {

// Runs `fn`; a standard exception logs its what(), anything else "unknown panic".
template <class Fn>
void run_guarded(std::string_view target, Fn&& fn) {
  try {
    std::forward<Fn>(fn)();
  } catch (const std::exception& failure) {
    log::error(target, "panic in worker", {{"message", failure.what()}});
    count_panic();
  } catch (...) {
    log::error(target, "panic in worker", {{"message", "unknown panic"}});
    count_panic();
  }
}

}  // namespace tarlumen::app::workers
