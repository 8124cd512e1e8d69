#include "app/error_text.hpp"

namespace tarlumen::app {

Text error_text_key(const workers::WorkerError& error) {
  using Kind = workers::WorkerError::Kind;
  switch (error.kind) {
    case Kind::Invalid:
      return Text::value_not_allowed;
    case Kind::Database:
      return Text::database_error;
    case Kind::NotFound:
      return Text::record_not_found;
    case Kind::DuplicateName:
      return Text::profile_name_taken;
    case Kind::SchemaTooNew:
      return Text::database_too_new;
    case Kind::Internal:
    case Kind::Job:
      break;
  }
  return Text::internal_error;
}

}  // namespace tarlumen::app
