// The worker failure texts that the interface tells apart; everything else is an internal error.
#include "app/navigation.hpp"

namespace tarlumen::app {

std::uint16_t error_text_key(std::string_view failure) {
  if (failure == "invalid value") return 11;
  if (failure == "database error") return 7;
  if (failure == "record not found") return 9;
  if (failure == "profile name is already used") return 10;
  if (failure == "database is from a newer version") return 8;
  return 6;
}

}  // namespace tarlumen::app
