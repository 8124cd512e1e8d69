// The calibration pieces that the setup wizard and the settings screen host: the device
// picker, the room-noise capture, the clap test and the range capture. Each host owns one set
// and drives it from its `ui`; this interface is what the hosts need of them, so the hosts do
// not depend on how each piece measures.
#pragma once

#include <memory>
#include <optional>

#include "screens/audio_setup/devices.hpp"
#include "tarlumen/storage/profiles.hpp"

namespace tarlumen::app {
class App;
namespace ui {
class Ui;
}
}  // namespace tarlumen::app

namespace tarlumen::app::screens::calibration {

// A finished clap test: the value its panel shows and whether the user changed it by hand
// (it differs from the measured one).
struct LatencyResult {
  double value_ms = 0.0;
  bool manual = false;
};

class CalibrationPieces {
 public:
  virtual ~CalibrationPieces() = default;

  // Device picker: starts reading the device lists; draws the picker (it applies a new
  // choice itself).
  virtual void start_device_listing(App& app) = 0;
  virtual void device_picker(ui::Ui& ui, App& app) = 0;
  // The room-noise panel and the clap-test panel, each advanced by one frame and drawn.
  virtual void noise_panel(ui::Ui& ui, App& app) = 0;
  virtual void latency_panel(ui::Ui& ui, App& app) = 0;
  // Drops a running noise recording and its outcome, aborts a running clap test and forgets
  // its onsets, its state and its manual value (taken from the App when next drawn).
  virtual void reset(App& app) = 0;
  // The clap test's result when it has finished.
  virtual std::optional<LatencyResult> latency_result() const = 0;

  // Range capture: forgets the tracker, both ends and the range saved during this visit;
  // draws the live capture; the captured ends; the range saved during this visit; saves.
  virtual void clear_range() = 0;
  virtual void range_panel(ui::Ui& ui, App& app) = 0;
  virtual std::optional<storage::NoteRange> captured_range() const = 0;
  virtual std::optional<storage::NoteRange> saved_this_visit() const = 0;
  virtual void save_range(App& app) = 0;
};

// The program's pieces; the device lists come from `lister` (empty: the audio layer's own).
std::unique_ptr<CalibrationPieces> make_calibration_pieces(audio_setup::DeviceLister lister = {});

}  // namespace tarlumen::app::screens::calibration
