// The screenshot mode: opens one screen, waits until it has settled and its background loads
// are done, asks the window for a picture of itself, writes it as a PNG on the task pool and
// closes the window. Ticked by App::update after the screen's frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/exit_code.hpp"
#include "app/navigation.hpp"
#include "app/screen_id.hpp"
#include "app/tool_mode.hpp"
#include "screenshot/picture_slot.hpp"
#include "screenshot/png_file.hpp"
#include "workers/db.hpp"
#include "workers/pool.hpp"

namespace tarlumen::app {
class App;
}

namespace tarlumen::app::screenshot {

using Clock = std::chrono::steady_clock;

inline constexpr auto kSettle = std::chrono::milliseconds(400);
inline constexpr auto kGameSettle = std::chrono::seconds(5);
inline constexpr auto kOpenTimeout = std::chrono::seconds(30);
inline constexpr auto kLoadsTimeout = std::chrono::seconds(60);
inline constexpr auto kPictureDeadline = std::chrono::seconds(15);
inline constexpr std::uint8_t kBarrierRounds = 3;
inline constexpr std::uint32_t kFramesBeforeBarrier = 3;

// Prepares the synthetic session of the game screen in the App's prepared slot (the soak run's
// session); its time limit, or the reason it cannot.
using GameSessionLoader = std::function<std::expected<Clock::duration, std::string>(App&)>;
// The loader the real program uses.
std::expected<Clock::duration, std::string> load_game_session(App& app);

struct Opening {
  Clock::time_point started;
  bool profile_checked = false;
};
struct Settling {
  Clock::time_point since;
  Clock::duration settle = kSettle;
  std::uint32_t frames = 0;
  std::uint8_t barrier_rounds_left = kBarrierRounds;
  std::optional<workers::DbReply<void>> barrier;
};
struct Capturing {
  Clock::time_point asked_at;
  std::shared_ptr<PictureSlot> picture;
  std::optional<workers::TaskHandle<std::expected<PictureSize, std::string>>> write_task;
  bool replied = false;
};
struct Done {};
using ScreenshotPhase = std::variant<Opening, Settling, Capturing, Done>;

// A screen the driver built itself, for the App to open on top of the current one.
using app::PreparedScreen;
using ScreenshotStep = ToolStep;

class ScreenshotRun final : public ToolMode {
 public:
  // Sets the exit code to 1; logs INFO "screenshot requested" and DEBUG "screenshot target".
  ScreenshotRun(ScreenId target, std::filesystem::path path, ExitCodeCell exit_code, Clock::time_point requested,
                GameSessionLoader load_game = load_game_session);

  // One frame: `nav` is the screen's request, which passes through unless the driver replaces it.
  ScreenshotStep tick(Navigation nav, App& app, Clock::time_point now);
  // Ends the run: ERROR "screenshot failed" {screen, reason}, exit code 1, window closed.
  void fail(App& app, std::string_view reason);

  // The App's entries: a drawn frame is a tick, a hidden one passes `nav` through; a closing
  // window fails the run.
  ToolStep frame(Navigation nav, App& app, Clock::time_point now, bool hidden) override;
  void window_closing(App& app) override;

  ScreenId target() const { return target_; }
  const ScreenshotPhase& phase() const { return phase_; }
  bool done() const { return std::holds_alternative<Done>(phase_); }

 private:
  ScreenshotStep tick_opening(Opening& opening, App& app, Clock::time_point now);
  ScreenshotStep open_pre_start(const Opening& opening, App& app, Clock::time_point now);
  ScreenshotStep open_game(const Opening& opening, App& app, Clock::time_point now);
  ScreenshotStep open_results(App& app, Clock::time_point now);
  void tick_settling(Settling& settling, App& app, Clock::time_point now);
  void tick_capturing(Capturing& capturing, App& app, Clock::time_point now);
  ScreenshotStep wait_or_time_out(const Opening& opening, App& app, Clock::time_point now);
  void settle(Clock::time_point now, Clock::duration settle);

  ScreenId target_;
  std::filesystem::path path_;
  ExitCodeCell exit_code_;
  GameSessionLoader load_game_;
  ScreenshotPhase phase_;
};

// The task-pool job: writes the picture and returns the outcome.
std::function<std::expected<PictureSize, std::string>()> write_job(std::filesystem::path path, ui::RgbaImage picture);

}  // namespace tarlumen::app::screenshot
