// Screens drawn through the screen harness: one whole App frame (logic, layout and painting
// into a recording painter) at 1280x720, the tuner's intake of pitch frames, the range test and
// the exercises screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "screens/exercises/screen.hpp"
#include "screens/tuner/state.hpp"
#include "screens/tuner/tuner_screen.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/core/log.hpp"

namespace {

using namespace tarlumen;
using namespace tarlumen::app;

// Frames 9.5 ms apart, a little faster than the analysis rate, so ten seconds fill the whole
// 1016-point ring.
constexpr double kStep = 0.0095;

// `count` frames from `t0`: a slow vibrato around G3 with a short gap.
std::vector<pitch::PitchFrame> sung(double t0, std::size_t count = 256) {
  std::vector<pitch::PitchFrame> frames;
  frames.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = t0 + static_cast<double>(i) * kStep;
    if (i % 64 == 60) {
      frames.push_back({std::nullopt, t, 0.1F, -60.0F});
    } else {
      const float midi = 55.0F + std::sin(static_cast<float>(t) * 35.0F) * 0.3F;
      frames.push_back({440.0F * std::exp2((midi - 69.0F) / 12.0F), t, 0.9F, -20.0F});
    }
  }
  return frames;
}

// Opens a live-pitch screen, gives it four batches of 256 sung frames, then times
// one whole frame with each new batch.
void time_sung_frames(benchmark::State& state, app::testing::ScreenHarness& h, ScreenId id) {
  h.start();
  h.open(id);
  double t = 100.0;
  for (int i = 0; i < 4; ++i, t += 256 * kStep) {
    h.audio->frames = sung(t);
    h.frame();
  }
  for (auto _ : state) {
    h.audio->frames = sung(t);
    t += 256 * kStep;
    h.frame();
    benchmark::DoNotOptimize(h.painter.shapes.data());
  }
  state.counters["shapes"] = static_cast<double>(h.painter.shapes.size());
}

// The tuner's whole frame with a full trace and 256 new frames, at 1280x720.
void BM_TunerFrame(benchmark::State& state) {
  log::set_own_level(log::Level::Warn);
  app::testing::ScreenHarness h({1280.0F, 720.0F});
  time_sung_frames(state, h, ScreenId::Tuner);
  const auto& tuner = static_cast<const screens::tuner::TunerScreen&>(*h.app->current.screen);
  state.counters["trace_points"] = static_cast<double>(tuner.state().trace.size());
}
BENCHMARK(BM_TunerFrame)->Unit(benchmark::kMicrosecond);

// 256 frames into a full trace.
void BM_TunerPushFrames(benchmark::State& state) {
  screens::tuner::TunerState tuner;
  double t = 100.0;
  for (const auto& f : sung(t, 1016)) screens::tuner::push_frame(tuner, f);
  t += 1016 * kStep;
  std::vector<std::vector<pitch::PitchFrame>> batches;
  for (int i = 0; i < 64; ++i, t += 256 * kStep) batches.push_back(sung(t));
  std::size_t next = 0;
  for (auto _ : state) {
    for (const auto& f : batches[next]) screens::tuner::push_frame(tuner, f);
    // Later batches continue the clock; the first one after a wrap restarts the trace once.
    next = (next + 1) % batches.size();
    benchmark::DoNotOptimize(tuner.trace.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 256);
  state.counters["trace_points"] = static_cast<double>(tuner.trace.size());
}
BENCHMARK(BM_TunerPushFrames)->Unit(benchmark::kMicrosecond);

// The range test's whole frame with 256 new pitch frames, at 1280x720.
void BM_RangeTestFrame(benchmark::State& state) {
  log::set_own_level(log::Level::Warn);
  app::testing::ScreenHarness h({1280.0F, 720.0F});
  time_sung_frames(state, h, ScreenId::RangeTest);
}
BENCHMARK(BM_RangeTestFrame)->Unit(benchmark::kMicrosecond);

// The exercises screen's whole frame for a profile with a range and 10,000 exercise sessions
// (their bests loaded), at 1280x720. An unchanged frame must not run the generator.
void BM_ExercisesFrame(benchmark::State& state) {
  log::set_own_level(log::Level::Warn);
  app::testing::ScreenHarness h({1280.0F, 720.0F});
  h.start([](AppDeps&, storage::Storage& s) {
    const auto profile = s.create_profile("Singer", 1).value();
    (void)s.record_range(profile.id, 48, 67, 2);
    (void)s.set_app_state("active_profile_id", std::to_string(profile.id));
    (void)s.transaction([&](storage::Storage& tx) -> std::expected<void, storage::StorageError> {
      constexpr const char* kCodes[] = {"hold", "scale_major", "scale_minor", "siren"};
      for (int i = 0; i < 10000; ++i) {
        storage::NewSession row;
        row.profile = profile.id;
        row.mode = storage::SessionMode::Exercise;
        row.exercise_code = kCodes[i % 4];
        row.difficulty = "medium";
        row.started_at = 1'700'000'000 + i;
        row.duration_s = 40.0;
        row.score = static_cast<std::uint32_t>((i * 37) % 10001);
        row.accuracy = static_cast<float>(i % 1000) / 1000.0F;
        if (auto id = tx.insert_session(row); !id) return std::unexpected(id.error());
      }
      return {};
    });
  });
  h.open(ScreenId::Exercises);
  auto* screen = dynamic_cast<screens::exercises::ExercisesScreen*>(h.app->current.screen.get());
  for (int i = 0; i < 500 && screen->bests.is_waiting(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    h.frame();
  }
  h.frames(3);
  if (!screen->bests.is_loaded()) state.SkipWithError("the best accuracies did not arrive");
  const std::uint64_t calls = screen->generate_calls;
  for (auto _ : state) {
    h.frame();
    benchmark::DoNotOptimize(h.painter.shapes.data());
  }
  state.counters["generate_calls"] = static_cast<double>(screen->generate_calls - calls);
  state.counters["shapes"] = static_cast<double>(h.painter.shapes.size());
}
BENCHMARK(BM_ExercisesFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
