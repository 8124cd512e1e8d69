#pragma once

#include <string_view>

namespace tarlumen::app {
std::string_view version();
}
