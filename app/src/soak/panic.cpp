// The process-wide panic counter and the terminate hook that feeds it.
#include <atomic>
#include <exception>
#include <mutex>

#include "soak/soak.hpp"

namespace tarlumen::app::soak {
namespace {

std::atomic<std::uint64_t> g_panics{0};
std::terminate_handler g_previous = nullptr;

[[noreturn]] void counting_terminate() {
  count_panic();
  if (g_previous != nullptr) g_previous();
  std::abort();
}

}  // namespace

void count_panic() { g_panics.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t panic_count() { return g_panics.load(std::memory_order_relaxed); }

void install_panic_hook() {
  static std::once_flag once;
  std::call_once(once, [] { g_previous = std::set_terminate(counting_terminate); });
}

}  // namespace tarlumen::app::soak
