// Start-up to the first frame inside the process: the window and its GL context, the App on a
// fresh data folder, and the first drawn frame, in which the whole font atlas is baked at the
// profile's interface scale (the argument, in percent). Needs an X display (Xvfb will do);
// bench/startup_ms.sh measures the whole program from outside.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/app_window.hpp"
#include "shell/shell.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/storage/storage.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "ui/font_atlas.hpp"

namespace {

using namespace tarlumen::app;

void BM_StartToFirstFrame(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no X display");
    return;
  }
  tarlumen::log::set_sinks({});
  const float scale = static_cast<float>(state.range(0)) / 100.0F;
  double first_frame_ms = 0.0;
  std::uint64_t builds = 0;
  for (auto _ : state) {
    tarlumen::testing::TempDir dir;
    const auto& d = dir.path();
    auto storage = tarlumen::storage::Storage::open(d / "tarlumen.db");
    if (!storage) {
      state.SkipWithError("cannot open the database");
      break;
    }
    auto profile = storage->create_profile("Anna", 1);
    (void)storage->set_profile_settings(profile->id, R"({"wizard_done": true, "ui_scale": )" + std::to_string(scale) + "}");
    (void)storage->set_app_state("active_profile_id", std::to_string(profile->id));
    const auto started = std::chrono::steady_clock::now();
    shell::WindowOptions options;
    options.visible = false;
    auto window = shell::Shell::open(options);
    if (!window) {
      state.SkipWithError("cannot open the window");
      break;
    }
    platform::RunOptions run;
    run.exit_after_first_frame = true;
    AppFrameHandler handler(create_app(**window,
                                       StartupState{platform::paths::DataPaths{d, d / "tarlumen.db", d / "songs", d / "logs"},
                                                    std::move(*storage), started, run, std::nullopt, ExitCodeCell{}}));
    (*window)->run_frame(handler);
    first_frame_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    builds = (*window)->context().atlas().builds();
    state.SetIterationTime(first_frame_ms / 1000.0);
  }
  state.counters["first_frame_ms"] = first_frame_ms;
  state.counters["atlas_builds"] = static_cast<double>(builds);
}
BENCHMARK(BM_StartToFirstFrame)->Arg(100)->Arg(150)->Arg(200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
