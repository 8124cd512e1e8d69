// The storage kinds as reply kinds, and the words each kind is logged with.
#include "workers/error.hpp"

#include <ostream>

namespace tarlumen::app::workers {

// Translates storage failures into reply kinds and reply kinds into fixed log words. The storage
// message is dropped on the way, leaving the detail empty, so it has to be logged before the
// translation.
WorkerError from_storage(const storage::StorageError& error) {
  using From = storage::StorageError::Kind;
  using To = WorkerError::Kind;
  // With no default label, compilers can warn when a new kind is not handled. Db, and a value
  // outside the enum, end at the Database return below.
  switch (error.kind) {
    case From::SchemaTooNew:
      return {To::SchemaTooNew, {}};
    case From::NotFound:
      return {To::NotFound, {}};
    case From::DuplicateName:
      return {To::DuplicateName, {}};
    case From::Invalid:
      return {To::Invalid, {}};
    case From::Db:
      break;
  }
  return {To::Database, {}};
}

std::string reply_text(const WorkerError& error) {
  switch (error.kind) {
    case WorkerError::Kind::SchemaTooNew:
      return "database is from a newer version";
    case WorkerError::Kind::NotFound:
      return "record not found";
    case WorkerError::Kind::DuplicateName:
      return "profile name is already used";
    case WorkerError::Kind::Invalid:
      return "invalid value";
    case WorkerError::Kind::Database:
      return "database error";
    case WorkerError::Kind::Internal:
      break;
    case WorkerError::Kind::Job:
      // The one kind whose detail is shown; for the others it is ignored.
      return error.detail;
  }
  return "internal error";
}

std::ostream& operator<<(std::ostream& out, const WorkerError& error) { return out << reply_text(error); }

}  // namespace tarlumen::app::workers
