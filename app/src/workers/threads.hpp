// How the workers start their threads. The default is a plain std::thread; tests pass a
// starter that fails to see what a pool or worker does without its threads.
#pragma once

#include <functional>
#include <thread>

namespace tarlumen::app::workers {

// Starts `entry` on a new thread or throws std::system_error, as std::thread does.
using ThreadStarter = std::function<std::thread(std::move_only_function<void()> entry)>;

inline std::thread start_std_thread(std::move_only_function<void()> entry) { return std::thread(std::move(entry)); }

}  // namespace tarlumen::app::workers
