/*
 * Asks the operating system for the process's CPU time and the online processor count, turning a
 * failed CPU query into no value.
 */
#include "platform/process_cpu.hpp"

#include <time.h>
#include <unistd.h>

namespace tarlumen::app::platform {

std::optional<std::chrono::nanoseconds> process_cpu_time() {
  timespec ts{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return std::nullopt;
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

std::uint64_t processor_count() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure, which becomes 1.
  return online <= 0 ? 1 : static_cast<std::uint64_t>(online);
}

}  // namespace tarlumen::app::platform
