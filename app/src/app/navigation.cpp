// The worker failure texts that the interface tells apart; everything else is an internal error.
#include "app/navigation.hpp"

namespace tarlumen::app {

Text error_text_key(std::string_view failure) {
  if (failure == "invalid value") return Text::value_not_allowed;
  if (failure == "database error") return Text::database_error;
  if (failure == "record not found") return Text::record_not_found;
  if (failure == "profile name is already used") return Text::profile_name_taken;
  if (failure == "database is from a newer version") return Text::database_too_new;
  return Text::internal_error;
}

}  // namespace tarlumen::app
