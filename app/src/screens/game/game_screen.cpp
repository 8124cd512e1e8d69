// The game screen's state and its rules without drawing: construction, the session's advance
// and hand-over, the pause actions, the Escape rules and the frame statistics.
#include "screens/game/game_screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/app.hpp"
#include "app/audio_port.hpp"
#include "tarlumen/core/log.hpp"

namespace tarlumen::app::screens::game {

namespace {

// View range for a track without notes, glides without a finite pitch, or no session at all.
constexpr float kDefaultLow = 45.0F;
constexpr float kDefaultHigh = 75.0F;
constexpr float kRangeMargin = 3.0F;
constexpr float kMinSpan = 14.0F;

// Null when the App has no audio or that audio offers no session part; callers must check.
SessionAudio* session_audio_of(App& app) { return app.audio ? app.audio->session_audio() : nullptr; }

bool plays_song(const GameSession& session) {
  return std::holds_alternative<SessionTarget::Song>(session.spec.target.value);
}

Navigation way_back(bool song) { return Navigation::back_to(song ? ScreenId::Library : ScreenId::Exercises); }

struct MidiRange {
  float low = kDefaultLow;
  float high = kDefaultHigh;
};

// Adds the margin on both sides: notes from 60 to 64 give 57 to 67, which widened() then stretches
// to 55 to 69.
MidiRange track_range(const core::Track& track) {
  const auto range = track.vocal_range();
  if (!range) return {};
  return {static_cast<float>(range->low) - kRangeMargin, static_cast<float>(range->high) + kRangeMargin};
}

// Both ends of each glide count. Low starts at plus infinity and high at minus infinity, so the
// first finite pitch sets both.
MidiRange glide_range(std::span<const core::GlideSegment> glides) {
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  for (const core::GlideSegment& g : glides) {
    for (const float p : {g.from_midi, g.to_midi}) {
      if (!std::isfinite(p)) continue;
      low = std::min(low, p);
      high = std::max(high, p);
    }
  }
  // Low is still infinite when the list is empty or holds no finite pitch.
  if (!std::isfinite(low)) return {};
  return {low - kRangeMargin, high + kRangeMargin};
}

// Grows a narrow range equally on both sides, so its centre stays put: a span of 10 gets 2 more at
// each end.
MidiRange widened(MidiRange r) {
  const float span = r.high - r.low;
  if (span < kMinSpan) {
    const float half = (kMinSpan - span) / 2.0F;
    r.low -= half;
    r.high += half;
  }
  return r;
}

}  // namespace

FlatNotes flatten_notes(const core::Track& track) { return FlatNotes::build(track); }

kit::LaneView lane_view_for(const GameSession* session, double track_zoom) {
  // The finite check comes first because clamp would pass NaN through. A stored 0 becomes 0.5,
  // which makes the 6.0 / zoom below 12; zoom 2 makes it 3.
  const double zoom = std::isfinite(track_zoom) ? std::clamp(track_zoom, 0.5, 2.0) : 1.0;
  MidiRange range;
  if (session != nullptr) {
    const auto* exercise = std::get_if<SessionTarget::Exercise>(&session->spec.target.value);
    range = exercise != nullptr && !exercise->exercise.glides.empty() ? glide_range(exercise->exercise.glides)
                                                                       : track_range(session->track());
  }
  range = widened(range);
  return kit::LaneView{6.0 / zoom, 0.25F, range.low, range.high};
}

// View, notes and latency are all read from the session before it moves into the screen at the
// end; keep that order.
std::unique_ptr<GameScreen> GameScreen::create(std::optional<GameSession> session, double track_zoom) {
  std::unique_ptr<GameScreen> screen(new GameScreen());
  screen->view = lane_view_for(session ? &*session : nullptr, track_zoom);
  if (session) {
    const auto* exercise = std::get_if<SessionTarget::Exercise>(&session->spec.target.value);
    // A siren's glides are drawn from the session; everything else has notes.
    if (exercise == nullptr || exercise->exercise.glides.empty()) screen->notes = flatten_notes(session->track());
    screen->latency_edit_ms = session->spec.latency_ms;
  }
  screen->session = std::move(session);
  return screen;
}

// Returns nullopt while the screen should stay, else the navigation that leaves it. A failed
// session also stays, so that its failure can be shown.
std::optional<Navigation> GameScreen::advance_session(App& app) {
  if (!session) return Navigation::close();
  if (SessionAudio* audio = session_audio_of(app)) {
    session->tick(*audio, session_poll(app.audio_status.poll));
  } else if (session->state != SessionState::Ended && session->state != SessionState::Failed) {
    session->fail(app::game::StartFailure::AudioNotRunning);
  }
  if (session->state != SessionState::Ended) return std::nullopt;
  // Ended without a result means there is nothing to show on the results screen. The target is
  // read before the reset that destroys it.
  if (!session->result) {
    const bool song = plays_song(*session);
    session.reset();
    return way_back(song);
  }
  app.handover.finished = std::move(session);
  // A moved-from optional still counts as filled. The reset makes on_exit skip the session that
  // now belongs to the results.
  session.reset();
  return Navigation::replace(ScreenId::Results);
}

Navigation GameScreen::logic(App& app) { return advance_session(app).value_or(Navigation::none()); }

// Aborts an attempt that is left midway. After Quit or the hand-over the session is already empty.
void GameScreen::on_exit(App& app) {
  if (!session || session->state == SessionState::Ended || session->state == SessionState::Failed) return;
  if (SessionAudio* audio = session_audio_of(app)) session->abort(*audio);
}

// Needs a session, which pause_menu has checked. The new latency goes into the spec before the
// restart, so the new attempt runs with it; without audio it is only stored.
void GameScreen::apply_latency(App& app) {
  const double old_ms = session->spec.latency_ms;
  const double new_ms = round_latency_ms(latency_edit_ms) + 0.0;  // + 0.0 turns -0 into 0
  log::info(kGameScreenLogTarget, "latency adjusted in pause", {{"old_ms", old_ms}, {"new_ms", new_ms}});
  session->spec.latency_ms = new_ms;
  app.save_device_latency(new_ms, true);
  if (SessionAudio* audio = session_audio_of(app)) (void)session->restart(*audio);
}

// Applies one pause action. Every page change goes through open(), which also asks for the focus
// to be set again.
Navigation GameScreen::pause_menu(PauseAction action, App& app) {
  if (!session) return Navigation::close();
  SessionAudio* audio = session_audio_of(app);
  const SessionState state = session->state;
  const auto open = [this](PausePage next) {
    page = next;
    focus_pending = true;
  };
  switch (action) {
    case PauseAction::QuitRequest:
      // While loading there is no progress to lose, so it quits without asking.
      if (is_loading(state)) return pause_menu(PauseAction::Quit, app);
      if (state == SessionState::Running) {
        // Pauses before asking, so the attempt does not run on behind the question.
        if (audio != nullptr) session->pause(*audio);
        open(PausePage::ConfirmQuit);
      }
      break;
    case PauseAction::Pause:
      if (state == SessionState::Running) {
        if (audio != nullptr) session->pause(*audio);
        open(PausePage::Menu);
      }
      break;
    case PauseAction::Resume:
      if (audio != nullptr) session->resume(*audio);
      open(PausePage::Closed);
      break;
    case PauseAction::Restart:
      // A source that cannot be loaded fails the session, which then shows the failure panel.
      if (audio != nullptr) (void)session->restart(*audio);
      open(PausePage::Closed);
      break;
    case PauseAction::OpenLatency:
      // Starts from the value in use, which drops an edit left earlier without applying.
      latency_edit_ms = session->spec.latency_ms;
      open(PausePage::Latency);
      break;
    case PauseAction::ApplyLatency:
      apply_latency(app);
      open(PausePage::Closed);
      break;
    case PauseAction::OpenQuitConfirm:
      open(PausePage::ConfirmQuit);
      break;
    case PauseAction::BackToMenu:
      open(PausePage::Menu);
      break;
    case PauseAction::Quit: {
      // Read before the reset, since the way back depends on the target.
      const bool song = plays_song(*session);
      if (audio != nullptr) session->abort(*audio);
      session.reset();
      return way_back(song);
    }
  }
  return Navigation::none();
}

// Turns one frame's input into at most one action without changing any state; `drawn` is the
// button pressed in that frame.
std::optional<PauseAction> escape_action(SessionState state, PausePage page, int escapes, bool backdrop_clicked,
                                         std::optional<PauseAction> drawn) {
  const bool escape = escapes > 0;
  // A failed session ignores the pause page: Escape quits, otherwise the pressed button counts.
  if (state == SessionState::Failed) return escape ? std::optional(PauseAction::Quit) : drawn;
  if (page != PausePage::Closed) {
    // A pressed button wins over Escape and over a click on the backdrop in the same frame.
    if (drawn) return drawn;
    // Goes back one level: from the latency or quit page to the menu, and from the menu to
    // singing.
    if (escape || backdrop_clicked) return page == PausePage::Menu ? PauseAction::Resume : PauseAction::BackToMenu;
    return std::nullopt;
  }
  // With no page open Escape wins over a header button. In a state that is neither loading nor
  // running it does nothing, and the button is dropped too.
  if (escape) {
    if (is_loading(state)) return PauseAction::Quit;
    if (state == SessionState::Running) return PauseAction::Pause;
    return std::nullopt;
  }
  return drawn;  // the main view's header buttons
}

// One frame without drawing. The session advances first, so the input is judged by its new state,
// and a navigation from it ends the frame.
Navigation GameScreen::headless_frame(App& app, int escapes, std::optional<PauseAction> drawn, bool backdrop) {
  if (const auto nav = advance_session(app)) return *nav;
  if (!session) return Navigation::close();
  const auto action = escape_action(session->state, page, escapes, backdrop, drawn);
  return action ? pause_menu(*action, app) : Navigation::none();
}

void FrameStatistics::record(bool running, std::optional<double> frame_s, std::uint64_t visible_notes) {
  // Totals are kept through a pause. The first frame after it is not measured, because its time
  // may include the break.
  if (!running) {
    was_running = false;
    return;
  }
  if (was_running && frame_s && std::isfinite(*frame_s) && *frame_s > 0.0) {
    const double dt = *frame_s;
    frame_count += 1;
    frame_total_s += dt;
    stats_window_s += dt;
    slow_log_s += dt;
    slowest_s = std::max(slowest_s, dt);
    // At most one warning per second of measured time. A slow frame in between still counts in
    // slowest_s.
    if (dt > 0.033 && slow_log_s >= 1.0) {
      slow_log_s = 0.0;
      log::warn(kGameScreenLogTarget, "slow ui frame", {{"frame_ms", dt * 1000.0}, {"visible_notes", visible_notes}});
    }
    // The window is the sum of measured frames, not clock time: 300 frames adding up to 5 s give a
    // mean of about 16.7 ms.
    if (stats_window_s >= 5.0) {
      const double count = frame_count == 0 ? 1.0 : static_cast<double>(frame_count);
      log::debug(kGameScreenLogTarget, "ui frame time",
                 {{"mean_ms", frame_total_s / count * 1000.0}, {"slowest_ms", slowest_s * 1000.0},
                  {"frames", frame_count}});
      frame_count = 0;
      frame_total_s = 0.0;
      slowest_s = 0.0;
      stats_window_s = 0.0;
    }
  }
  was_running = true;
}

// Steps and then snaps to multiples of 5: 12 up gives 17, rounded to 15; 12 down gives 7, rounded
// to 5. 298 up gives 305, held at 300. NaN counts as 0, and the final + 0.0 removes a negative
// zero.
double latency_step(double value_ms, int direction) {
  const double v = std::isnan(value_ms) ? 0.0 : value_ms;
  return std::clamp(std::round((v + 5.0 * direction) / 5.0) * 5.0, -300.0, 300.0) + 0.0;
}

// The sign is always written: 12.4 gives "+12" and 0 gives "+0". Adding 0.0 keeps -0.4 from
// showing as "-0", and a value that is not finite shows as "+0".
std::string latency_value(double value_ms, std::string_view unit) {
  const double v = std::isfinite(value_ms) ? std::round(value_ms) + 0.0 : 0.0;
  char number[16];
  std::snprintf(number, sizeof number, "%+.0f", v);
  return std::string(number) + " " + std::string(unit);
}

}  // namespace tarlumen::app::screens::game
