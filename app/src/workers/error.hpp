// What a worker reply carries when the work failed. The interface tells the storage kinds and
// a job that never answered apart by kind; a job with failures of its own (a song file that
// cannot be read, a MIDI file that is damaged) carries their text as the detail.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tarlumen/storage/storage.hpp"

namespace tarlumen::app::workers {

struct WorkerError {
  enum class Kind : std::uint8_t {
    SchemaTooNew,   // the database is from a newer version
    NotFound,       // the record is gone
    DuplicateName,  // a profile of that name exists
    Invalid,        // a value the store does not allow
    Database,       // any other storage failure
    Internal,       // the job never answered (dropped, thrown, or no thread to run it)
    Job,            // the job's own failure, its text in `detail`
  };

  Kind kind = Kind::Internal;
  std::string detail;

  friend bool operator==(const WorkerError&, const WorkerError&) = default;
};

// The kind a StorageError stands for in a reply; its message goes to the log, not the reply.
WorkerError from_storage(const storage::StorageError& error);

// A job's own failure with its text.
inline WorkerError job_error(std::string text) { return {WorkerError::Kind::Job, std::move(text)}; }

// The reply's words for logs: the storage kinds' five fixed words, "internal error", or the
// job's own text.
std::string reply_text(const WorkerError& error);

// Writes the reply's words (diagnostics and test output).
std::ostream& operator<<(std::ostream& out, const WorkerError& error);

}  // namespace tarlumen::app::workers
