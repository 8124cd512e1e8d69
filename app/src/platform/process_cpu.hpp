// What the soak run reads of the process: its CPU time (kernel + user, all threads) and the
// number of processors online.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace tarlumen::app::platform {

// None when the system cannot tell.
std::optional<std::chrono::nanoseconds> process_cpu_time();
// At least 1.
std::uint64_t processor_count();

}  // namespace tarlumen::app::platform
