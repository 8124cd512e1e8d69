// The screenshot mode's own work: writing a 1280x720 picture as PNG (flat panels with text-like
// detail, as a window looks) and building the results screen's synthetic attempt.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "screenshot/png_file.hpp"
#include "screenshot/synthetic_results.hpp"
#include "tarlumen/core/log.hpp"

namespace {

using namespace tarlumen::app;

// Builds an opaque RGBA picture: a dark background, lighter panels right of column 208 in every
// second 120-row band (rows 120 to 239, 360 to 479 and so on), and bright specks inside them. The
// picture depends on nothing but the size, so repeated runs encode the same pixels.
ui::RgbaImage window_like(int width, int height) {
  ui::RgbaImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      const bool panel = x > 208 && (y / 120) % 2 == 1;
      // The sum shifts with both x and y, so the specks form slanted strokes, kept to rows 31 to
      // 49 of a panel. At x = 230, y = 161 the sum 2093 leaves 0 modulo 23 and row 41 fits, so the
      // pixel is bright.
      const bool glyph = panel && (x * 7 + y * 3) % 23 < 3 && y % 120 > 30 && y % 120 < 50;
      const std::uint8_t v = glyph ? 240 : panel ? 35 : 25;
      p[0] = v;
      p[1] = static_cast<std::uint8_t>(v + 1);
      p[2] = static_cast<std::uint8_t>(v + 5);
      p[3] = 255;
    }
  }
  return image;
}

void BM_WritePng1280x720(benchmark::State& state) {
  const ui::RgbaImage picture = window_like(1280, 720);
  // The process id keeps benchmark processes running side by side from writing over each other's
  // file.
  const auto path = std::filesystem::temp_directory_path() / std::string("tarlumen-bench-").append(std::to_string(::getpid())).append(".png");
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    auto written = screenshot::write_png(path, picture);
    if (!written) state.SkipWithError("write failed");
    bytes = std::filesystem::file_size(path);
  }
  state.counters["file_kib"] = static_cast<double>(bytes) / 1024.0;
  std::filesystem::remove(path);
}
BENCHMARK(BM_WritePng1280x720)->Unit(benchmark::kMillisecond);

void BM_SyntheticResults(benchmark::State& state) {
  tarlumen::log::set_own_level(tarlumen::log::Level::Warn);
  screenshot::SyntheticInputs inputs;
  inputs.range = tarlumen::storage::NoteRange{48, 72};
  for (auto _ : state) {
    auto session = screenshot::synthetic_finished_session(inputs);
    benchmark::DoNotOptimize(session);
  }
}
BENCHMARK(BM_SyntheticResults)->Unit(benchmark::kMillisecond);

}  // namespace
