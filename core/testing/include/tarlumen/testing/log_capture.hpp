// Capturing log sink for tests. While a LogCapture lives, every record of every level from
// every thread is kept (the own level is raised to trace and restored afterwards).
#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "tarlumen/core/log.hpp"

namespace tarlumen::testing {

class LogCapture {
 public:
  // quiet: remove the other sinks (stderr) while capturing.
  explicit LogCapture(bool quiet = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<log::Record> records() const;
  // Records whose message equals `message` exactly.
  std::vector<log::Record> with_message(std::string_view message) const;
  std::size_t count(std::string_view message) const;
  // The single record with this message; fails the current test (and returns an empty record)
  // when there is none or more than one.
  log::Record once(std::string_view message) const;
  void clear();

 private:
  struct Store;
  std::shared_ptr<Store> store_;
  std::shared_ptr<log::Sink> sink_;
  log::Level previous_level_;
  bool quiet_;
};

}  // namespace tarlumen::testing
