// The tests' wait on other threads: returns when the condition holds, steps until then, and
// names what it waited for when it gives up.
#include "tarlumen/testing/wait.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace tarlumen::testing {
namespace {

using namespace std::chrono_literals;

TEST(WaitUntil, StepsUntilTheConditionHoldsAndNoMore) {
  int steps = 0;
  EXPECT_TRUE(wait_until("nothing", [] { return true; }, [&] { ++steps; }));
  EXPECT_EQ(steps, 0) << "a condition that already holds runs no step";
  EXPECT_TRUE(wait_until("three steps", [&] { return steps == 3; }, [&] { ++steps; }));
  EXPECT_EQ(steps, 3);

  std::atomic<bool> set{false};
  std::thread other([&] {
    std::this_thread::sleep_for(5ms);
    set = true;
  });
  EXPECT_TRUE(wait_until("the other thread", [&] { return set.load(); }));
  other.join();
}

TEST(WaitUntil, GivingUpNamesWhatWasAwaited) {
  const ::testing::AssertionResult result = detail::wait_until(20ms, "the reply", [] { return false; }, [] {});
  EXPECT_FALSE(result);
  EXPECT_STREQ(result.message(), "gave up after 0.02 s waiting for the reply");
}

}  // namespace
}  // namespace tarlumen::testing
