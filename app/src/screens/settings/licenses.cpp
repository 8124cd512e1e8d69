#include "screens/settings/licenses.hpp"

namespace tarlumen::app::screens::settings {

namespace embedded {
// The texts as bytes, generated at configure time by licenses.cmake.
std::string_view inter_license();
std::string_view lucide_license();
}  // namespace embedded

std::string_view inter_license_text() { return embedded::inter_license(); }
std::string_view lucide_license_text() { return embedded::lucide_license(); }

}  // namespace tarlumen::app::screens::settings
