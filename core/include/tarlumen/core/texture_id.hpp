// A texture of the window's toolkit as the code below the window knows it: an opaque number
// the toolkit gave out, so the cover cache and the painters can share it without a GUI header.
#pragma once

#include <cstdint>

namespace tarlumen {

// An uploaded RGBA texture; 0 is none.
using TextureId = std::uint64_t;

}  // namespace tarlumen
