// The game screen's drawn frame: advance, Escape, the failure panel or the pause dialog over
// the main view, the frame statistics, the repaint request and the one action of the frame.
#include <utility>

#include "app/app.hpp"
#include "kit/widget_support.hpp"
#include "screens/game/game_screen.hpp"
#include "screens/game/main_view.hpp"
#include "screens/game/pause_dialog.hpp"

namespace tarlumen::app::screens::game {

namespace {

bool keeps_moving(SessionState state) { return is_loading(state) || state == SessionState::Running; }

// The newest frame time when App::update recorded one in this frame.
std::optional<double> frame_time_s(const FrameRing& ring, std::uint64_t& seen_pushes) {
  const std::uint64_t pushes = std::exchange(seen_pushes, ring.pushes());
  if (pushes == ring.pushes() || ring.size() == 0) return std::nullopt;
  return static_cast<double>(ring.at(ring.size() - 1)) / 1000.0;
}

}  // namespace

Navigation GameScreen::ui(ScreenRegion& region, App& app) {
  if (region.ui == nullptr) return headless_frame(app, 0);
  ui::Ui& ui = *region.ui;
  // 1-2. Advance; a hand-over or a way back leaves before anything is drawn.
  if (const auto nav = advance_session(app)) return *nav;
  if (!session) return Navigation::close();
  // 3. Escape presses, auto-repeats included.
  const int escapes = kit::key_presses(ui, ui::Key::Escape);
  const Language lang = app.settings.lang;
  const bool audio_present = app.audio != nullptr && app.audio->session_audio() != nullptr;

  // 4. A failed attempt shows only its panel.
  if (session->state == SessionState::Failed) {
    const auto drawn = audio_failure_panel(ui, session->failure_reason, focus_pending, audio_present, lang);
    const auto action = escape_action(session->state, page, escapes, false, drawn);
    return action ? pause_menu(*action, app) : Navigation::none();
  }

  // 7. The main view, inset; its buttons count only while no dialog is open.
  const ui::Rect area = ui.max_rect();
  const ui::Rect inset{{area.min.x + 16.0F, area.min.y + 8.0F}, {area.max.x - 16.0F, area.max.y - 8.0F}};
  ui::Ui view(ui.context(), ui.painter(), inset, ui::Layout::top_down(), ui.make_id("game_main_view"));
  const MainViewOutput main = main_view(view, {this, lang, app.settings.note_names});

  // 5-6. The dialog is drawn over the view; its action, else Escape's.
  std::optional<PauseAction> action;
  if (page != PausePage::Closed) {
    const bool focus = std::exchange(focus_pending, false);
    const PauseDialogOutput dialog = pause_frame(ui, {page, latency_edit_ms, focus, lang});
    latency_edit_ms = dialog.latency_edit_ms;
    action = escape_action(session->state, page, escapes, dialog.backdrop_clicked, dialog.action);
  } else {
    action = escape_action(session->state, page, escapes, false, main.action);
  }

  // 8-9. Statistics, and repaint at once while the lane moves.
  stats.record(session->state == SessionState::Running, frame_time_s(app.stats.frame_ms, seen_frame_pushes_),
               main.visible_notes);
  if (keeps_moving(session->state)) app.host().request_repaint();

  // 10. The frame's one action.
  return action ? pause_menu(*action, app) : Navigation::none();
}

}  // namespace tarlumen::app::screens::game
