// Which profile is active, saving what the user changed, and (re)starting the long-running
// services: the audio service and the library scan. Nothing here waits for a worker.
#include "app/profile_activation.hpp"

#include <charconv>
#include <ctime>
#include <utility>

#include "app/app.hpp"
#include "tarlumen/core/log.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app {
namespace {

// An optional sign, then one or more ASCII digits and nothing else, within 64 bits.
std::optional<std::int64_t> parse_profile_id(std::string_view text) {
  std::string_view digits = text;
  // Only digits may follow the one sign skipped here. For "+-5" the plus is skipped and the minus
  // then fails the digit check, so the text is refused rather than read as -5.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);  // from_chars takes only a minus
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  // The digits are known to be well formed by now, so what can still fail is the range:
  // "9223372036854775808" is one above the largest 64-bit value and gives no id.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// A failed read, an id that was never stored, text that is not a number and a profile that is gone
// all come back as no profile. The caller cannot tell them apart; only the log does.
std::optional<storage::Profile> load_active_profile(storage::Storage& storage) {
  auto stored = storage.get_app_state("active_profile_id");
  if (!stored) {
    log::error(kAppLogTarget, "cannot read the active profile id", {{"error", stored.error().message()}});
    return std::nullopt;
  }
  // Reading worked but nothing is stored under the key. This is an ordinary state, so it is not
  // logged.
  if (!*stored) return std::nullopt;
  const auto id = parse_profile_id(**stored);
  if (!id) {
    log::warn(kAppLogTarget, "the stored active profile id is not a number");
    return std::nullopt;
  }
  auto profile = storage.get_profile(*id);
  if (profile) return std::move(*profile);
  if (profile.error().kind == storage::StorageError::Kind::NotFound) {
    log::debug(kAppLogTarget, "the active profile no longer exists", {{"profile", *id}});
  } else {
    log::error(kAppLogTarget, "cannot read the active profile", {{"error", profile.error().message()}});
  }
  return std::nullopt;
}

// Replaces the profile, its settings and its saved range together, in memory only. It does not
// restart audio or the library scan; restart_audio and restart_library_scan read the new state
// when they are called after it.
void App::apply_profile(std::optional<storage::Profile> profile) {
  // Read from the argument before it is moved into active_profile below. Without a profile the
  // settings fall back to their defaults, so nothing of the previous profile's settings stays.
  settings = profile ? settings::from_json(profile->settings_json) : ProfileSettings{};
  if (profile) {
    log::debug(kAppLogTarget, "profile selected", {{"profile", profile->id}});
  } else {
    log::debug(kAppLogTarget, "profile selected");
  }
  active_profile = std::move(profile);
  saved_range = active_profile ? active_profile->range : std::nullopt;
  // The best scores in the song list follow the profile once the list has been asked for.
  if (!library.songs.is_idle()) library.request_songs(db, active_profile_id());
}

// Drops the old service before starting a new one, so the two are never held together. The
// calibration state belongs to the old devices and is cleared with it: a latency request still
// under way loses its reply handle, and the latency is 0 until a new value arrives.
void App::restart_audio() {
  audio.reset();
  calibration.reply.reset();
  calibration.latency_ms = 0.0;
  calibration.latency_saved = false;
  audio_status.poll = {};
  if (!audio_status.wanted) {
    log::debug(kAppLogTarget, "audio is disabled, devices are not opened");
    return;
  }
  // An unset start function becomes an ordinary start error, so it takes the same path of log
  // line, stored error and toast as a service that fails to start.
  std::expected<std::unique_ptr<AudioPort>, std::string> started =
      start_audio_ ? start_audio_(settings, host_->repaint())
                   : std::unexpected(std::string("the audio service is not available"));
  if (!started) {
    log::error(kAppLogTarget, "audio start failed", {{"error", started.error()}});
    audio_status.error = started.error();
    host_->toast(ToastLevel::Error, tr(settings.lang, Text::audio_unavailable));
    return;
  }
  audio_status.error.reset();
  audio = std::move(*started);
  const auto input = audio->input_device();
  // A stored latency is looked up by profile, input and output device together. Without an input
  // device or a profile there is nothing to look up and the latency stays 0.
  if (input && active_profile) {
    calibration.reply = db.request(workers::calibration_job(active_profile->id, *input, audio->output_device()));
    calibration.received = false;
  }
}

void App::save_settings() {
  if (!active_profile) return;
  std::string text = settings::to_json(settings);
  // The profile in memory gets the new text at once, before the database thread has answered; the
  // job takes its own string.
  active_profile->settings_json = text;
  pending_replies.push_back(db.request(workers::save_settings_job(active_profile->id, std::move(text))));
}

void App::save_device_latency(double value_ms, bool manual) {
  const double value = round_latency_ms(value_ms);
  // Takes effect in memory even when it cannot be stored. Without an input device or a profile it
  // lasts only until restart_audio sets it back to 0.
  calibration.latency_ms = value;
  const auto input = audio ? audio->input_device() : std::nullopt;
  if (input && active_profile) {
    // Set when the store is requested, not when it has succeeded.
    calibration.latency_saved = true;
    // The outcome is logged when the database thread answers ("latency stored").
    log::info(kAppLogTarget, "latency saved", {{"value_ms", value}, {"manual", manual}, {"stored", false},
                                                {"store_requested", true}});
    const std::int64_t at = unix_time();
    const std::string output = audio->output_device();
    // The value and both device names stay beside the reply, so the later answer can be matched to
    // what was asked. The sequence number grows with each request and tells apart two stores for
    // the same devices.
    latency_stores_.push_back(LatencyStore{db.request(workers::save_latency_job(active_profile->id, *input, output, value, at)),
                                           value, manual, ++latency_store_sequence_, *input, output});
    return;
  }
  log::info(kAppLogTarget, "latency saved", {{"value_ms", value}, {"manual", manual}, {"stored", false},
                                              {"store_requested", false}});
}

void App::restart_library_scan() {
  // The old task's result is never taken: its handle goes with the replacement.
  if (library.scan_task) library.scan_task->cancel->store(true, std::memory_order_relaxed);
  library.scan_task = library::start_scan(pool, db.client(), active_profile_id(), scan_);
}

std::optional<std::int64_t> App::active_profile_id() const {
  return active_profile ? std::optional<std::int64_t>(active_profile->id) : std::nullopt;
}

void App::set_run_options(platform::RunOptions options, ExitCodeCell cell) {
  run.config = run_config_of(options);
  window.perf_visible = run.config.perf;
  // The soak run keeps the cell; without one this handle is let go.
  if (run.config.soak_minutes) {
    // The mode gets a copy of the cell, so the move into run.exit_code has to come after this
    // call.
    run.soak_mode = start_soak_mode(*run.config.soak_minutes, cell, now());
    run.exit_code = std::move(cell);
  } else if (!run.screenshot) {
    // A screenshot request made earlier has put its own cell here, which must survive; the handle
    // is released only when neither mode is in use.
    run.exit_code.reset();
  }
  std::string theme = run.config.theme ? std::string(code(*run.config.theme)) : std::string("None");
  log::debug(kAppLogTarget, "run options set",
             {{"run", "RunOptions { perf: " + std::string(run.config.perf ? "true" : "false") + ", soak_minutes: " +
                          (run.config.soak_minutes ? std::to_string(*run.config.soak_minutes) : std::string("None")) +
                          ", sync_test: " + (run.config.sync_test ? "true" : "false") +
                          ", exit_after_first_frame: " + (run.config.exit_after_first_frame ? "true" : "false") +
                          ", theme: " + theme + ", ui_scale: " +
                          (run.config.ui_scale ? std::to_string(*run.config.ui_scale) : std::string("None")) + " }"}});
}

void App::set_screenshot_request(platform::ScreenshotRequest request, ExitCodeCell cell) {
  run.screenshot = screenshot_target_of(request);
  // Copied before the cell is moved into the mode, so both end up holding it.
  run.exit_code = cell;
  run.screenshot_mode = start_screenshot_mode(*run.screenshot, std::move(cell), now());
}

}  // namespace tarlumen::app
