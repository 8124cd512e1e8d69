// The game screen: one attempt is sung here. It owns the prepared GameSession, ticks it every
// frame, draws the lane view, the pause dialog and the audio-failure panel, and hands a
// finished attempt to the results screen (or goes back when the attempt was given up).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <string_view>

#include "app/navigation.hpp"
#include "game/session.hpp"
#include "kit/paint/lane.hpp"
#include "kit/paint/session_view.hpp"

namespace tarlumen::app::screens::game {

// The attempt model of game/ that this screen drives.
using app::game::GameSession;
using app::game::SessionState;
using app::game::SessionTarget;
using app::game::SessionSpec;
using app::game::kPopupLifeS;
using app::game::SessionAudio;

inline constexpr std::string_view kGameScreenLogTarget = "tarlumen_app::screens::game";

// The sung track's notes by time, flattened once when the screen is made.
using FlatNotes = kit::FlatNotes;
FlatNotes flatten_notes(const core::Track& track);

// The audio source is loading or playback was asked for: the lane shows its loading indicator.
constexpr bool is_loading(SessionState state) {
  return state == SessionState::LoadingSource || state == SessionState::PlaybackRequested;
}

enum class PausePage : std::uint8_t { Closed = 0, Menu = 1, ConfirmQuit = 2, Latency = 3 };

enum class PauseAction : std::uint8_t {
  Pause = 0,
  QuitRequest = 1,
  Resume = 2,
  Restart = 3,
  OpenLatency = 4,
  ApplyLatency = 5,
  OpenQuitConfirm = 6,
  Quit = 7,
  BackToMenu = 8,
};

// The lane's window and pitch range for an attempt (none: the empty screen's range).
kit::LaneView lane_view_for(const GameSession* session, double track_zoom);

// Frame-time statistics of the running attempt: a summary every 5 s of counted frames and a
// warning for slow frames at most once a second.
struct FrameStatistics {
  std::uint32_t frame_count = 0;
  double frame_total_s = 0.0;
  double slowest_s = 0.0;
  double stats_window_s = 0.0;
  double slow_log_s = 0.0;
  bool was_running = false;

  // One drawn frame; `frame_s` is none when no frame time was measured this frame.
  void record(bool running, std::optional<double> frame_s, std::uint64_t visible_notes);
};

// The action of frame steps 4 to 6 that does not depend on drawing: Escape on the failure
// panel quits; with a page open Escape or a backdrop click resumes (menu) or goes back to the
// menu; with the pages closed Escape quits while loading and pauses while running.
std::optional<PauseAction> escape_action(SessionState state, PausePage page, int escapes, bool backdrop_clicked,
                                         std::optional<PauseAction> drawn);

class GameScreen final : public Screen {
 public:
  static std::unique_ptr<GameScreen> create(std::optional<GameSession> session, double track_zoom);

  Navigation ui(ScreenRegion& region, App& app) override;
  Navigation logic(App& app) override;
  void on_enter(App&) override { focus_pending = true; }
  void on_exit(App& app) override;
  bool on_escape() override { return true; }
  void reactivate(App&) override { focus_pending = true; }

  // Ticks the session; the hand-over or the way back once it ended.
  std::optional<Navigation> advance_session(App& app);
  Navigation pause_menu(PauseAction action, App& app);
  // Frame steps 1-6 and 10 without drawing: `drawn` stands for what the dialog, the failure
  // panel or the main view yielded, `backdrop` for a click on the dialog's backdrop.
  Navigation headless_frame(App& app, int escapes, std::optional<PauseAction> drawn = std::nullopt,
                            bool backdrop = false);

  std::optional<GameSession> session;
  FlatNotes notes;
  kit::LaneView view;
  double latency_edit_ms = 0.0;
  bool focus_pending = true;
  PausePage page = PausePage::Closed;
  FrameStatistics stats;

 private:
  GameScreen() = default;
  void apply_latency(App& app);
  std::uint64_t seen_frame_pushes_ = 0;
};

// The latency step of the stepper's buttons: one 5-ms step, kept within -300..300.
double latency_step(double value_ms, int direction);
// "+40 ms", "+0 ms", "-5 ms" (an ASCII hyphen-minus) with the language's unit.
std::string latency_value(double value_ms, std::string_view unit);

}  // namespace tarlumen::app::screens::game
