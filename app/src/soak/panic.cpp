// The terminate hook that feeds the workers' panic counter during a soak run.
#include <cstdlib>
#include <exception>
#include <mutex>

#include "soak/soak.hpp"
#include "workers/panic.hpp"

namespace tarlumen::app::soak {
namespace {

std::terminate_handler g_previous = nullptr;

[[noreturn]] void counting_terminate() {
  workers::count_panic();
  if (g_previous != nullptr) g_previous();
  std::abort();
}

}  // namespace

void install_panic_hook() {
  static std::once_flag once;
  std::call_once(once, [] { g_previous = std::set_terminate(counting_terminate); });
}

}  // namespace tarlumen::app::soak
