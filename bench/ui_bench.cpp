// Per-frame costs of the GUI layer: the theme lookup every themed widget makes, and laying
// out and painting a screenful of labels and shapes on a headless toolkit context.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "ui/context.hpp"
#include "ui/font_atlas.hpp"
#include "ui/imgui_painter.hpp"
#include "ui/theme.hpp"
#include "ui/ui.hpp"

namespace {

using namespace tarlumen::app;

void BM_CurrentThemePalette(benchmark::State& state) {
  ui::Context ctx;
  ui::apply_theme(ctx, Theme::Light);
  for (auto _ : state) {
    const theme::Palette p = theme::Palette::for_theme(ui::current_theme(ctx));
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_CurrentThemePalette);

// Baking the whole atlas (every size of the text styles, every icon) from the embedded fonts at
// interface scales 1.0, 1.5 and 2.0 (the argument in percent): the part of start-up that the
// first frame waits for.
void BM_FontAtlasBuild(benchmark::State& state) {
  ui::Context ctx;
  ui::install_fonts(ctx);
  ctx.set_zoom(static_cast<float>(state.range(0)) / 100.0F);
  ctx.prepare_frame();
  for (auto _ : state) {
    state.PauseTiming();
    ctx.set_font_definitions({});
    ctx.prepare_frame();
    ui::install_fonts(ctx);
    state.ResumeTiming();
    ctx.prepare_frame();
  }
  int width = 0;
  int height = 0;
  unsigned char* pixels = nullptr;
  ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
  state.counters["fonts"] = static_cast<double>(ctx.atlas().baked_count());
  state.counters["texture_height"] = height;
}
BENCHMARK(BM_FontAtlasBuild)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5);

// 100 labels and 100 rounded rectangles, as a busy screen draws them.
void BM_LayoutAndPaintFrame(benchmark::State& state) {
  ui::Context ctx;
  ui::install_fonts(ctx);
  ui::configure_toolkit(ctx);
  ImGui::GetIO().DisplaySize = {1280, 720};
  ImGui::GetIO().DeltaTime = 1.0F / 60.0F;
  ImGui::GetIO().KeyMap[ImGuiKey_Space] = 1;  // keyboard navigation needs it mapped
  const theme::Palette p = theme::Palette::for_theme(Theme::Dark);
  for (auto _ : state) {
    ctx.prepare_frame();
    ImGui::NewFrame();
    ui::panel(ctx, "bench", {{0, 0}, {1280, 720}}, p.bg, 24, ui::Layout::top_down(), [&](ui::Ui& u) {
      for (int i = 0; i < 100; ++i) {
        u.horizontal([&](ui::Ui& row) {
          const ui::Response r = row.allocate_exact_size({24, 24}, ui::Sense::Click);
          row.painter().rect_filled(r.rect, 12, p.card);
          row.label("Съешь же ещё этих мягких булок", ui::Family::Regular, 16, p.text);
        }, 6);
      }
    });
    ctx.end_frame();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
}
BENCHMARK(BM_LayoutAndPaintFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
