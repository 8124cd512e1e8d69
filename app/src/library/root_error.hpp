// Why a folder cannot become a library root: it is missing, is not a folder, or has no root text.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarlumen::app::library {

enum class RootError : std::uint8_t { FolderNotFound };

// The words of a failure in the logs ("task failed" error).
constexpr std::string_view error_words(RootError) { return "folder not found"; }

}  // namespace tarlumen::app::library
