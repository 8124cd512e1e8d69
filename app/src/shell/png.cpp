// PNG files from RGBA pixels (stb_image_write).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "shell/shell.hpp"

namespace tarlumen::app::shell {

// Encodes pixels as a four-channel PNG with rows width * 4 bytes apart, returning false for an
// empty image or failed write.
bool write_png(const std::string& path, const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) != 0;
}

}  // namespace tarlumen::app::shell
