// Counts heap allocations made on the current thread while a CountAllocations scope is alive
// (the global operator new of the test binary is replaced in alloc_counter.cpp).
#pragma once

#include <cstddef>

namespace tarlumen::pitch::test_support {

class CountAllocations {
 public:
  CountAllocations();
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;
  std::size_t count() const;
};

}  // namespace tarlumen::pitch::test_support
