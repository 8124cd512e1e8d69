// The per-frame passes: the drawn pass (App::update), the hidden pass while the window is
// minimized or covered, the service poll both run, and the close check. Frame order matters:
// the audio opens only from the second drawn frame so the window is on screen first.
#include <cmath>
#include <utility>

#include "app/app.hpp"
#include "app/error_text.hpp"
#include "tarlumen/core/log.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app {
namespace {

using Clock = std::chrono::steady_clock;

// A reversed pair gives 0, since a negative count cast to unsigned would become huge. Fractions
// are cut: 1.9 ms counts as 1.
std::uint64_t whole_ms_since(Clock::time_point from, Clock::time_point to) {
  if (to <= from) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

// The sidebar shows on the home screen and the five sections; its item numbers.
std::optional<SidebarEntry> sidebar_item(ScreenId id) {
  switch (id) {
    case ScreenId::MainMenu:
      return SidebarEntry::Home;
    case ScreenId::Library:
      return SidebarEntry::Songs;
    case ScreenId::Exercises:
      return SidebarEntry::Exercises;
    case ScreenId::Tuner:
      return SidebarEntry::Tuner;
    case ScreenId::Progress:
      return SidebarEntry::Progress;
    case ScreenId::Settings:
      return SidebarEntry::Settings;
    // Other screens, such as the game, have no sidebar, and update then skips the host's sidebar
    // call.
    default:
      return std::nullopt;
  }
}

// Indexed by the numeric value of SidebarEntry in update, so the order here must follow that enum.
// Quit has no slot and is filtered out before the lookup.
constexpr std::array<ScreenId, 6> kSidebarTargets = {ScreenId::MainMenu, ScreenId::Library,  ScreenId::Exercises,
                                                     ScreenId::Tuner,    ScreenId::Progress, ScreenId::Settings};

std::string_view notice_text(AudioNoticeCode code, Language lang) {
  switch (code) {
    case AudioNoticeCode::StreamFailed:
      return tr(lang, Text::audio_unavailable);
    case AudioNoticeCode::SourceFailed:
      return tr(lang, Text::could_not_play_audio_file);
    case AudioNoticeCode::AnalysisUnavailable:
      return tr(lang, Text::microphone_unavailable);
    case AudioNoticeCode::AnalysisStopped:
      return tr(lang, Text::voice_analysis_stopped);
    case AudioNoticeCode::DefaultDevicesUsed:
      return tr(lang, Text::default_devices_used);
  }
  return {};
}

}  // namespace

// Does nothing for a visible window, whose work is done in ui.
void App::logic(const AppInput& input) {
  if (input.minimized || input.occluded) update_hidden(input);
}

void App::ui(const AppInput& input) {
  // Title-bar colours follow the theme on Windows; this platform's title bar is the window
  // manager's, so there is nothing to set after the pass.
  update(input);
}

// One drawn frame collects at most one navigation request and carries it out near the end, so the
// screen that was current at the start is the one drawn, unless a tool mode opens another on top.
void App::update(const AppInput& input) {
  // 1. Frame time; a hidden gap left last_frame_at empty, so it is not counted.
  const auto t = now();
  const auto previous = std::exchange(window.last_frame_at, t);
  if (previous) {
    // A clock that has not advanced gives 0, which the next line leaves out of the statistics.
    const float dt = t > *previous ? std::chrono::duration<float>(t - *previous).count() : 0.0F;
    if (std::isfinite(dt) && dt > 0.0F) stats.frame_ms.push(dt * 1000.0F);
  }

  // 2. Start-up and restart.
  if (lifecycle == Lifecycle::Starting) {
    // The branches exclude each other, so the first drawn frame does only this: a restart request
    // or the exit after the first frame waits for the second. The repaint request below makes that
    // second frame come without any input.
    lifecycle = Lifecycle::Running;
    log::info(kAppLogTarget, "first frame", {{"startup_ms", whole_ms_since(started_at, t)}});
    host_->request_repaint();
  } else if (run.config.exit_after_first_frame) {
    // ExitSent keeps later frames from asking for the close again. Since this branch is taken
    // whenever exit_after_first_frame is set, such a run does not reach the audio restart below.
    if (lifecycle == Lifecycle::Running) {
      lifecycle = Lifecycle::ExitSent;
      log::info(kAppLogTarget, "first frame presented, closing the window",
                {{"presented_ms", whole_ms_since(started_at, t)}});
      host_->close_window();
    }
  } else if (audio_status.restart_requested) {
    // Cleared before the call, so a request raised during the restart is kept for the next frame.
    audio_status.restart_requested = false;
    restart_audio();
  }

  // 3. Services.
  pump();

  // 4. Keys.
  if (input.f11_presses > 0) {
    // Changes only the setting; apply_look, later in this same frame, passes it on to the window.
    settings.fullscreen = !settings.fullscreen;
    save_settings();
  }
  if (input.f3_presses > 0) {
    window.perf_visible = !window.perf_visible;
    log::debug(kAppLogTarget, "perf overlay toggled", {{"visible", window.perf_visible}});
  }

  // 5. Close, then 6. the look.
  check_close(input.close_requested);
  // The stored look has no fullscreen value until apply_look has run once, so an empty one marks
  // the first pass.
  apply_look(!window.look.fullscreen.has_value());

  // 7. Escape counts only when no popup is open.
  bool escape = input.escape && !input.popup_open;

  // 8. Sidebar.
  std::optional<ScreenId> sidebar_target;
  if (const auto item = sidebar_item(current.id)) {
    const std::optional<SidebarEntry> chosen = host_->sidebar(window.sidebar_layout, settings.lang, *item);
    if (chosen && *chosen != SidebarEntry::Quit) {
      sidebar_target = kSidebarTargets[static_cast<std::size_t>(*chosen)];
      log::info(kAppLogTarget, "sidebar item chosen",
                {{"from", screen_name(current.id)}, {"to", screen_name(*sidebar_target)}});
      // Escape would win over the sidebar in step 10, so choosing an item drops it.
      escape = false;
    } else if (chosen) {
      log::info(kAppLogTarget, "exit requested from the sidebar", {{"from", screen_name(current.id)}});
      host_->close_window();
    }
  }

  // 9. The screen, inside the central panel.
  Navigation screen_nav;
  const float margin = current.id == ScreenId::Game ? 8.0F : 24.0F;
  // The callback writes to a local by reference, so central_panel has to run it before returning;
  // otherwise screen_nav stays None.
  host_->central_panel(margin, [&](ScreenRegion& region) { screen_nav = current.screen->ui(region, *this); });

  // 10. The frame's request: the screen's, else an unconsumed Escape, else the sidebar's.
  Navigation nav = screen_nav;
  if (nav.kind == NavKind::None) {
    if (escape) {
      // A true result means the screen used the key itself. Otherwise this asks for a close, which
      // on an empty stack makes navigate reactivate the screen instead of leaving it.
      if (!current.screen->on_escape()) nav = Navigation::close();
    } else if (sidebar_target) {
      nav = Navigation::section(*sidebar_target);
    }
  }

  // 11. The soak run, then 12. the screenshot driver: their navigation replaces the screen's.
  nav = tool_modes_frame(nav, t, false);

  // 13. A closing frame has already left its screen: on_exit ran in check_close, so nothing
  // may be created or entered after it.
  if (lifecycle != Lifecycle::Closing) navigate(nav);

  // 14-15. Overlay and toasts.
  host_->end_frame(*this, window.perf_visible);
}

void App::update_hidden(const AppInput& input) {
  // Emptied so the time spent hidden does not enter the ring as one very long frame.
  window.last_frame_at.reset();
  // Start-up and the exit after the first frame both depend on a drawn frame, so hidden passes
  // leave them alone.
  if (lifecycle == Lifecycle::Starting || run.config.exit_after_first_frame) return;
  if (audio_status.restart_requested) {
    audio_status.restart_requested = false;
    restart_audio();
  }
  pump();
  check_close(input.close_requested);
  // Runs even when check_close has just called on_exit; as with ui in the drawn pass, a screen
  // must cope with one more call after it was left. Only the navigation is held back.
  Navigation nav = current.screen->logic(*this);
  nav = tool_modes_frame(nav, now(), true);
  if (lifecycle != Lifecycle::Closing) navigate(nav);
}

void App::check_close(bool close_requested) {
  // Closing is set once and tested here, so repeated close requests do not call window_closing or
  // on_exit a second time.
  if (!close_requested || lifecycle == Lifecycle::Closing) return;
  lifecycle = Lifecycle::Closing;
  log::info(kAppLogTarget, "window is closing", {{"screen", screen_name(current.id)}});
  // The tool modes are told while the current screen has not yet been left; its on_exit follows.
  for (ToolMode* mode : {run.soak_mode.get(), run.screenshot_mode.get()}) {
    if (mode != nullptr) mode->window_closing(*this);
  }
  current.screen->on_exit(*this);
}

Navigation App::tool_modes_frame(Navigation nav, Clock::time_point t, bool hidden) {
  // The order matters: the screenshot mode receives the navigation that the soak mode returned,
  // not the screen's own.
  for (ToolMode* mode : {run.soak_mode.get(), run.screenshot_mode.get()}) {
    if (mode == nullptr || lifecycle == Lifecycle::Closing) continue;
    ToolStep step = mode->frame(nav, *this, t, hidden);
    if (auto* prepared = std::get_if<PreparedScreen>(&step)) {
      open_prepared(prepared->id, std::move(prepared->screen));
      // The prepared screen is already open, so the old request is dropped; navigate would
      // otherwise apply it to the new screen.
      nav = Navigation::none();
    } else {
      nav = std::get<Navigation>(step);
    }
  }
  return nav;
}

void App::apply_look(bool first) {
  // A value from the run's options wins over the saved setting, for the theme as for the scale.
  const Theme theme = run.config.theme.value_or(settings.theme);
  const float scale = run.config.ui_scale.value_or(settings.ui_scale);
  const bool fullscreen = settings.fullscreen;
  // Stores the wanted look and returns the former one, so the host is called only for what
  // changed.
  const AppliedLook previous = std::exchange(window.look, AppliedLook{scale, theme, fullscreen});
  const bool theme_changed = first || previous.theme != theme;
  const bool scale_changed = first || previous.ui_scale != scale;
  // The first pass sends fullscreen only when it is wanted: with the setting off, the host gets no
  // call. Theme and scale are always sent then.
  const bool fullscreen_changed = first ? fullscreen : previous.fullscreen != fullscreen;
  if (theme_changed) {
    host_->apply_theme(theme);
    log::debug(kAppLogTarget, "theme applied", {{"theme", debug_name(theme)}});
  }
  if (scale_changed) {
    host_->set_ui_scale(scale);
    log::debug(kAppLogTarget, "ui scale applied", {{"ui_scale", scale}});
  }
  if (fullscreen_changed) {
    host_->set_fullscreen(fullscreen);
    log::debug(kAppLogTarget, "fullscreen applied", {{"fullscreen", fullscreen}});
  }
}

void App::pump() {
  if (audio) {
    AudioPollResult polled = audio->poll();
    // Must stay inside this branch, because take_calibration uses audio without a null check.
    take_calibration();
    for (const AudioNoticeCode code : polled.notices) {
      host_->toast(code == AudioNoticeCode::DefaultDevicesUsed ? ToastLevel::Info : ToastLevel::Error,
                   notice_text(code, settings.lang));
    }
    // Moved only after the loop above has read the notices.
    audio_status.poll = std::move(polled);
    // Keeps polling going at about 20 times a second when no input arrives.
    host_->request_repaint_after(std::chrono::milliseconds(50));
  } else {
    // Without a service the last poll is cleared, so screens do not read old data.
    audio_status.poll = {};
  }
  update_mic_status();
  update_statistics();
  poll_library();
  // Comes after poll_library, so it gets library.generation as that call left it.
  library::pump_covers(covers, library.generation, library_generation_seen, pool);
  poll_pending_replies();
}

void App::take_calibration() {
  // The reply is taken at most once; until it arrives, each pump polls again without waiting.
  if (!calibration.reply || calibration.received) return;
  auto reply = calibration.reply->poll();
  if (!reply) return;
  calibration.received = true;
  calibration.reply.reset();
  if (!*reply) return;  // a failed or missing calibration is simply not applied
  const workers::Calibration& saved = **reply;
  if (saved.noise_gate_dbfs) audio->set_noise_gate(*saved.noise_gate_dbfs);
  // Follows the presence of a value, while the next line turns a NaN into 0. A saved 47 is applied
  // as 45; the log lines below show the saved number unrounded.
  calibration.latency_saved = saved.latency_ms.has_value();
  calibration.latency_ms = saved.latency_ms && !std::isnan(*saved.latency_ms) ? round_latency_ms(*saved.latency_ms) : 0.0;
  constexpr const char* kApplied = "saved calibration applied";
  if (saved.noise_gate_dbfs && saved.latency_ms) {
    log::debug(kAppLogTarget, kApplied, {{"noise_gate_dbfs", *saved.noise_gate_dbfs}, {"latency_ms", *saved.latency_ms}});
  } else if (saved.noise_gate_dbfs) {
    log::debug(kAppLogTarget, kApplied, {{"noise_gate_dbfs", *saved.noise_gate_dbfs}});
  } else if (saved.latency_ms) {
    log::debug(kAppLogTarget, kApplied, {{"latency_ms", *saved.latency_ms}});
  } else {
    log::debug(kAppLogTarget, kApplied);
  }
}

void App::update_mic_status() {
  MicStatus status = MicStatus::Off;
  // The order sets the priority: unwanted audio is Off even with an error left over, an error
  // outranks a missing service, and a service without running analysis counts as NoDevice.
  if (audio_status.wanted) {
    if (audio_status.error) {
      status = MicStatus::Error;
    } else if (!audio) {
      status = MicStatus::Starting;
    } else {
      status = audio->has_analysis() && audio->analysis_running() ? MicStatus::Ready : MicStatus::NoDevice;
    }
  }
  if (status != audio_status.mic) {
    audio_status.mic = status;
    log::debug(kAppLogTarget, "microphone status changed", {{"status", mic_status_name(status)}});
  }
}

void App::update_statistics() {
  // With no service the last figures stay as they are.
  if (!audio) return;
  const AudioCounters counters = audio->counters();
  // The counters replace the stored figures and are not added to them.
  stats.underruns = counters.underruns;
  stats.device_xruns = counters.device_xruns;
  stats.input_dropped = counters.input_dropped;
  stats.analysis_dropped = counters.analysis_dropped;
  // Drift goes back to none when the fit has too few pairs, whereas the latency below keeps its
  // last value when there is no timing.
  stats.drift_ppm = drift_ppm_from(audio->clock_fit());
  if (const auto timing = audio->capture_timing()) {
    stats.mic_to_screen_ms = smooth_mic_to_screen(stats.mic_to_screen_ms, *timing, stats.frame_ms);
  }
}

void App::poll_library() {
  if (const auto failure = library.poll(db)) {
    // The detail goes to the log; the user sees a general message in the chosen language.
    log::warn(kAppLogTarget, "library scan failed", {{"error", workers::reply_text(*failure)}});
    host_->toast(ToastLevel::Error, tr(settings.lang, Text::library_not_updated));
  }
}

void App::toast_error_text(Text id) { host_->toast(ToastLevel::Error, tr(settings.lang, id)); }

void App::poll_pending_replies() {
  // Returning false keeps a reply that has no outcome yet; true removes it once handled. Success
  // is silent, failure shows a toast.
  std::erase_if(pending_replies, [&](workers::DbReply<void>& reply) {
    auto result = reply.poll();
    if (!result) return false;
    if (!*result) toast_error_text(error_text_key(result->error()));
    return true;
  });
  std::erase_if(latency_stores_, [&](LatencyStore& store) {
    auto result = store.reply.poll();
    if (!result) return false;
    if (*result) {
      log::info(kAppLogTarget, "latency stored", {{"value_ms", store.value_ms}, {"manual", store.manual}, {"stored", true}});
    } else {
      log::warn(kAppLogTarget, "latency not stored", {{"value_ms", store.value_ms}, {"error", workers::reply_text(result->error())}});
      // If stores 4 and 5 are both waiting and 4 fails, the flag stays, as 5 may still succeed.
      // The devices must match too, because the flag speaks for those in use now.
      const bool newest = store.sequence == latency_store_sequence_;
      if (newest && audio && audio->input_device() == store.input && audio->output_device() == store.output) {
        calibration.latency_saved = false;
      }
      toast_error_text(error_text_key(result->error()));
    }
    return true;
  });
}

}  // namespace tarlumen::app
