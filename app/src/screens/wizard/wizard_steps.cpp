// The wizard's rules: step names and order, the level check, which range Next saves, the
// footer's actions and the step-change sequence.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/app.hpp"
#include "screens/wizard/wizard_screen.hpp"
#include "tarlumen/core/log.hpp"

namespace tarlumen::app::screens::wizard {
namespace {

// Formats the steps for the log, such as "[level, range]", or "[]" when there are none.
std::string step_list(const std::vector<WizardStep>& steps) {
  std::string out = "[";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) out += ", ";
    out += wizard_step_name(steps[i]);
  }
  out += ']';
  return out;
}

}  // namespace

std::string_view wizard_step_name(WizardStep step) {
  switch (step) {
    case WizardStep::Microphone: return "microphone";
    case WizardStep::Level: return "level";
    case WizardStep::Noise: return "noise";
    case WizardStep::Latency: return "latency";
    case WizardStep::Range: return "range";
    case WizardStep::Done: return "done";
  }
  return "done";
}

// The arithmetic here and in previous_step needs the enum values to stay consecutive and in page
// order.
WizardStep next_step(WizardStep step) {
  return step == WizardStep::Done ? WizardStep::Done : static_cast<WizardStep>(static_cast<std::uint8_t>(step) + 1);
}

WizardStep previous_step(WizardStep step) {
  return step == WizardStep::Microphone ? WizardStep::Microphone
                                        : static_cast<WizardStep>(static_cast<std::uint8_t>(step) - 1);
}

std::string step_counter_text(Language lang, WizardStep step) {
  if (step == WizardStep::Done) return {};
  std::string out(tr(lang, Text::step));
  out += ' ';
  out += std::to_string(static_cast<int>(step) + 1);
  out += ' ';
  out += tr(lang, Text::of);
  out += ' ';
  out += std::to_string(kWizardSteps);
  return out;
}

LevelVerdict update_level_check(LevelCheck& check, double now_s, float peak) {
  // A reset check holds no time of its own, so the first frame after a reset supplies the start of
  // the quiet timer.
  if (check.status == LevelStatus::Reset) {
    check.status = LevelStatus::Listening;
    check.clipped = false;
    check.started_s = now_s;
  }
  if (std::isfinite(peak) && peak >= kClipPeak) {
    check.clipped = true;
    check.last_clip_s = now_s;
  }
  if (std::isfinite(peak) && peak >= kLoudPeak) {
    check.status = LevelStatus::Heard;
    check.last_loud_s = now_s;
  }
  // Clipping outranks the other messages for 1.5 s after the latest clipped peak: one at 10.0
  // still shows at 11.4 but not at 11.5.
  if (check.clipped && now_s - check.last_clip_s < kClipShownS) return {theme::Icon::triangle_alert, Text::clipping};
  // Quiet is counted from the last loud peak, or from the start if there was none. Once Heard, the
  // status stays so until a reset, so this test must come before the level_good one: a last loud
  // peak at 12.0 turns into too_quiet at 15.0.
  const double since = check.status == LevelStatus::Heard ? check.last_loud_s : check.started_s;
  if (now_s - since >= kQuietAfterS) return {theme::Icon::triangle_alert, Text::too_quiet};
  if (check.status == LevelStatus::Heard) return {theme::Icon::check, Text::level_good};
  return {theme::Icon::mic, Text::listening};
}

std::optional<storage::NoteRange> range_to_save(std::optional<storage::NoteRange> captured,
                                                std::optional<storage::NoteRange> saved_this_visit) {
  if (!captured) return std::nullopt;
  const storage::NoteRange r = *captured;
  // The difference decides, not the count of notes: 48 to 52 is 4 and is refused, 48 to 53 is 5
  // and passes.
  if (r.high >= 128 || r.high < r.low || r.high - r.low < 5) return std::nullopt;
  if (saved_this_visit && *saved_this_visit == r) return std::nullopt;
  return r;
}

WizardScreen::WizardScreen(std::unique_ptr<calibration::CalibrationPieces> calibration) : pieces(std::move(calibration)) {}

// The current step is kept, and its counter is rebuilt in the language now set. The closing page
// has no counter.
void WizardScreen::on_enter(App& app) {
  just_shown = true;
  if (step != WizardStep::Done) title = step_counter_text(app.settings.lang, step);
  if (step == WizardStep::Microphone) pieces->start_device_listing(app);
}

void WizardScreen::on_exit(App& app) { pieces->reset(app); }

// Results must be read from the pieces before change_step, because that call resets them.
Navigation WizardScreen::act(WizardAction action, App& app) {
  switch (action) {
    case WizardAction::Back:
      if (step == WizardStep::Microphone) return Navigation::close();
      change_step(previous_step(step), app);
      return Navigation::none();
    case WizardAction::Skip:
      // Going back and skipping the same step again must not list it twice.
      if (std::find(skipped.begin(), skipped.end(), step) == skipped.end()) skipped.push_back(step);
      change_step(next_step(step), app);
      return Navigation::none();
    case WizardAction::Next: {
      // A step skipped earlier but now completed with Next no longer counts as skipped.
      std::erase(skipped, step);
      if (step == WizardStep::Latency) {
        if (const auto result = pieces->latency_result()) {
          // The stored latency is compared with the rounded result, so confirming an unchanged
          // value doesn't save it again.
          const bool already = app.calibration.latency_saved && app.calibration.latency_ms == round_latency_ms(result->value_ms);
          if (!already) app.save_device_latency(result->value_ms, result->manual);
        }
      } else if (step == WizardStep::Range) {
        // range_to_save serves only as the condition here; a range that fails it is not saved, yet
        // the wizard still moves on.
        if (range_to_save(pieces->captured_range(), pieces->saved_this_visit())) pieces->save_range(app);
        change_step(WizardStep::Done, app);
        return Navigation::none();
      }
      change_step(next_step(step), app);
      return Navigation::none();
    }
    case WizardAction::Finish: return Navigation::reset(ScreenId::MainMenu);
  }
  return Navigation::none();
}

// The pieces are reset while `step` still names the page being left, which the log line also
// relies on. The work for the new page follows.
void WizardScreen::change_step(WizardStep to, App& app) {
  pieces->reset(app);
  log::debug(kWizardLogTarget, "wizard step", {{"from", wizard_step_name(step)}, {"to", wizard_step_name(to)}});
  step = to;
  just_shown = true;
  title.clear();
  if (to == WizardStep::Done) {
    log::info(kWizardLogTarget, "wizard finished", {{"skipped", step_list(skipped)}});
    // Settings are written only the first time the closing page is reached, even if steps were
    // skipped on the way.
    if (!app.settings.wizard_done) {
      app.settings.wizard_done = true;
      app.save_settings();
    }
    return;
  }
  title = step_counter_text(app.settings.lang, to);
  switch (to) {
    case WizardStep::Microphone: pieces->start_device_listing(app); break;
    // Starts afresh, so a verdict from an earlier visit to this step doesn't carry over.
    case WizardStep::Level: level = LevelCheck{}; break;
    case WizardStep::Range: {
      pieces->clear_range();
      if (app.audio) {
        app.audio->stamp_level_view(app.window.last_frame_at.value_or(std::chrono::steady_clock::now()));
        std::vector<pitch::PitchFrame> stale;
        // Taking the queued frames into a throwaway vector removes them, so pitches from before
        // this step opened don't wait in the queue for it.
        app.audio->take_frames(stale);
        log::debug(kWizardLogTarget, "range step opened", {{"stale_frames", static_cast<std::uint64_t>(stale.size())}});
      }
      break;
    }
    default: break;
  }
}

}  // namespace tarlumen::app::screens::wizard
