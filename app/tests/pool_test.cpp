// The task pool: worker names, results and lost jobs, the exception guard, repaints, and
// what happens to queued work when the pool is let go.
#include "workers/pool.hpp"

#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "db_test_support.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::app::workers {
namespace {

using app::testing::RepaintCounter;
using tarlumen::testing::LogCapture;

// Starts small pools, posts jobs with spawn and checks what comes back through task handles, the
// captured log and the repaint counter. wait_for polls a handle and yields between tries until a
// value or an error arrives; it has no time limit, so a job that never answers hangs its test. A
// result can be taken once, and a later poll gives nothing. Threads are lined up with a latch, a
// promise or a later job in the queue, not with sleeps.
template <typename T>
std::expected<T, WorkerError> wait_for(TaskHandle<T>& handle) {
  for (;;) {
    if (auto result = handle.poll()) return std::move(*result);
    std::this_thread::yield();
  }
}

std::string current_thread_name() {
  // Linux limits a thread name to 16 bytes with the final zero; "tarlumen-task-0" has 15
  // characters and just fits.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

const std::unexpected<WorkerError> lost{WorkerError{WorkerError::Kind::Internal, {}}};

TEST(TaskPool, ZeroThreadsMeansOneWorker) {
  auto pool = TaskPool::start(0, Repaint());
  EXPECT_EQ(pool.thread_count(), 1U);
  auto name = pool.spawn([] { return current_thread_name(); });
  EXPECT_EQ(wait_for(name), "tarlumen-task-0");
}

TEST(TaskPool, TwoWorkersRunJobsAtTheSameTimeUnderTheirNames) {
  auto pool = TaskPool::start(2, Repaint());
  // Shared ownership lets both copies of the job use one latch, whichever finishes last.
  auto both_running = std::make_shared<std::latch>(2);
  auto job = [both_running] {
    both_running->arrive_and_wait();  // only returns when the two jobs run side by side
    return current_thread_name();
  };
  auto first = pool.spawn(job);
  auto second = pool.spawn(job);
  // A set, because either worker may take either job; only the pair of names is certain.
  const std::set<std::string> names = {*wait_for(first), *wait_for(second)};
  EXPECT_EQ(names, (std::set<std::string>{"tarlumen-task-0", "tarlumen-task-1"}));
  EXPECT_TRUE(first.finished());
  EXPECT_FALSE(first.poll());  // one result, then nothing

  auto nothing = pool.spawn([] {});
  EXPECT_TRUE(wait_for(nothing));
}

TEST(TaskPool, WithoutThreadsEveryPostIsLoggedAndLost) {
  LogCapture capture;
  // This function takes the place of thread creation and throws as std::thread does when the
  // system has no threads left. Two workers were asked for, so two failures are logged and start
  // still returns a pool.
  auto pool = TaskPool::start(2, Repaint(), [](std::move_only_function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
  });
  EXPECT_EQ(pool.thread_count(), 0U);
  const auto failures = capture.with_message("cannot start a task thread");
  ASSERT_EQ(failures.size(), 2U);
  EXPECT_EQ(failures[0].level, log::Level::Error);
  EXPECT_EQ(failures[0].target, "tarlumen_app::workers::pool");
  EXPECT_FALSE(failures[0].field("error").empty());

  bool ran = false;
  auto first = pool.spawn([&ran] { return ran = true; });
  auto second = pool.spawn([] { return 2; });
  EXPECT_EQ(capture.count("the task pool has no threads"), 2U);
  // Polled directly without waiting: with no worker to run the job, the error is already in the
  // handle when spawn returns.
  EXPECT_EQ(first.poll(), lost);
  EXPECT_FALSE(first.poll());
  EXPECT_EQ(second.poll(), lost);
  EXPECT_FALSE(ran);
}

TEST(TaskPool, AfterShutdownPostsAreNotRunning) {
  LogCapture capture;
  auto pool = TaskPool::start(1, Repaint());
  pool.shutdown();
  auto handle = pool.spawn([] { return 1; });
  EXPECT_EQ(capture.count("the task pool is not running"), 1U);
  EXPECT_EQ(handle.poll(), lost);
}

TEST(TaskPool, FailingJobIsLoggedLostAndTheWorkerGoesOn) {
  LogCapture capture;
  RepaintCounter repaints;
  auto pool = TaskPool::start(1, repaints.handle());
  auto standard = pool.spawn([]() -> int { throw std::runtime_error("boom"); });
  auto other = pool.spawn([]() -> int { throw 42; });
  auto next = pool.spawn([] { return 7; });
  // The single worker reaches this third job only after both throwing jobs, so the value 7 shows
  // that the same worker survived them.
  EXPECT_EQ(wait_for(next), 7);
  EXPECT_EQ(wait_for(standard), lost);
  EXPECT_EQ(wait_for(other), lost);
  const auto panics = capture.with_message("panic in worker");
  ASSERT_EQ(panics.size(), 2U);
  EXPECT_EQ(panics[0].level, log::Level::Error);
  EXPECT_EQ(panics[0].target, "tarlumen_app::workers::pool");
  EXPECT_EQ(panics[0].field("message"), "boom");
  // A thrown int is not a std::exception and has no text of its own, hence the fixed words.
  EXPECT_EQ(panics[1].field("message"), "unknown panic");

  // A repaint request after every job, failed or not: the last one follows the reply.
  while (repaints.count->load() < 3) std::this_thread::yield();
  auto last = pool.spawn([] { return 0; });
  wait_for(last);
  while (repaints.count->load() < 4) std::this_thread::yield();
  EXPECT_EQ(repaints.count->load(), 4);
}

TEST(TaskPool, AFailureOutsideTheJobIsLoggedAndEndsOnlyThatWorker) {
  LogCapture capture;
  std::atomic<int> calls{0};
  // The repaint request runs outside the job's guard; the first one throws.
  auto pool = TaskPool::start(1, Repaint([&calls](std::chrono::milliseconds) {
                                if (calls.fetch_add(1) == 0) throw std::runtime_error("repaint failed");
                              }));
  auto first = pool.spawn([] { return 1; });
  EXPECT_EQ(wait_for(first), 1);
  // The reply is sent before the repaint request that throws, so having the result does not mean
  // that the log entry is there yet.
  ASSERT_TRUE(tarlumen::testing::wait_until("the worker's panic", [&] { return !capture.with_message("panic in worker").empty(); }));
  const auto panics = capture.with_message("panic in worker");
  ASSERT_EQ(panics.size(), 1U);
  EXPECT_EQ(panics[0].level, log::Level::Error);
  EXPECT_EQ(panics[0].target, "tarlumen_app::workers::pool");
  EXPECT_EQ(panics[0].field("message"), "repaint failed");
}

TEST(TaskPool, DroppedHandleDoesNotStopItsJob) {
  auto pool = TaskPool::start(1, Repaint());
  auto ran = std::make_shared<std::atomic<bool>>(false);
  pool.spawn([ran] { ran->store(true); });  // the handle dies at once
  // With one worker this second job runs after the first, so its reply proves that the first one
  // is done.
  auto after = pool.spawn([] {});
  wait_for(after);
  EXPECT_TRUE(ran->load());
}

TEST(TaskPool, QueuedJobsStillRunAfterThePoolIsDropped) {
  auto gate = std::make_shared<std::promise<void>>();
  auto released = gate->get_future().share();
  auto count = std::make_shared<std::atomic<int>>(0);
  auto finished = std::make_shared<std::promise<void>>();
  auto all_done = finished->get_future();
  {
    auto pool = TaskPool::start(1, Repaint());
    // Holds the only worker, so the three counting jobs and the last one are still queued when the
    // pool leaves its scope.
    pool.spawn([released] { released.wait(); });
    for (int i = 0; i < 3; ++i) pool.spawn([count] { count->fetch_add(1); });
    pool.spawn([finished] { finished->set_value(); });
  }  // dropped without waiting for the worker
  // Opened only after the scope has ended: a pool that waited for its worker on destruction would
  // never get here.
  gate->set_value();
  // The time limit turns lost jobs into a failed test, where a plain wait would hang.
  ASSERT_EQ(all_done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(count->load(), 3);
}

}  // namespace
}  // namespace tarlumen::app::workers
