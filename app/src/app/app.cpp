// The application object's construction, its end, and the small computations of its frame
// statistics.
#include "app/app.hpp"

#include <cmath>
#include <ctime>
#include <utility>

#include "tarlumen/core/log.hpp"

namespace tarlumen::app {

// A value the switch does not name falls through to the last return and reads as "off".
std::string_view mic_status_name(MicStatus status) {
  switch (status) {
    case MicStatus::Ready:
      return "ready";
    case MicStatus::NoDevice:
      return "no_device";
    case MicStatus::Error:
      return "error";
    case MicStatus::Off:
      return "off";
    case MicStatus::Starting:
      return "starting";
  }
  return "off";
}

void FrameRing::push(float ms) {
  if (!std::isfinite(ms) || ms <= 0.0F) return;
  // When full, the oldest value leaves the sum before head_ moves past it, which frees one slot
  // for the write below. With head_ 0 and size_ 600, values_[0] is subtracted, head_ becomes 1 and
  // size_ 599, and the new value lands at (1 + 599) % 600 = 0.
  if (size_ == kCapacity) {
    sum_ -= values_[head_];
    head_ = (head_ + 1) % kCapacity;
    --size_;
  }
  values_[(head_ + size_) % kCapacity] = ms;
  ++size_;
  sum_ += ms;
  ++pushes_;
}

// The least-squares slope of y over x, taken from running sums, so no pairs need to be kept. A
// slope of 1.0001 gives 100 ppm. A slope of 1.003 is out of range and gives 0 ppm, not none.
std::optional<double> drift_ppm_from(const ClockFitSums& fit) {
  if (fit.n < 50) return std::nullopt;
  const double n = static_cast<double>(fit.n);
  double slope = (fit.sxy - fit.sx * fit.sy / n) / (fit.sxx - fit.sx * fit.sx / n);
  // If all x are equal, the division has a zero denominator; the finite test is needed because NaN
  // passes the range comparison.
  if (!std::isfinite(slope) || std::fabs(slope - 1.0) > 0.002) slope = 1.0;
  return (slope - 1.0) * 1'000'000.0;
}

std::optional<float> smooth_mic_to_screen(std::optional<float> old, const CaptureTiming& timing,
                                          const FrameRing& frames) {
  const double rate = std::max<double>(timing.input_rate, 1.0);
  const double position = static_cast<double>(timing.captured_frames) / rate;
  const double mean_frame =
      frames.size() == 0 ? 0.0 : std::max(0.0, frames.sum() / static_cast<double>(frames.size()) / 1000.0);
  // Seconds until the factor 1000: 48000 frames at 48000 Hz with the newest pitch at 0.95 s and a
  // mean frame of 16 ms give (1.0 - 0.95 + 0.016) * 1000 = 66 ms.
  const double value = (position - timing.newest_pitch_time + mean_frame) * 1000.0;
  if (!std::isfinite(value) || value < 0.0 || value > 1000.0) return old;
  if (!old) return static_cast<float>(value);
  // The first accepted value is taken whole; later ones move the result a tenth of the way, so 50
  // followed by 66 gives 51.6.
  return static_cast<float>(*old + (value - *old) * 0.1);
}

// Example: 12.5 / 5 is 2.5, which rounds to 3 and gives 15; -12.5 gives -15, and 400 is clamped to
// 300.
double round_latency_ms(double value_ms) {
  const double value = std::isnan(value_ms) ? 0.0 : value_ms;
  // std::round goes away from zero on ties; the clamp also catches the infinities.
  double rounded = std::round(value / 5.0) * 5.0;
  rounded = std::clamp(rounded, -300.0, 300.0);
  return rounded == 0.0 ? 0.0 : rounded;  // no negative zero
}

ScreenId start_screen(const std::optional<storage::Profile>& profile, const ProfileSettings& settings) {
  if (!profile) return ScreenId::Profiles;
  return settings.wizard_done ? ScreenId::MainMenu : ScreenId::Wizard;
}

App::App(AppDeps deps, workers::DbWorker worker, workers::TaskPool tasks)
    : db(std::move(worker)),
      pool(std::move(tasks)),
      covers(library::CoverLimits{}, deps.host),
      paths(std::move(deps.paths)),
      started_at(deps.started_at),
      host_(std::move(deps.host)),
      start_audio_(std::move(deps.start_audio)),
      screens_(std::move(deps.screens)),
      scan_(std::move(deps.scan)),
      clock_(std::move(deps.clock)),
      unix_now_(std::move(deps.unix_now)) {
  pickers = deps.pickers ? std::move(deps.pickers) : platform::native_pickers();
}

std::unique_ptr<App> App::create(AppDeps deps, storage::Storage storage) {
  // The profile must be read before the storage moves into the worker; likewise the repaint handle
  // is fetched before deps is moved into the constructor.
  auto profile = load_active_profile(storage);
  log::info(kAppLogTarget, "active profile loaded", {{"has_profile", profile.has_value()}});
  const Repaint repaint = deps.host->repaint();
  auto worker = workers::DbWorker::start(std::move(storage), repaint);
  auto tasks = workers::TaskPool::start(2, repaint);
  std::unique_ptr<App> app(new App(std::move(deps), std::move(worker), std::move(tasks)));
  // Must come before start_screen, which reads active_profile and settings.
  app->apply_profile(std::move(profile));
  const ScreenId first = start_screen(app->active_profile, app->settings);
  log::debug(kAppLogTarget, "start screen chosen", {{"screen", screen_name(first)}});
  // The screen becomes current before on_enter, so code called from there finds it in
  // app->current. While make_screen runs, current has no screen yet.
  app->current = ScreenEntry{first, {}, app->make_screen(first, {})};
  app->current.screen->on_enter(*app);
  return app;
}

App::~App() {
  // A running scan is told to stop before the database thread goes, so it does not keep
  // posting to a thread that has ended.
  if (library.scan_task) library.scan_task->cancel->store(true, std::memory_order_relaxed);
  db.shutdown();
  pool.shutdown();
  audio.reset();
  // The screens go after the services; none of them gets an on_exit here (check_close did).
  current.screen.reset();
  for (auto& entry : stack) entry.screen.reset();
}

std::unique_ptr<Screen> App::make_screen(ScreenId id, const NavPayload& payload) {
  if (screens_) return screens_(id, payload, *this);
  return create_screen(id, payload, *this);
}

std::chrono::steady_clock::time_point App::now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

std::int64_t App::unix_time() const {
  return unix_now_ ? unix_now_() : static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace tarlumen::app
