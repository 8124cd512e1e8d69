// One whole App frame at 1280x720 on each settings section and each wizard step, through the
// screen harness (a profile in English, the fake audio service).
#include <benchmark/benchmark.h>

#include "screens/wizard/wizard_screen.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/core/log.hpp"

namespace {

using namespace tarlumen;
using namespace tarlumen::app;

// Starts the harness on a database prepared by the callback. The new profile's id is stored as the
// active one, and its settings mark the wizard as done. Each value() throws when a storage call
// fails, so a broken setup stops the run before anything is timed.
void start_with_profile(app::testing::ScreenHarness& h) {
  h.start([](AppDeps&, storage::Storage& db) {
    const auto profile = db.create_profile("Anna", 1000).value();
    (void)db.set_app_state("active_profile_id", std::to_string(profile.id)).value();
    (void)db.set_profile_settings(profile.id, R"({"lang": "en", "wizard_done": true})").value();
  });
}

void BM_SettingsSectionFrame(benchmark::State& state) {
  log::set_own_level(log::Level::Warn);
  app::testing::ScreenHarness h({1280.0F, 720.0F});
  start_with_profile(h);
  h.open(ScreenId::Settings, static_cast<SettingsSection>(state.range(0)));
  // These untimed frames take the cost of first showing the section out of the measurement.
  h.frames(3);
  for (auto _ : state) {
    h.frame();
    benchmark::DoNotOptimize(h.painter.shapes.data());
  }
  state.SetLabel(std::string(settings_section_name(static_cast<SettingsSection>(state.range(0)))));
  state.counters["shapes"] = static_cast<double>(h.painter.shapes.size());
}
// DenseRange includes both ends, so the benchmark runs six times, with 0 to 5 cast to
// SettingsSection. A change in the number of sections needs a matching change here.
BENCHMARK(BM_SettingsSectionFrame)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_WizardStepFrame(benchmark::State& state) {
  log::set_own_level(log::Level::Warn);
  app::testing::ScreenHarness h({1280.0F, 720.0F});
  start_with_profile(h);
  h.open(ScreenId::Wizard);
  const auto step = static_cast<screens::wizard::WizardStep>(state.range(0));
  // The cast to a reference throws std::bad_cast if the open screen is not the wizard, so a wrong
  // screen can't be timed by mistake.
  auto& wizard = dynamic_cast<screens::wizard::WizardScreen&>(*h.app->current.screen);
  // Microphone is taken as the step the wizard opens on, so change_step is called for the other
  // steps only.
  if (step != screens::wizard::WizardStep::Microphone) wizard.change_step(step, *h.app);
  h.audio->level = {0.3F, -12.0F};
  h.frames(3);
  for (auto _ : state) {
    h.frame();
    benchmark::DoNotOptimize(h.painter.shapes.data());
  }
  state.SetLabel(std::string(screens::wizard::wizard_step_name(step)));
  state.counters["shapes"] = static_cast<double>(h.painter.shapes.size());
}
BENCHMARK(BM_WizardStepFrame)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
