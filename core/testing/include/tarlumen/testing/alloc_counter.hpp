// Counts heap allocations made by the current thread while a CountAllocations scope is alive.
// Linking tarlumen::alloc_counter replaces the global operator new/delete and wraps the C
// allocator (-Wl,--wrap=malloc,...), so both kinds of allocation are seen.
#pragma once

#include <cstddef>

namespace tarlumen::testing {

class CountAllocations {
 public:
  CountAllocations();
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;
  std::size_t allocations() const;
  std::size_t frees() const;

 private:
  std::size_t start_alloc_;
  std::size_t start_free_;
};

}  // namespace tarlumen::testing
