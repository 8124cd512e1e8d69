// Diagnostic text of the ring handles; the ring itself is a header-only template.
#include "tarlumen/audio/rt/ring.hpp"

#include <cstdio>

namespace tarlumen::audio::ring_detail {

std::string arc_text(const void* ptr) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "ArcRingBuffer { ptr: %p }", ptr);
  return buf;
}

std::string handle_text(const void* ptr, std::size_t cached_head, std::size_t cached_tail) {
  return "{ buffer: " + arc_text(ptr) + ", cached_head: " + std::to_string(cached_head) +
         ", cached_tail: " + std::to_string(cached_tail) + " }";
}

}  // namespace tarlumen::audio::ring_detail
