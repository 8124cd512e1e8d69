// The licence texts of the interface font and the icon font, as their packages ship them.
#pragma once

#include <string_view>

namespace tarlumen::app::screens::settings {

std::string_view inter_license_text();
std::string_view lucide_license_text();

}  // namespace tarlumen::app::screens::settings
