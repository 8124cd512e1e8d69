// The noise-gate capture: three seconds of the room's levels while the user stays quiet (from
// the first frame that arrives, five seconds at most), whose threshold becomes the analyzer's
// noise gate and is stored for the profile and the open microphone. Its panel shows the live
// input meter with the current gate marked.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

namespace tarlumen::app {
class App;
namespace ui {
class Ui;
}
}  // namespace tarlumen::app

namespace tarlumen::app::screens::audio_setup {

inline constexpr std::size_t kMaxNoiseLevels = 512;
inline constexpr std::size_t kMinNoiseLevels = 50;
inline constexpr double kNoiseCaptureS = 3.0;
inline constexpr std::chrono::seconds noise_capture_grace{2};

struct SilenceRecording {
  std::optional<double> start_time;  // capture clock of the first frame with a finite time
  std::vector<float> levels;         // dBFS, at most kMaxNoiseLevels
  double elapsed_s = 0.0;
  double duration_s = kNoiseCaptureS;
  std::chrono::steady_clock::time_point deadline;  // start + 3 s + 2 s, on the App's clock
};

namespace noise {
struct Calibrated {
  float threshold_dbfs = 0.0F;
};
struct NoSignal {};
}  // namespace noise
using NoiseCaptureOutcome = std::variant<std::monostate, noise::Calibrated, noise::NoSignal>;

struct NoiseGateCapture {
  std::optional<SilenceRecording> recording;
  NoiseCaptureOutcome outcome;

  // Starts or restarts a capture at `now` (the App's clock).
  void start(App& app, std::chrono::steady_clock::time_point now);
};

// Takes the frames that arrived since the last frame and finishes the capture when it is due.
void advance_noise_capture(NoiseGateCapture& capture, App& app);
// Advances the capture, then draws the panel.
void noise_gate_panel(NoiseGateCapture& capture, ui::Ui& ui, App& app);

}  // namespace tarlumen::app::screens::audio_setup
