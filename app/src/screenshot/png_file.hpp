// The screenshot file: an 8-bit RGBA PNG, written beside the target and renamed over it, so a
// failed write leaves whatever was there before.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "ui/rgba_image.hpp"

namespace tarlumen::app::screenshot {

inline constexpr const char* kScreenshotLogTarget = "tarlumen_app::screenshot";
inline constexpr const char* kPictureNotWritten = "the picture could not be written";

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

// Writes `pixels` (4 bytes per pixel, rows top to bottom) as a non-interlaced PNG of bit depth
// 8 and colour type 6 at the fastest compression. A size beyond 32 bits fails without a log;
// any other failure logs ERROR "screenshot cannot be written" {error}. The error is
// "the picture could not be written".
std::expected<PictureSize, std::string> write_png(const std::filesystem::path& path, std::uint64_t width,
                                                  std::uint64_t height, std::span<const std::uint8_t> pixels);
std::expected<PictureSize, std::string> write_png(const std::filesystem::path& path, const ui::RgbaImage& picture);

}  // namespace tarlumen::app::screenshot
