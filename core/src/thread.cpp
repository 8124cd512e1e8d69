/*
 * Shortens a thread name to 15 bytes without splitting a code point and gives it to the calling
 * thread; Linux refuses longer names.
 */
#include "tarlumen/core/thread.hpp"

#include <pthread.h>

#include "tarlumen/core/text.hpp"

namespace tarlumen {

std::string os_thread_name(std::string_view full_name) {
  constexpr std::size_t limit = 15;
  std::string_view cut = full_name;
  // The limit is in bytes, so code points are dropped one by one: eight two-byte letters, 16
  // bytes, become seven, 14 bytes.
  std::size_t points = text::code_point_count(full_name);
  while (cut.size() > limit && points > 0) cut = text::take_code_points(full_name, --points);
  return std::string(cut);
}

bool set_current_thread_name(std::string_view full_name) {
  const std::string name = os_thread_name(full_name);
  return pthread_setname_np(pthread_self(), name.c_str()) == 0;
}

}  // namespace tarlumen
