// Waiting in tests for what another thread decides (a database reply, a pool job, the audio
// service, the analysis thread): by a condition and one deadline, never by a number of frames
// or sleeps. A passing test returns as soon as its condition holds, so the deadline is generous.
//
//   ASSERT_TRUE(tarlumen::testing::wait_until("the saved calibration",
//                                             [&] { return app->calibration_received; },
//                                             [&] { h.frame(); }));
#pragma once

#include <chrono>
#include <concepts>
#include <string_view>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace tarlumen::testing {

// The one deadline of every wait, however loaded the machine or slow the sanitizer.
inline constexpr std::chrono::seconds kWaitDeadline{20};

// The wait with its own limit, for the helper's own test; tests use wait_until below.
namespace detail {
template <std::predicate Done, std::invocable Step>
::testing::AssertionResult wait_until(std::chrono::milliseconds limit, std::string_view what, Done&& done,
                                      Step&& step) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return ::testing::AssertionFailure() << "gave up after " << std::chrono::duration<double>(limit).count()
                                           << " s waiting for " << what;
    }
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ::testing::AssertionSuccess();
}
}  // namespace detail

// Checks `done`; while it does not hold, runs `step` (a frame, a pump of the App, a poll) and
// sleeps a millisecond so the awaited thread gets the CPU. Fails, naming `what`, when the
// deadline passes first. `done` is checked before the first step: a condition that already
// holds runs no step.
template <std::predicate Done, std::invocable Step>
::testing::AssertionResult wait_until(std::string_view what, Done&& done, Step&& step) {
  return detail::wait_until(kWaitDeadline, what, std::forward<Done>(done), std::forward<Step>(step));
}

// The same without a step: for a condition that another thread makes true by itself.
template <std::predicate Done>
::testing::AssertionResult wait_until(std::string_view what, Done&& done) {
  return wait_until(what, std::forward<Done>(done), [] {});
}

}  // namespace tarlumen::testing
