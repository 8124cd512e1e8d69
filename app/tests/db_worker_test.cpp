// The database thread: order, failure texts, the exception guard, slow jobs, repaints and what
// requests and blocking calls do once the thread is gone.
#include "workers/db.hpp"
#include "workers/pool.hpp"
#include "workers/request_state.hpp"

#include <pthread.h>

#include <gtest/gtest.h>

#include <future>
#include <system_error>
#include <thread>
#include <vector>

#include "db_test_support.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app::workers {
namespace {

using app::testing::RepaintCounter;
using tarlumen::testing::TempDir;
using storage::StorageError;
using tarlumen::testing::LogCapture;
using Result = std::expected<int, StorageError>;
using Clock = std::chrono::steady_clock;

// Polls until the reply answers; the database thread asks for nothing else meanwhile.
template <typename T>
workers::Reply<T> wait_for(DbReply<T>& reply) {
  for (;;) {
    if (auto result = reply.poll()) return std::move(*result);
    std::this_thread::yield();
  }
}

class DbWorkerTest : public ::testing::Test {
 protected:
  DbWorker start(DbWorkerOptions options = {}) {
    return DbWorker::start(app::testing::open_storage(dir_), repaint_.handle(), std::move(options));
  }

  TempDir dir_;
  RepaintCounter repaint_;
  LogCapture capture_;
};

TEST(DbErrorText, FiveFixedTextsAndTheDiagnosticForm) {
  struct Case {
    StorageError error;
    const char* text;
    const char* debug;
  };
  const Case cases[] = {
      {StorageError::schema_too_new(2, 1), "database is from a newer version", "SchemaTooNew { found: 2, supported: 1 }"},
      {StorageError::not_found(), "record not found", "NotFound"},
      {StorageError::duplicate_name(), "profile name is already used", "DuplicateName"},
      {StorageError::invalid("library root"), "invalid value", R"(Invalid("library root"))"},
      {StorageError::db("near \"x\":\nsyntax error"), "database error", R"(Db("near \"x\":\nsyntax error"))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workers::reply_text(workers::from_storage(c.error)), c.text) << c.debug;
    EXPECT_EQ(workers::debug_text(c.error), c.debug);
  }
  // The two kinds that do not come from the store.
  EXPECT_EQ(workers::reply_text({WorkerError::Kind::Internal, {}}), "internal error");
  EXPECT_EQ(workers::reply_text(job_error("cannot read the song file")), "cannot read the song file");
}

TEST_F(DbWorkerTest, FailedJobRepliesTheFixedTextAndLogsTheFullOne) {
  auto worker = start();
  auto reply = worker.call([](storage::Storage&) -> Result { return std::unexpected(StorageError::db("disk I/O error")); });
  EXPECT_EQ(reply, std::unexpected(WorkerError{WorkerError::Kind::Database, {}}));
  const auto record = capture_.once("db job failed");
  EXPECT_EQ(record.level, log::Level::Error);
  EXPECT_EQ(record.target, "tarlumen_app::workers::db");
  EXPECT_EQ(record.field("error"), "database error: disk I/O error");
}

TEST_F(DbWorkerTest, JobsRunInPostingOrderOnTheNamedThreadBeforeTheStop) {
  auto worker = start();
  std::vector<int> order;  // touched only by the database thread until the join
  std::string thread_name;
  std::vector<DbReply<int>> replies;
  for (int i = 0; i < 50; ++i) {
    replies.push_back(worker.request([i, &order, &thread_name](storage::Storage&) -> Result {
      order.push_back(i);
      if (i == 0) {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        thread_name = name;
      }
      return i;
    }));
  }
  worker.shutdown();
  std::vector<int> expected;
  for (int i = 0; i < 50; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(thread_name, "tarlumen-db");
  for (int i = 0; i < 50; ++i) EXPECT_EQ(replies[i].poll(), Result::value_type(i));
  EXPECT_EQ(*repaint_.count, 50);  // one repaint request after every job

  // Started and stopped once each, and every job's reply was sent before the stop log.
  const auto records = capture_.records();
  EXPECT_EQ(capture_.count("database thread started"), 1U);
  EXPECT_EQ(records.back().message, "database thread stopped");
}

TEST_F(DbWorkerTest, PollYieldsNothingBeforeTheJobAndNothingAfterTheOneResult) {
  auto worker = start();
  std::promise<void> gate;
  auto released = gate.get_future().share();
  auto blocker = worker.request([released](storage::Storage&) -> Result {
    released.wait();
    return 1;
  });
  auto reply = worker.request([](storage::Storage&) -> Result { return 2; });
  EXPECT_FALSE(reply.poll());
  EXPECT_FALSE(reply.done());
  gate.set_value();
  EXPECT_EQ(wait_for(reply), 2);
  EXPECT_TRUE(reply.done());
  EXPECT_FALSE(reply.poll());
  EXPECT_FALSE(reply.poll());
  EXPECT_EQ(blocker.poll(), 1);  // FIFO: the first one answered before the second
}

TEST_F(DbWorkerTest, ThrowingJobsAreLoggedTheRequesterSeesInternalErrorAndTheNextJobRuns) {
  auto worker = start();
  auto standard = worker.request([](storage::Storage&) -> Result { throw std::runtime_error("boom"); });
  auto other = worker.request([](storage::Storage&) -> Result { throw 42; });
  auto next = worker.call([](storage::Storage&) -> Result { return 7; });
  EXPECT_EQ(next, 7);
  EXPECT_EQ(wait_for(standard), std::unexpected(WorkerError{WorkerError::Kind::Internal, {}}));
  EXPECT_EQ(wait_for(other), std::unexpected(WorkerError{WorkerError::Kind::Internal, {}}));
  const auto panics = capture_.with_message("panic in worker");
  ASSERT_EQ(panics.size(), 2U);
  EXPECT_EQ(panics[0].level, log::Level::Error);
  EXPECT_EQ(panics[0].field("message"), "boom");
  EXPECT_EQ(panics[1].field("message"), "unknown panic");
  EXPECT_EQ(capture_.count("db job failed"), 0U);
  // A throwing call does not hang its caller either.
  EXPECT_EQ(worker.call([](storage::Storage&) -> Result { throw std::logic_error("x"); }),
            std::unexpected(WorkerError{WorkerError::Kind::Internal, {}}));
}

TEST_F(DbWorkerTest, SlowJobIsReportedOnlyAboveFiftyMilliseconds) {
  // The jobs move the injected clock forward by their "run time".
  auto now = std::make_shared<std::atomic<std::int64_t>>(0);
  const auto base = Clock::now();
  DbWorkerOptions options;
  options.clock = [now, base] { return base + std::chrono::microseconds(now->load()); };
  auto worker = start(std::move(options));
  const auto run_for = [&](std::int64_t us, bool fail = false) {
    capture_.clear();
    auto reply = worker.call([now, us, fail](storage::Storage&) -> Result {
      now->fetch_add(us);
      if (fail) return std::unexpected(StorageError::not_found());
      return 0;
    });
    (void)reply;
    worker.call([](storage::Storage&) -> Result { return 0; });  // its own report is after ours
    return capture_.with_message("slow db job");
  };
  EXPECT_TRUE(run_for(50'000).empty());
  EXPECT_TRUE(run_for(-5'000'000).empty());  // a clock that went back counts as zero
  auto slow = run_for(51'000);
  ASSERT_EQ(slow.size(), 1U);
  EXPECT_EQ(slow[0].level, log::Level::Debug);
  EXPECT_EQ(slow[0].field("elapsed_ms"), "51");
  slow = run_for(51'900, true);  // failed jobs are measured too; fractions are dropped
  ASSERT_EQ(slow.size(), 1U);
  EXPECT_EQ(slow[0].field("elapsed_ms"), "51");
}

TEST_F(DbWorkerTest, RequestAfterShutdownLogsOnceAndFirstPollIsInternalError) {
  auto worker = start();
  worker.shutdown();
  capture_.clear();
  auto reply = worker.request([](storage::Storage&) -> Result { return 1; });
  const auto record = capture_.once("the database thread is not running");
  EXPECT_EQ(record.level, log::Level::Error);
  EXPECT_EQ(reply.poll(), std::unexpected(WorkerError{WorkerError::Kind::Internal, {}}));
  EXPECT_FALSE(reply.poll());
}

TEST_F(DbWorkerTest, CallAfterShutdownReturnsInternalErrorAtOnce) {
  auto worker = start();
  worker.shutdown();
  capture_.clear();
  EXPECT_EQ(worker.call([](storage::Storage&) -> Result { return 1; }), std::unexpected(WorkerError{WorkerError::Kind::Internal, {}}));
  EXPECT_EQ(capture_.once("the database thread is not running").level, log::Level::Debug);
}

TEST_F(DbWorkerTest, JobsQueuedBehindTheStopRequestAreDroppedAndTheirRepliesClose) {
  auto worker = start();
  auto client = worker.client();
  std::promise<void> gate;
  auto released = gate.get_future().share();
  worker.request([released](storage::Storage&) -> Result {
    released.wait();
    return 0;
  });
  ASSERT_TRUE(client.send_stop());
  bool ran = false;
  auto behind = client.request([&ran](storage::Storage&) -> Result {
    ran = true;
    return 1;
  });
  std::thread waiter([&] {
    // Blocks until the thread has ended and dropped the job: never hangs.
    EXPECT_EQ(client.call([](storage::Storage&) -> Result { return 2; }), std::unexpected(WorkerError{WorkerError::Kind::Internal, {}}));
  });
  gate.set_value();
  worker.shutdown();
  waiter.join();
  EXPECT_EQ(behind.poll(), std::unexpected(WorkerError{WorkerError::Kind::Internal, {}}));
  EXPECT_FALSE(ran);
}

TEST_F(DbWorkerTest, CallRacingShutdownNeverHangs) {
  for (int round = 0; round < 20; ++round) {
    auto worker = start();
    auto client = worker.client();
    std::promise<void> stopped;
    auto caller_done = stopped.get_future();
    std::thread caller([&] {
      // Calls until one fails because the thread is gone.
      while (client.call([](storage::Storage&) -> Result { return 0; })) {
      }
      stopped.set_value();
    });
    std::this_thread::yield();
    worker.shutdown();
    // A hung call would block the join for ever: wait a bounded time, and stop the test
    // program with the failure rather than hang it.
    if (caller_done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "a call still waits 30 s after the shutdown, round " << round;
      std::abort();
    }
    caller.join();
  }
}

TEST_F(DbWorkerTest, FailedStartLeavesEveryRequestFailingSoft) {
  DbWorkerOptions options;
  options.start_thread = [](std::move_only_function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
  };
  {
    auto worker = start(std::move(options));
    EXPECT_FALSE(worker.running());
    EXPECT_EQ(capture_.once("cannot start the database thread").level, log::Level::Error);
    EXPECT_FALSE(capture_.once("cannot start the database thread").field("error").empty());
    auto reply = worker.request([](storage::Storage&) -> Result { return 1; });
    EXPECT_EQ(reply.poll(), std::unexpected(WorkerError{WorkerError::Kind::Internal, {}}));
    EXPECT_EQ(worker.call([](storage::Storage&) -> Result { return 1; }), std::unexpected(WorkerError{WorkerError::Kind::Internal, {}}));
    EXPECT_EQ(capture_.with_message("the database thread is not running").size(), 2U);
  }  // the destructor sends nothing anyone receives and waits for nothing
  EXPECT_EQ(capture_.count("the database thread panicked"), 0U);
  // The Storage went with the failed start: the file opens again at once.
  EXPECT_TRUE(storage::Storage::open(dir_.path() / "tarlumen.db"));
}

TEST_F(DbWorkerTest, ThreadThatDiesIsReportedAtShutdownAndLaterRequestsFailSoft) {
  // Only the loop's own steps can end the thread; a failing repaint handle is one of them.
  auto worker = DbWorker::start(app::testing::open_storage(dir_), Repaint([](std::chrono::milliseconds) {
                                  throw std::runtime_error("no window");
                                }));
  EXPECT_EQ(worker.call([](storage::Storage&) -> Result { return 1; }), 1);
  // The thread is gone (or going): this call gets "internal error" and does not hang.
  EXPECT_EQ(worker.call([](storage::Storage&) -> Result { return 2; }), std::unexpected(WorkerError{WorkerError::Kind::Internal, {}}));
  EXPECT_EQ(capture_.count("panic in worker"), 0U);
  worker.shutdown();
  EXPECT_EQ(capture_.once("the database thread panicked").level, log::Level::Error);
  worker.shutdown();  // a second shutdown waits for nothing and reports nothing
  EXPECT_EQ(capture_.count("the database thread panicked"), 1U);
}

TEST_F(DbWorkerTest, DroppedReplyDoesNotCancelTheJob) {
  auto worker = start();
  std::atomic<bool> ran = false;
  worker.request([&ran](storage::Storage&) -> Result {
    ran = true;
    return 1;
  });  // the DbReply dies here
  worker.shutdown();
  EXPECT_TRUE(ran);
  EXPECT_EQ(capture_.count("panic in worker"), 0U);
}

TEST_F(DbWorkerTest, RequestStateFollowsItsReply) {
  auto worker = start();
  RequestState<int> slot;
  EXPECT_EQ(slot.kind(), RequestState<int>::Kind::Idle);
  slot.poll();
  EXPECT_TRUE(slot.is_idle());

  slot.start(worker.request([](storage::Storage&) -> Result { return 5; }));
  EXPECT_EQ(static_cast<int>(slot.kind()), 1);
  while (slot.is_waiting()) slot.poll();
  ASSERT_TRUE(slot.is_loaded());
  EXPECT_EQ(*slot.value(), 5);

  // A new request replaces the loaded value.
  slot.start(worker.request([](storage::Storage&) -> Result { return std::unexpected(StorageError::not_found()); }));
  EXPECT_EQ(slot.value(), nullptr);
  while (slot.is_waiting()) slot.poll();
  ASSERT_TRUE(slot.is_failed());
  EXPECT_EQ(static_cast<int>(slot.kind()), 3);
  EXPECT_EQ(*slot.error(), (WorkerError{WorkerError::Kind::NotFound, {}}));
}

TEST_F(DbWorkerTest, RequestStateWaitsOnATaskJobTheSameWay) {
  auto pool = TaskPool::start(1, Repaint());
  RequestState<int> slot;
  slot.start(pool.spawn([]() -> Reply<int> { return 7; }));
  EXPECT_TRUE(slot.is_waiting());
  while (slot.is_waiting()) slot.poll();
  ASSERT_TRUE(slot.is_loaded());
  EXPECT_EQ(*slot.value(), 7);

  // The job's own error text, and a job that never answered.
  slot.start(pool.spawn([]() -> Reply<int> { return std::unexpected(job_error("cannot read the song file")); }));
  while (slot.is_waiting()) slot.poll();
  ASSERT_TRUE(slot.is_failed());
  EXPECT_EQ(*slot.error(), job_error("cannot read the song file"));
  slot.start(pool.spawn([]() -> Reply<int> { throw std::runtime_error("boom"); }));
  while (slot.is_waiting()) slot.poll();
  ASSERT_TRUE(slot.is_failed());
  EXPECT_EQ(*slot.error(), (WorkerError{WorkerError::Kind::Internal, {}}));
}

}  // namespace
}  // namespace tarlumen::app::workers
