/*
 * Declares the accessor for the program's version text.
 */
#pragma once

#include <string_view>

namespace tarlumen::app::platform {
std::string_view version();
}
