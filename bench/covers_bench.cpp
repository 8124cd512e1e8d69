// Cover thumbnails: decoding one typical cover (a 1024 x 1024 JPEG), the largest image the
// limits let through (an 8192 x 8192 PNG), and 20 covers from their request to a loaded
// texture with the cache's two jobs on a two-thread task pool. The images are made here.
#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "library/covers.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace {

using namespace tarlumen;
using namespace tarlumen::app;

void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Smooth gradients with a little grain, roughly how a photo compresses.
std::vector<std::uint8_t> photo(int width, int height, int channels) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels));
  std::uint32_t noise = 12345;
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525U + 1013904223U;
      const int grain = static_cast<int>(noise >> 28) - 8;
      const int base[4] = {x * 255 / width, y * 255 / height, (x + y) * 127 / (width + height) + 64, 255};
      for (int c = 0; c < channels; ++c) {
        const int v = c == 3 ? 255 : base[c] + grain;
        pixels[i++] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
    }
  }
  return pixels;
}

std::vector<std::uint8_t> jpeg(int width, int height) {
  const auto pixels = photo(width, height, 3);
  std::vector<std::uint8_t> out;
  stbi_write_jpg_to_func(append, &out, width, height, 3, pixels.data(), 90);
  return out;
}

void BM_DecodeThumbnail_Jpeg1024(benchmark::State& state) {
  const auto file = jpeg(1024, 1024);
  const library::CoverLimits limits;
  for (auto _ : state) {
    auto thumb = library::covers::decode_thumbnail(file, limits.thumbnail_edge, limits);
    if (!thumb) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(thumb);
  }
  state.counters["file_kib"] = static_cast<double>(file.size()) / 1024.0;
}
BENCHMARK(BM_DecodeThumbnail_Jpeg1024)->Unit(benchmark::kMillisecond);

void BM_DecodeThumbnail_Png8192(benchmark::State& state) {
  std::vector<std::uint8_t> file;
  {
    const auto pixels = photo(8192, 8192, 3);
    stbi_write_png_compression_level = 1;  // the encoder's speed is not what is measured
    stbi_write_png_to_func(append, &file, 8192, 8192, 3, pixels.data(), 8192 * 3);
  }
  const library::CoverLimits limits;
  for (auto _ : state) {
    auto thumb = library::covers::decode_thumbnail(file, limits.thumbnail_edge, limits);
    if (!thumb) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(thumb);
  }
  state.counters["file_mib"] = static_cast<double>(file.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DecodeThumbnail_Png8192)->Unit(benchmark::kMillisecond)->Iterations(3);

struct CountingTextures final : library::TextureHost {
  TextureId next = 0;
  TextureId create_texture(std::uint32_t, std::uint32_t, std::vector<std::uint8_t>) override { return ++next; }
  void release_texture(TextureId) override {}
};

// 20 covers of 1024 x 1024 on disk, all drawn every frame from the first request until every
// one is loaded; frames run back to back, so the figure is the decoding, not a frame rate.
void BM_TwentyCovers_RequestToLoaded(benchmark::State& state) {
  tarlumen::testing::TempDir dir;
  const auto file = jpeg(1024, 1024);
  std::vector<std::string> paths;
  for (int i = 0; i < 20; ++i) {
    paths.push_back(dir.write("cover" + std::to_string(i) + ".jpg", std::string(file.begin(), file.end())).string());
  }
  auto pool = app::workers::TaskPool::start(2, Repaint());
  auto textures = std::make_shared<CountingTextures>();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    library::CoverCache cache(library::CoverLimits{}, textures);
    bool done = false;
    while (!done) {
      cache.pump(pool);
      ++frames;
      done = true;
      for (std::size_t i = 0; i < paths.size(); ++i) {
        done = cache.request(static_cast<std::int64_t>(i), paths[i]).has_value() && done;
      }
      if (!done) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TwentyCovers_RequestToLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
