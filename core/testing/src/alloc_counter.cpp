// Counting replacements of the global allocation functions for the allocation check.
#include "tarlumen/testing/alloc_counter.hpp"

#include <cstdlib>
#include <new>

extern "C" {
// With --wrap=malloc the linker sends calls of malloc to __wrap_malloc and resolves __real_malloc
// to the actual allocator. The same holds for the other three.
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t n, std::size_t size);
void* __real_realloc(void* p, std::size_t size);
void __real_free(void* p);
}

namespace {

// Thread-local state keeps the work of other threads out of the count and needs no atomics.
thread_local bool counting = false;
thread_local std::size_t allocs = 0;
thread_local std::size_t frees_ = 0;

void note_alloc() {
  if (counting) ++allocs;
}
void note_free(void* p) {
  // Freeing null releases nothing, so it is not counted.
  if (counting && p != nullptr) ++frees_;
}

// The throwing forms of operator new must not return null; the nothrow forms below skip this
// check.
void* checked(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* aligned(std::size_t size, std::align_val_t al) {
  const std::size_t a = static_cast<std::size_t>(al);
  // Rounds up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at alignment 16
  // become 32. Size 0 takes one full alignment unit.
  const std::size_t rounded = (size + a - 1) / a * a;
  return std::aligned_alloc(a, rounded == 0 ? a : rounded);
}

}  // namespace

extern "C" {
void* __wrap_malloc(std::size_t size) {
  note_alloc();
  return __real_malloc(size);
}
void* __wrap_calloc(std::size_t n, std::size_t size) {
  note_alloc();
  return __real_calloc(n, size);
}
void* __wrap_realloc(void* p, std::size_t size) {
  // Counts as one allocation and no free, even when the block moves.
  note_alloc();
  return __real_realloc(p, size);
}
void __wrap_free(void* p) {
  note_free(p);
  __real_free(p);
}
}

void* operator new(std::size_t size) {
  note_alloc();
  // malloc(0) may return null, which checked() would take for exhausted memory, so at least one
  // byte is requested.
  return checked(__real_malloc(size == 0 ? 1 : size));
}
void* operator new[](std::size_t size) {
  note_alloc();
  return checked(__real_malloc(size == 0 ? 1 : size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  note_alloc();
  return __real_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  note_alloc();
  return __real_malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t al) {
  note_alloc();
  return checked(aligned(size, al));
}
void* operator new[](std::size_t size, std::align_val_t al) {
  note_alloc();
  return checked(aligned(size, al));
}
void operator delete(void* p) noexcept {
  note_free(p);
  // Calls the real free directly; going through free would count the release a second time in
  // __wrap_free.
  __real_free(p);
}
void operator delete[](void* p) noexcept {
  note_free(p);
  __real_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  note_free(p);
  __real_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  note_free(p);
  __real_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  note_free(p);
  // Memory from aligned_alloc is released with plain free, so the aligned forms need no path of
  // their own.
  __real_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  note_free(p);
  __real_free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  note_free(p);
  __real_free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  note_free(p);
  __real_free(p);
}

namespace tarlumen::testing {

// The counters are never reset; the scope remembers where they stood. With 100 at the start and
// 103 now, allocations() gives 3. The results must be read on the thread that created the scope.
CountAllocations::CountAllocations() : start_alloc_(allocs), start_free_(frees_) { counting = true; }
CountAllocations::~CountAllocations() { counting = false; }
std::size_t CountAllocations::allocations() const { return allocs - start_alloc_; }
std::size_t CountAllocations::frees() const { return frees_ - start_free_; }

}  // namespace tarlumen::testing
