// The panic counter: a relaxed atomic, since readers only compare totals between records.
#include "workers/panic.hpp"

#include <atomic>

namespace tarlumen::app::workers {
namespace {

std::atomic<std::uint64_t> g_panics{0};

}  // namespace

void count_panic() { g_panics.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t panic_count() { return g_panics.load(std::memory_order_relaxed); }

}  // namespace tarlumen::app::workers
