// Replacement operator new/delete that count allocations on threads with counting switched on.
#include "alloc_counter.hpp"

#include <cstdlib>
#include <new>

namespace {
// Sends the replaced operators through malloc, aligned_alloc and free, and counts each request
// made while a CountAllocations scope has switched counting on. Both variables are thread-local,
// so other threads neither add to the count nor are slowed by sharing it.
thread_local bool g_counting = false;
thread_local std::size_t g_count = 0;

void* allocate(std::size_t size) {
  if (g_counting) ++g_count;
  // malloc(0) may return null, which would look like a failure here, while operator new must
  // return a non-null pointer.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  if (g_counting) ++g_count;
  const std::size_t a = static_cast<std::size_t>(align);
  // Rounds up to a multiple of the alignment, as aligned_alloc may require: 100 bytes at alignment
  // 64 become 128.
  const std::size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate_aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate_aligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace tarlumen::pitch::test_support {

// Scopes do not nest: an inner one resets the outer count, and its destructor stops the counting
// for both.
CountAllocations::CountAllocations() {
  g_count = 0;
  g_counting = true;
}
CountAllocations::~CountAllocations() { g_counting = false; }
std::size_t CountAllocations::count() const { return g_count; }

}  // namespace tarlumen::pitch::test_support
