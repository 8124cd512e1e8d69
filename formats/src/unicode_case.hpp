// Full Unicode case mapping (ICU, root locale) for tags and file names. Never the C locale.
#pragma once

#include <string>
#include <string_view>

namespace tarlumen::formats {

std::string to_upper(std::string_view utf8);
std::string to_lower(std::string_view utf8);

}  // namespace tarlumen::formats
