// The workers' guard: what it catches becomes one "panic in worker" line under the caller's
// target and one more panic on the counter; a job that returns leaves both alone.
#include "workers/guard.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app::workers {
namespace {

using tarlumen::testing::LogCapture;

TEST(RunGuarded, ACaughtFailureIsLoggedUnderTheCallersTargetAndCounted) {
  struct Case {
    std::function<void()> job;
    std::string message;
    const char* why;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("boom"); }, "boom", "a standard exception logs its what()"},
      {[] { throw 42; }, "unknown panic", "anything else has a fixed text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    LogCapture capture;
    const std::uint64_t before = panic_count();
    run_guarded("tarlumen_app::workers::test", c.job);
    const log::Record line = capture.once("panic in worker");
    EXPECT_EQ(line.level, log::Level::Error);
    EXPECT_EQ(line.target, "tarlumen_app::workers::test");
    EXPECT_EQ(line.field("message"), c.message);
    EXPECT_EQ(panic_count(), before + 1);
  }
}

TEST(RunGuarded, AJobThatReturnsIsNeitherLoggedNorCounted) {
  LogCapture capture;
  const std::uint64_t before = panic_count();
  bool ran = false;
  run_guarded("tarlumen_app::workers::test", [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(capture.count("panic in worker"), 0U);
  EXPECT_EQ(panic_count(), before);
}

}  // namespace
}  // namespace tarlumen::app::workers
