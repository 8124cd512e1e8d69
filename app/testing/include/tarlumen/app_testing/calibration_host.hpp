// A stand-in host for the calibration panels until the wizard and the settings screen draw
// them: one screen showing the device picker, the noise-gate capture and the clap test (or one
// of them), owning their state as those hosts will.
#pragma once

#include <cstdint>
#include <optional>

#include "app/app.hpp"
#include "screens/audio_setup/devices.hpp"
#include "screens/audio_setup/noise_gate.hpp"
#include "screens/latency/calibration.hpp"

namespace tarlumen::app::testing {

enum class CalibrationPanel : std::uint8_t { All, Devices, Noise, Latency };

class CalibrationHost final : public Screen {
 public:
  explicit CalibrationHost(CalibrationPanel panel = CalibrationPanel::All, screens::audio_setup::DeviceLister lister = {})
      : panel_(panel) {
    devices.lister = std::move(lister);
  }
  Navigation ui(ScreenRegion& region, App& app) override;
  // The listing starts when the picker shows.
  void on_enter(App& app) override;
  // Leaving stops a running clap test and drops a running capture.
  void on_exit(App& app) override;

  screens::audio_setup::DeviceTaskSlot devices;
  screens::audio_setup::NoiseGateCapture noise;
  screens::latency::LatencyCalibration latency;

 private:
  bool shows(CalibrationPanel p) const { return panel_ == CalibrationPanel::All || panel_ == p; }
  CalibrationPanel panel_;
};

}  // namespace tarlumen::app::testing
