// Screens drawn for real without a window: an App over a fresh database whose host runs the
// central panel on a windowless toolkit context, so each frame the current screen draws into a
// recording painter. The audio service is a fake, the clock and the window size are set by
// the test. Frames run the App's whole pass (services, sidebar, screen, navigation).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "tarlumen/app_testing/fake_audio_port.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "ui/context.hpp"
#include "ui/frame_input.hpp"
#include "ui/recording_painter.hpp"

namespace tarlumen::app::testing {

// What the App asked of the window, for the test to read; the settable fields steer the host.
struct ScreenHostLog {
  int repaints = 0;
  std::vector<std::chrono::milliseconds> delayed_repaints;
  int closes = 0;
  std::vector<std::pair<ToastLevel, std::string>> toasts;
  std::vector<ui::Rect> panels;  // the central panel's inner rect, per frame
  int status_chips = 0;
  std::optional<SidebarEntry> sidebar_result;  // the sidebar's choice in the next frame
  bool chip_asks_settings = false;             // the next chip reports a click
};

class ScreenHarness {
 public:
  // A windowless toolkit context in the dark theme; the App comes with start().
  explicit ScreenHarness(ui::Vec2 window = {1280.0F, 720.0F});
  ~ScreenHarness();
  ScreenHarness(const ScreenHarness&) = delete;
  ScreenHarness& operator=(const ScreenHarness&) = delete;

  // Builds the App with the real screen factory and the fake audio service (started, so
  // app->audio is set unless audio->start_error is). `prepare` may change the deps or fill the
  // database first. Throws std::runtime_error when the database cannot be opened.
  void start(const std::function<void(AppDeps&, storage::Storage&)>& prepare = {});

  // Makes `id` the only screen (as the sidebar's sections do), entered but not yet drawn.
  void open(ScreenId id, NavPayload payload = {});

  // One drawn frame after `step` on the clock: the App's pass with these keys pressed. The
  // painter then holds exactly this frame's shapes.
  void frame(AppInput input = {}, std::vector<ui::Key> keys = {});
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  // Hover, press and release at `p`: a widget there reports its click in the third frame.
  void click(ui::Vec2 p);
  // Pointer at `p` (logical px), button held or not; none takes it off the window.
  void mouse(std::optional<ui::Vec2> p, bool down);

  void set_window_size(ui::Vec2 size);
  ui::Vec2 window_size() const { return window_; }
  void set_theme(Theme theme);
  void set_language(Language lang);
  void advance(std::chrono::milliseconds ms) { clock_now += ms; }

  // The texts drawn in the last frame, in drawing order.
  std::vector<std::string> texts() const;
  // The first text shape equal to `text` in the last frame, or null.
  const ui::Shape* find_text(std::string_view text) const;

  tarlumen::testing::TempDir dir;
  std::shared_ptr<FakeAudioState> audio = std::make_shared<FakeAudioState>();
  std::shared_ptr<ScreenHostLog> host = std::make_shared<ScreenHostLog>();
  std::chrono::steady_clock::time_point clock_now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  std::chrono::milliseconds step{16};  // clock advance of each frame
  std::int64_t unix_now = 1'700'000'000;
  ui::Context context;
  ui::RecordingPainter painter;
  std::unique_ptr<App> app;  // last: it goes before the context its host draws into

 private:
  ui::Vec2 window_;
};

}  // namespace tarlumen::app::testing
