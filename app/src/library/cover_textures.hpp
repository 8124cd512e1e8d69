// Where decoded covers become textures of the GUI toolkit. Called on the main thread only:
// the window's adapter uploads with linear filtering, clamped edges and no mipmaps.
#pragma once

#include <cstdint>
#include <vector>

#include "tarlumen/core/texture_id.hpp"

namespace tarlumen::app::library {

class TextureHost {
 public:
  virtual ~TextureHost() = default;
  // A texture of straight-alpha RGBA rows, top to bottom; 0 when none could be made.
  virtual TextureId create_texture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) = 0;
  virtual void release_texture(TextureId texture) = 0;
};

}  // namespace tarlumen::app::library
