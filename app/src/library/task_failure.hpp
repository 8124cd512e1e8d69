// The library's task-pool jobs report a failed result themselves, as the pool's wrapper would:
// ERROR "task failed" under the pool's target, before the result goes to the owner.
#pragma once

#include <string_view>

#include "tarlumen/core/log.hpp"
#include "workers/pool.hpp"

namespace tarlumen::app::library {

inline void log_task_failure(std::string_view error) {
  log::error(workers::kPoolLogTarget, "task failed", {{"error", error}});
}

}  // namespace tarlumen::app::library
