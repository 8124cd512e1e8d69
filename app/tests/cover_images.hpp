// Images made by the cover tests: RGBA pixels from a function, encoded as PNG, JPEG or BMP
// in memory with stb_image_write.
#pragma once

#include <stb_image_write.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarlumen::app::cover_test {

using Rgba = std::array<std::uint8_t, 4>;

// A test image starts as a Picture, filled by calling a colour function for each pixel, row by row
// from the top left. The encoders pass those packed pixels to stb_image_write, whose output is
// gathered in a string, so nothing touches the disk. Picture::at gives the source colour to
// compare a result with.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  Rgba at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

inline Picture picture(int width, int height, const std::function<Rgba(int x, int y)>& colour) {
  Picture p{width, height, {}};
  p.rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba c = colour(x, y);
      p.rgba.insert(p.rgba.end(), c.begin(), c.end());
    }
  }
  return p;
}

inline Picture solid(int width, int height, Rgba colour) {
  return picture(width, height, [colour](int, int) { return colour; });
}

namespace detail {
// The library may deliver one image in several pieces, so each is added after the earlier ones.
inline void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}
}  // namespace detail

inline std::string png(const Picture& p) {
  std::string out;
  // The last argument is the row stride in bytes; rows are packed without padding.
  stbi_write_png_to_func(detail::append, &out, p.width, p.height, 4, p.rgba.data(), p.width * 4);
  return out;
}

// JPEG is lossy and stores no alpha, so decoded colours need a tolerance.
inline std::string jpeg(const Picture& p, int quality = 95) {
  std::string out;
  stbi_write_jpg_to_func(detail::append, &out, p.width, p.height, 4, p.rgba.data(), quality);
  return out;
}

inline std::string bmp(const Picture& p) {
  std::string out;
  stbi_write_bmp_to_func(detail::append, &out, p.width, p.height, 4, p.rgba.data());
  return out;
}

inline std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace tarlumen::app::cover_test
