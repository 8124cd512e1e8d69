/*
 * Collects log records by installing a sink that appends them to a store shared with the
 * LogCapture. Logging threads write and the test reads under the store's one mutex. The queries
 * build on each other: once() and count() filter through with_message(), which works on a copy
 * from records().
 */
#include "tarlumen/testing/log_capture.hpp"

#include <gtest/gtest.h>

namespace tarlumen::testing {

struct LogCapture::Store {
  mutable std::mutex mutex;
  std::vector<log::Record> records;
};

namespace {
class CaptureSink final : public log::Sink {
 public:
  explicit CaptureSink(std::shared_ptr<void> store, std::mutex& mutex, std::vector<log::Record>& records)
      : keep_(std::move(store)), mutex_(mutex), records_(records) {}
  void write(const log::Record& record) override {
    std::lock_guard lock(mutex_);
    records_.push_back(record);
  }

 private:
  // Owns the store behind the two references, so they stay valid if the sink outlives its
  // LogCapture. The type is void because Store is private to LogCapture.
  std::shared_ptr<void> keep_;
  std::mutex& mutex_;
  std::vector<log::Record>& records_;
};
}  // namespace

LogCapture::LogCapture(bool quiet)
    : store_(std::make_shared<Store>()), previous_level_(log::own_level()), quiet_(quiet) {
  // The sink is in place before the level is raised, so the added trace records reach it.
  sink_ = std::make_shared<CaptureSink>(store_, store_->mutex, store_->records);
  if (quiet_) {
    log::set_sinks({sink_});
  } else {
    log::add_sink(sink_);
  }
  log::set_own_level(log::Level::Trace);
}

LogCapture::~LogCapture() {
  log::set_own_level(previous_level_);
  if (quiet_) {
    log::set_sinks({log::stderr_sink()});
  } else {
    log::remove_sink(sink_);
  }
}

// Returns a copy, so the caller can go through it while other threads keep logging.
std::vector<log::Record> LogCapture::records() const {
  std::lock_guard lock(store_->mutex);
  return store_->records;
}

std::vector<log::Record> LogCapture::with_message(std::string_view message) const {
  std::vector<log::Record> out;
  // records() takes the lock itself; holding the mutex here as well would deadlock, as std::mutex
  // is not recursive.
  for (auto& r : records()) {
    if (r.message == message) out.push_back(r);
  }
  return out;
}

std::size_t LogCapture::count(std::string_view message) const { return with_message(message).size(); }

log::Record LogCapture::once(std::string_view message) const {
  auto found = with_message(message);
  if (found.size() != 1) {
    // ADD_FAILURE marks the test as failed but does not leave the function, so a record must still
    // be returned.
    ADD_FAILURE() << "expected \"" << message << "\" logged once, found " << found.size();
    return log::Record{log::Level::Trace, {}, {}, {}};
  }
  return found.front();
}

void LogCapture::clear() {
  std::lock_guard lock(store_->mutex);
  store_->records.clear();
}

}  // namespace tarlumen::testing
