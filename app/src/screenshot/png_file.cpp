// PNG encoding through stb_image_write (its implementation lives with the window shell), into
// a temporary file of the target's folder that replaces the target only once it is complete.
#include "screenshot/png_file.hpp"

#include <stb_image_write.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "tarlumen/core/log.hpp"

namespace tarlumen::app::screenshot {
namespace {

// The encoder's level is a process-wide setting: set once before main, never from a worker.
const bool kFastestCompression = [] {
  stbi_write_png_compression_level = 1;
  return true;
}();

constexpr std::size_t kWriteBuffer = 8192;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string system_text(int code) { return std::generic_category().message(code); }

// A name in the target's folder that no other writer of this process uses.
std::filesystem::path temporary_path(const std::filesystem::path& target) {
  static std::atomic<std::uint64_t> counter{0};
  std::filesystem::path name = target.filename();
  name += ".part";
  name += std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
  return target.parent_path() / name;
}

struct Sink {
  std::FILE* file = nullptr;
  bool failed = false;
};

void write_to_sink(void* context, void* data, int size) {
  auto* sink = static_cast<Sink*>(context);
  if (sink->failed || size <= 0) return;
  if (std::fwrite(data, 1, static_cast<std::size_t>(size), sink->file) != static_cast<std::size_t>(size)) {
    sink->failed = true;
  }
}

std::expected<PictureSize, std::string> fail(std::string error) {
  log::error(kScreenshotLogTarget, "screenshot cannot be written", {{"error", std::move(error)}});
  return std::unexpected(std::string(kPictureNotWritten));
}

// Encodes into an open file; an error text, or nothing on success.
std::optional<std::string> encode(std::FILE* file, int width, int height, std::span<const std::uint8_t> pixels) {
  Sink sink{file, false};
  const int ok = stbi_write_png_to_func(write_to_sink, &sink, width, height, 4, pixels.data(), width * 4);
  if (ok == 0) return std::string("the PNG encoder failed");
  if (sink.failed) return std::string("write failed: ").append(system_text(errno));
  if (std::fflush(file) != 0) return std::string("write failed: ").append(system_text(errno));
  return std::nullopt;
}

}  // namespace

std::expected<PictureSize, std::string> write_png(const std::filesystem::path& path, std::uint64_t width,
                                                  std::uint64_t height, std::span<const std::uint8_t> pixels) {
  (void)kFastestCompression;
  constexpr std::uint64_t kU32 = std::numeric_limits<std::uint32_t>::max();
  if (width > kU32 || height > kU32) return std::unexpected(std::string(kPictureNotWritten));
  // The encoder counts in int: a picture it cannot address is refused before any file exists.
  constexpr std::uint64_t kIntMax = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  if (width == 0 || height == 0 || width > kIntMax / 4 || height > kIntMax / (width * 4)) {
    return fail(std::string("picture size out of range: ").append(std::to_string(width)).append("x").append(std::to_string(height)));
  }
  if (pixels.size() != width * height * 4) {
    return fail(std::string("the picture holds ").append(std::to_string(pixels.size())).append(" bytes, not 4 per pixel"));
  }

  const std::filesystem::path temporary = temporary_path(path);
  // "x": never reuse a file that happens to exist under the temporary name.
  File file(std::fopen(temporary.c_str(), "wbx"));
  if (!file) {
    return fail(std::string("cannot create ").append(temporary.string()).append(": ").append(system_text(errno)));
  }
  std::vector<char> buffer(kWriteBuffer);
  std::setvbuf(file.get(), buffer.data(), _IOFBF, buffer.size());
  std::optional<std::string> error = encode(file.get(), static_cast<int>(width), static_cast<int>(height), pixels);
  if (std::fclose(file.release()) != 0 && !error) {
    error = std::string("close failed: ").append(system_text(errno));
  }
  std::error_code ec;
  if (!error) {
    std::filesystem::rename(temporary, path, ec);
    if (ec) error = std::string("cannot replace ").append(path.string()).append(": ").append(ec.message());
  }
  if (error) {
    std::filesystem::remove(temporary, ec);
    return fail(std::move(*error));
  }
  return PictureSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

std::expected<PictureSize, std::string> write_png(const std::filesystem::path& path, const ui::RgbaImage& picture) {
  if (picture.width < 0 || picture.height < 0) {
    return fail(std::string("negative picture size"));
  }
  return write_png(path, static_cast<std::uint64_t>(picture.width), static_cast<std::uint64_t>(picture.height),
                   picture.pixels);
}

}  // namespace tarlumen::app::screenshot
