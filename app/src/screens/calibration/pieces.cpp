// The program's calibration pieces: the device picker with its listing slot, the noise-gate
// capture, the clap test and the range test's own capture (drawn small, as in the wizard).
#include "screens/calibration/pieces.hpp"

#include "app/app.hpp"
#include "screens/audio_setup/devices.hpp"
#include "screens/audio_setup/noise_gate.hpp"
#include "screens/latency/calibration.hpp"
#include "screens/range_test/capture.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::calibration {
namespace {

// Forwards each call to one of four members that keep the state between frames. The device slot
// and the noise capture are plain data driven by free functions, while the latency and range
// pieces draw themselves.
class ProgramPieces final : public CalibrationPieces {
 public:
  explicit ProgramPieces(audio_setup::DeviceLister lister) { devices_.lister = std::move(lister); }
  void start_device_listing(App& app) override { audio_setup::start_listing(devices_, app.pool); }
  void device_picker(ui::Ui& ui, App& app) override { audio_setup::device_picker(devices_, ui, app); }
  void noise_panel(ui::Ui& ui, App& app) override { audio_setup::noise_gate_panel(noise_, ui, app); }
  void latency_panel(ui::Ui& ui, App& app) override { latency_.ui(ui, app); }
  // The recording is dropped without being finished, so no threshold is computed, applied or
  // saved. The device lists and the range capture are left alone; the range has its own
  // clear_range.
  void reset(App& app) override {
    noise_.recording.reset();
    noise_.outcome = {};
    // The test is aborted before its state is overwritten with Idle, while it still knows what it
    // was doing.
    latency_.abort(app);
    latency_.onsets.clear();
    latency_.state = latency::state::Idle{};
    latency_.value_initialised = false;
  }
  std::optional<LatencyResult> latency_result() const override {
    // The manual value exists in every state, so only Done makes it a result; after a reset this
    // gives none again.
    if (!std::holds_alternative<latency::state::Done>(latency_.state)) return std::nullopt;
    return LatencyResult{latency_.manual_ms, latency_.manual()};
  }
  void clear_range() override { range_.reset(); }
  void range_panel(ui::Ui& ui, App& app) override { range_.ui(ui, app, false); }
  std::optional<storage::NoteRange> captured_range() const override { return range_.captured(); }
  std::optional<storage::NoteRange> saved_this_visit() const override { return range_.just_saved; }
  void save_range(App& app) override { range_.save(app); }

 private:
  audio_setup::DeviceTaskSlot devices_;
  audio_setup::NoiseGateCapture noise_;
  latency::LatencyCalibration latency_;
  range_test::RangeCapture range_;
};

}  // namespace

std::unique_ptr<CalibrationPieces> make_calibration_pieces(audio_setup::DeviceLister lister) {
  return std::make_unique<ProgramPieces>(std::move(lister));
}

}  // namespace tarlumen::app::screens::calibration
