// The one application object of the windowed program: long-lived interface state, the
// services it owns, the screen stack, and the per-frame passes that the window shell calls.
#pragma once

#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/exit_code.hpp"
#include "app/navigation.hpp"
#include "app/ports.hpp"
#include "app/profile_activation.hpp"
#include "app/settings_section.hpp"
#include "app/tool_mode.hpp"
#include "game/handover.hpp"
#include "library/covers.hpp"
#include "library/state.hpp"
#include "platform/cli.hpp"
#include "platform/paths.hpp"
#include "platform/pickers.hpp"
#include "settings.hpp"
#include "shell/mic_chip.hpp"
#include "tarlumen/core/exercise.hpp"
#include "tarlumen/core/song.hpp"
#include "tarlumen/storage/profiles.hpp"
#include "tarlumen/storage/storage.hpp"
#include "workers/db.hpp"
#include "workers/db_jobs.hpp"
#include "workers/pool.hpp"

namespace tarlumen::app {

inline constexpr const char* kAppLogTarget = "tarlumen_app::app";

std::string_view mic_status_name(MicStatus status);

// Durations of the last 600 drawn frames, oldest first, with a running sum.
class FrameRing {
 public:
  static constexpr std::size_t kCapacity = 600;
  // Values that are not finite or not above 0 are not recorded.
  void push(float ms);
  std::size_t size() const { return size_; }
  float at(std::size_t i) const {  // 0 = oldest
    assert(i < size_);
    return values_[(head_ + i) % kCapacity];
  }
  double sum() const { return sum_; }
  // Values recorded since the start; tells a reader whether this frame pushed one.
  std::uint64_t pushes() const { return pushes_; }

 private:
  std::array<float, kCapacity> values_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
  double sum_ = 0.0;
  std::uint64_t pushes_ = 0;
};

struct FrameStats {
  std::optional<double> drift_ppm;
  FrameRing frame_ms;
  std::optional<float> mic_to_screen_ms;
  std::uint64_t underruns = 0;
  std::uint64_t device_xruns = 0;
  std::uint64_t input_dropped = 0;
  std::uint64_t analysis_dropped = 0;
};

// The window's life, in order: before the first frame; running; told to close after its first
// frame (the run asked for that); closing (its screen has been left, so nothing may be created
// or entered any more).
enum class Lifecycle : std::uint8_t { Starting, Running, ExitSent, Closing };

struct AppliedLook {
  float ui_scale = 1.0F;
  Theme theme = Theme::Dark;
  std::optional<bool> fullscreen;  // none until the first drawn frame applied the look
};

// The 99th-percentile frame time (nearest rank) in one pass without sorting or allocating;
// 0 when the ring is empty.
float frame_p99_ms(const FrameRing& frames);
// Frames in the ring × 1000 ÷ their summed milliseconds; 0 when empty or the sum is not positive.
double frames_per_second(const FrameRing& frames);

// Device-to-capture clock drift from the fit's sums; none with fewer than 50 pairs. A slope
// that is not finite or off 1 by more than 0.002 counts as 1.
std::optional<double> drift_ppm_from(const ClockFitSums& fit);

// The next smoothed microphone-to-screen latency; a measurement outside 0..1000 ms is dropped.
std::optional<float> smooth_mic_to_screen(std::optional<float> old, const CaptureTiming& timing,
                                          const FrameRing& frames);

// A latency as stored: NaN is 0, rounded to 5 ms (ties away from zero), within -300..300.
double round_latency_ms(double value_ms);

// Builds a screen; create_screen unless a test replaces it.
using ScreenFactory = std::function<std::unique_ptr<Screen>(ScreenId, const NavPayload&, App&)>;

// What the exercises remember of their starts (never saved): the parameters last started per
// kind, at most one entry per kind, and the kind and difficulty of the last start.
struct ExerciseMemory {
  std::vector<core::ExerciseParams> params;
  std::optional<core::ExerciseKind> last_kind;
  std::optional<core::Difficulty> last_difficulty;
};

// The devices' saved calibration: the read asked for when audio starts, and the latency
// applied to judging. `latency_saved` says a latency is saved for the devices in use (set when
// the save is asked for, cleared when the newest save for these devices fails).
struct CalibrationState {
  std::optional<workers::DbReply<workers::Calibration>> reply;
  bool received = false;
  double latency_ms = 0.0;
  bool latency_saved = false;
};

// The audio service as the screens see it: whether it is wanted, a restart asked for the next
// frame, the last start's error, the last poll, and the microphone status they add up to.
struct AudioStatus {
  AudioPollResult poll;
  std::optional<std::string> error;
  bool wanted = false;
  MicStatus mic = MicStatus::Off;
  bool restart_requested = false;
};

// What the command line asked of this run: its options, the screenshot to take, the tool modes
// started for them (start_soak_mode, start_screenshot_mode; called in this order after the
// screen) and the process's exit code they set.
struct RunState {
  RunConfig config;
  std::optional<ScreenshotTarget> screenshot;
  std::unique_ptr<ToolMode> soak_mode;  // the unattended run
  std::unique_ptr<ToolMode> screenshot_mode;
  std::optional<ExitCodeCell> exit_code;
};

// The window's frame state: when the last drawn frame started (empty after a hidden frame),
// the look applied to it, the sidebar's remembered layout and whether the overlay is shown.
struct WindowState {
  std::optional<std::chrono::steady_clock::time_point> last_frame_at;
  AppliedLook look;
  std::optional<bool> sidebar_layout;
  bool perf_visible = false;
};

// Everything App::create needs; empty functions take their defaults.
struct AppDeps {
  std::shared_ptr<AppHost> host;
  platform::paths::DataPaths paths;
  std::chrono::steady_clock::time_point started_at = std::chrono::steady_clock::now();
  AudioStarter start_audio;
  ScreenFactory screens;
  library::ScanBody scan;  // the scan task's body; library::run_scan when empty
  std::function<std::chrono::steady_clock::time_point()> clock;
  std::function<std::int64_t()> unix_now;
  std::shared_ptr<platform::Pickers> pickers;  // the desktop's choosers when empty
};

class App {
 public:
  // Reads the active profile from `storage`, then moves it into the database thread.
  static std::unique_ptr<App> create(AppDeps deps, storage::Storage storage);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The window shell's two entries per frame.
  void logic(const AppInput& input);
  void ui(const AppInput& input);
  void update(const AppInput& input);
  void update_hidden(const AppInput& input);
  void pump();
  void check_close(bool close_requested);

  // The only place where screens change.
  void navigate(Navigation navigation);
  // A screen built elsewhere (a tool mode) opens on top of the current one.
  void open_prepared(ScreenId id, std::unique_ptr<Screen> screen);

  // Profile activation and service control.
  void apply_profile(std::optional<storage::Profile> profile);
  void restart_audio();
  void save_settings();
  void save_device_latency(double value_ms, bool manual);
  void restart_library_scan();
  std::optional<std::int64_t> active_profile_id() const;
  void set_run_options(platform::RunOptions options, ExitCodeCell exit_code);
  void set_screenshot_request(platform::ScreenshotRequest request, ExitCodeCell exit_code);

  AppHost& host() { return *host_; }
  // The status chip for a screen header (kit::ScreenHeader::status_chip), drawn by the host.
  std::function<bool(ui::Ui& ui, bool compact)> status_chip() {
    return [this](ui::Ui& ui, bool compact) { return host_->status_chip(ui, *this, compact); };
  }
  ScreenId current_id() const { return current.id; }
  float frame_p99_ms() const { return app::frame_p99_ms(stats.frame_ms); }
  // The App's monotonic clock (the test's clock when one is set).
  std::chrono::steady_clock::time_point now() const;
  // The wall clock in Unix seconds (the test's clock when one is set).
  std::int64_t unix_time() const;

  // --- state read and written by the screens
  FrameStats stats;
  workers::DbWorker db;
  std::unique_ptr<AudioPort> audio;
  workers::TaskPool pool;
  library::LibraryState library;
  library::CoverCache covers;  // built before host_ is moved in: members start in this order
  CalibrationState calibration;
  platform::paths::DataPaths paths;
  ProfileSettings settings;
  AudioStatus audio_status;
  game::Handover handover;  // the attempt on its way between screens
  ExerciseMemory exercise_memory;
  std::optional<storage::NoteRange> saved_range;  // the active profile's vocal range
  std::vector<workers::DbReply<void>> pending_replies;
  std::optional<storage::Profile> active_profile;
  std::uint64_t library_generation_seen = 0;
  std::shared_ptr<platform::Pickers> pickers;  // native file and folder choosers
  RunState run;
  ScreenEntry current;
  std::vector<ScreenEntry> stack;  // covered screens, bottom first
  std::chrono::steady_clock::time_point started_at;
  WindowState window;
  Lifecycle lifecycle = Lifecycle::Starting;

 private:
  App(AppDeps deps, workers::DbWorker worker, workers::TaskPool tasks);
  std::unique_ptr<Screen> make_screen(ScreenId id, const NavPayload& payload);
  void take_calibration();
  void update_mic_status();
  void update_statistics();
  void poll_library();
  void poll_pending_replies();
  void apply_look(bool first);
  // The tool modes' turn in a frame: each may replace the navigation or open a prepared screen.
  Navigation tool_modes_frame(Navigation nav, std::chrono::steady_clock::time_point t, bool hidden);
  Navigation frame_navigation(Navigation screen_nav, bool escape, std::optional<ScreenId> sidebar);
  void toast_error_text(Text id);

  std::shared_ptr<AppHost> host_;
  AudioStarter start_audio_;
  ScreenFactory screens_;
  library::ScanBody scan_;
  std::function<std::chrono::steady_clock::time_point()> clock_;
  std::function<std::int64_t()> unix_now_;
  // Latency store requests waiting for their outcome, beside pending_replies.
  // A failed store clears the stored flag only when it is the newest one for the devices in use.
  struct LatencyStore {
    workers::DbReply<void> reply;
    double value_ms;
    bool manual;
    std::uint64_t sequence;
    std::string input;
    std::string output;
  };
  std::vector<LatencyStore> latency_stores_;
  std::uint64_t latency_store_sequence_ = 0;
};

// The screen for an id.
std::unique_ptr<Screen> create_screen(ScreenId id, const NavPayload& payload, App& app);

// The start screen for a profile: profiles without one, else main_menu or the wizard.
ScreenId start_screen(const std::optional<storage::Profile>& profile, const ProfileSettings& settings);

}  // namespace tarlumen::app
