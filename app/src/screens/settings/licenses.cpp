#include "screens/settings/licenses.hpp"

namespace tarlumen::app::settings {

// The texts are not embedded yet: the headers open onto an empty body.
std::string_view inter_license_text() { return {}; }
std::string_view lucide_license_text() { return {}; }

}  // namespace tarlumen::app::settings
