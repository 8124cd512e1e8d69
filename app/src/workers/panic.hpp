// The process-wide panic counter: one more for every exception the workers' guard catches
// (and, in a soak run, for one reaching std::terminate). The soak mode reads it for its verdict.
#pragma once

#include <cstdint>

namespace tarlumen::app::workers {

// One more panic; safe from any thread.
void count_panic();
std::uint64_t panic_count();

}  // namespace tarlumen::app::workers
