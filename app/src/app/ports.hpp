// What the application object needs from the window toolkit and from the audio service, as
// two small interfaces. The window shell and the audio service plug in through adapters; tests
// plug in recorders, so the frame logic runs without a window, a sound card or a display.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/navigation.hpp"
#include "library/cover_textures.hpp"
#include "settings.hpp"
#include "ui/painter.hpp"
#include "ui/rgba_image.hpp"
#include "shell/sidebar_entry.hpp"
#include "tarlumen/pitch/analyzer.hpp"
#include "tarlumen/audio/shared.hpp"
#include "tarlumen/core/repaint.hpp"

namespace tarlumen::app {

class App;
namespace game {
class SessionAudio;
}

enum class ToastLevel : std::uint8_t { Info = 0, Error = 1 };

// This frame's input as the App reads it.
struct AppInput {
  bool close_requested = false;  // the window asked to close in this frame
  bool minimized = false;
  bool occluded = false;
  int f3_presses = 0;
  int f11_presses = 0;
  bool escape = false;
  bool popup_open = false;  // a drop-down list or menu of the toolkit is open
};

// The toolkit side of the window, seen from the App; it also makes the cover textures.
class AppHost : public library::TextureHost {
 public:
  virtual ~AppHost() = default;
  virtual Repaint repaint() const = 0;
  // Main thread: another frame as soon as the display can show it (paced to its refresh rate
  // where vertical sync is not honoured).
  virtual void request_repaint() = 0;
  virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
  virtual void close_window() = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual void apply_theme(Theme theme) = 0;
  virtual void set_ui_scale(float scale) = 0;
  virtual void toast(ToastLevel level, std::string_view text) = 0;
  // Asks for a picture of the next drawn frame, handed once to `callback`. Without a window
  // no picture ever comes.
  virtual void request_picture(ui::PictureCallback callback) { (void)callback; }
  // Draws the sidebar with `current` highlighted; the row chosen in this frame, if any.
  virtual std::optional<SidebarEntry> sidebar(std::optional<bool>& layout, Language lang, SidebarEntry current) {
    (void)layout, (void)lang, (void)current;
    return std::nullopt;
  }
  // Runs `body` inside the central panel with the given inner margin.
  virtual void central_panel(float margin, const std::function<void(ScreenRegion&)>& body) {
    (void)margin;
    ScreenRegion region;
    body(region);
  }
  // The audio status chip of the screen headers; true in the frame in which it asks for the
  // audio settings. Without a window there is none.
  virtual bool status_chip(ui::Ui& ui, App& app, bool compact) {
    (void)ui, (void)app, (void)compact;
    return false;
  }
  // The end of a drawn frame: the performance overlay when visible, then the toasts.
  virtual void end_frame(App& app, bool perf_visible) { (void)app, (void)perf_visible; }
  // Without a window there are no textures: covers stay on their placeholders.
  ui::TextureId create_texture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) override {
    (void)width, (void)height, (void)rgba;
    return 0;
  }
  void release_texture(ui::TextureId texture) override { (void)texture; }
};

enum class AudioNoticeCode : std::uint8_t {
  StreamFailed,
  SourceFailed,
  AnalysisUnavailable,
  AnalysisStopped,
  DefaultDevicesUsed,
};

struct AudioPollResult {
  std::vector<AudioNoticeCode> notices;
  bool source_ready = false;  // a loaded source has enough audio buffered
  bool started = false;       // the transport reported Started
  bool finished = false;      // the transport reported Finished
};

struct AudioCounters {
  std::uint64_t underruns = 0;
  std::uint64_t device_xruns = 0;
  std::uint64_t input_dropped = 0;
  std::uint64_t analysis_dropped = 0;
};

// Running sums of the clock fit (device time over capture time).
struct ClockFitSums {
  std::uint64_t n = 0;
  double sx = 0.0;
  double sy = 0.0;
  double sxx = 0.0;
  double sxy = 0.0;
};

// Where the capture stands and the newest pitch frame, for the microphone-to-screen latency.
struct CaptureTiming {
  std::uint64_t captured_frames = 0;
  std::uint32_t input_rate = 0;
  double newest_pitch_time = 0.0;  // capture clock, seconds
};

struct InputLevel {
  float peak = 0.0F;       // linear, 1 = full scale
  float dbfs = -200.0F;
};

// The running audio service, seen from the App.
class AudioPort {
 public:
  virtual ~AudioPort() = default;
  // Drains the engine's events and the analysis messages.
  virtual AudioPollResult poll() = 0;
  virtual bool has_analysis() const = 0;
  virtual bool analysis_running() const = 0;
  // Names of the open devices; no input name when no input device is open.
  virtual std::optional<std::string> input_device() const = 0;
  virtual std::string output_device() const = 0;
  // The open devices' names as the user knows them (the device lists show the same).
  virtual std::optional<std::string> input_device_label() const { return input_device(); }
  virtual std::string output_device_label() const { return output_device(); }
  // Keeps the gate and sends it to the analysis thread when there is one.
  virtual void set_noise_gate(float dbfs) = 0;
  // The gate last applied, in dBFS.
  virtual float noise_gate() const { return -50.0F; }
  // The newest input level: peak (linear) and level (dBFS).
  virtual InputLevel level() const { return {}; }
  // An input meter is on screen now: the analysis thread keeps asking for repaints while the
  // stamp is fresh, so the meter moves without other input.
  virtual void stamp_level_view(std::chrono::steady_clock::time_point now) { (void)now; }
  // Replaces `into` with the pitch frames polled since the last call, oldest first, and leaves
  // the history empty; `into` keeps its room. Without a capture there are none.
  virtual void take_frames(std::vector<pitch::PitchFrame>& into) { into.clear(); }
  // The settings' volume card: a bus gain and the monitor switch of the engine (the switch
  // only with a monitor path, which exists when input and output share a sample rate), and the
  // analysis thread's confidence threshold.
  virtual void set_bus_gain(tarlumen::audio::Bus bus, float gain) { (void)bus, (void)gain; }
  virtual void set_monitor(bool on) { (void)on; }
  virtual bool monitoring_available() const { return false; }
  virtual void set_confidence(float threshold) { (void)threshold; }
  // The clap test's seams: the capture times of the onsets received since the last call (the
  // list is left empty), and the analysis thread's onset detector.
  virtual std::vector<double> take_onsets() { return {}; }
  virtual void set_onset_detection(bool on) { (void)on; }
  virtual AudioCounters counters() const = 0;
  virtual ClockFitSums clock_fit() const = 0;
  // None without a capture or before the first pitch frame.
  virtual std::optional<CaptureTiming> capture_timing() const = 0;
  // Every bus gain to 0 and the input monitor off (an unattended run makes no sound).
  virtual void silence_outputs() {}
  // What a singing attempt plays through; none where no session can run.
  virtual game::SessionAudio* session_audio() { return nullptr; }
};

// Starts the audio service with the profile's settings; the error is its display text.
using AudioStarter =
    std::function<std::expected<std::unique_ptr<AudioPort>, std::string>(const ProfileSettings&, Repaint)>;

}  // namespace tarlumen::app
