// The program's calibration pieces: the device picker with its listing slot, the noise-gate
// capture and the clap test. The range capture shows its instruction only until the range
// test's capture is joined in here.
#include "screens/calibration/pieces.hpp"

#include "app/app.hpp"
#include "kit/widgets/labels.hpp"
#include "screens/audio_setup/devices.hpp"
#include "screens/audio_setup/noise_gate.hpp"
#include "screens/latency/calibration.hpp"
#include "theme/texts.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens {
namespace {

class ProgramPieces final : public CalibrationPieces {
 public:
  explicit ProgramPieces(audio_setup::DeviceLister lister) { devices_.lister = std::move(lister); }
  void start_device_listing(App& app) override { audio_setup::start_listing(devices_, app.pool); }
  void device_picker(ui::Ui& ui, App& app) override { audio_setup::device_picker(devices_, ui, app); }
  void noise_panel(ui::Ui& ui, App& app) override { audio_setup::noise_gate_panel(noise_, ui, app); }
  void latency_panel(ui::Ui& ui, App& app) override { latency_.ui(ui, app); }
  void reset(App& app) override {
    noise_.recording.reset();
    noise_.outcome = {};
    latency_.abort(app);
    latency_.onsets.clear();
    latency_.state = latency::state::Idle{};
    latency_.value_initialised = false;
  }
  std::optional<LatencyResult> latency_result() const override {
    if (!std::holds_alternative<latency::state::Done>(latency_.state)) return std::nullopt;
    return LatencyResult{latency_.manual_ms, latency_.manual()};
  }
  void clear_range() override {}
  void range_panel(ui::Ui& ui, App& app) override { kit::muted_label(ui, tr(app.settings.lang, Text::sing_note)); }
  std::optional<storage::NoteRange> captured_range() const override { return std::nullopt; }
  std::optional<storage::NoteRange> saved_this_visit() const override { return std::nullopt; }
  void save_range(App&) override {}

 private:
  audio_setup::DeviceTaskSlot devices_;
  audio_setup::NoiseGateCapture noise_;
  latency::LatencyCalibration latency_;
};

}  // namespace

std::unique_ptr<CalibrationPieces> make_calibration_pieces(audio_setup::DeviceLister lister) {
  return std::make_unique<ProgramPieces>(std::move(lister));
}

}  // namespace tarlumen::app::screens
