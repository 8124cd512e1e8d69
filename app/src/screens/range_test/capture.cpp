/*
 * Turns live pitch frames into a captured note range and draws the widget that shows, resets and
 * saves it. Each call of ui() drains the audio service's frames into the tracker, then body()
 * draws from the tracker and from texts cached in the capture. Those texts come from
 * range_summary(), which compares a key of everything they show and rebuilds them when it differs.
 * Code that changes the tracker or just_saved therefore has to run range_summary() again before it
 * draws the texts. save() passes a valid range on to the log, the active profile and the database
 * queue.
 */
#include "screens/range_test/capture.hpp"

#include <algorithm>

#include "app/app.hpp"
#include "kit/current_palette.hpp"
#include "kit/format.hpp"
#include "kit/metrics.hpp"
#include "kit/paint/keyboard.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/meters.hpp"
#include "tarlumen/core/log.hpp"
#include "theme/texts.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app::screens::range_test {

namespace {

constexpr const char* kNoNote = "\u2014";
constexpr theme::Font kCurrentNote{theme::Family::Bold, 56.0F};  // the held note, in a tall window

std::string labelled(Language lang, Text label, std::string_view value) {
  return std::string(tr(lang, label)) + ": " + std::string(value);
}

}  // namespace

bool live_input(const App& app) { return app.audio && app.audio->has_analysis() && app.audio->analysis_running(); }

// Gives no range unless both ends exist in order and within MIDI's 0 to 127. The width is not
// tested here, so a range too narrow to save still gets marked on the keyboard.
std::optional<storage::NoteRange> RangeCapture::captured() const {
  if (!tracker.lowest || !tracker.highest || *tracker.lowest > *tracker.highest || *tracker.highest > 127) {
    return std::nullopt;
  }
  return storage::NoteRange{*tracker.lowest, *tracker.highest};
}

bool RangeCapture::can_save() const {
  // Comparing with just_saved turns Done off after a save until the range widens. With 48 to 67
  // saved, a held 69 makes the capture 48 to 69 and Done works again.
  return valid_range(tracker.lowest, tracker.highest) && captured() != just_saved;
}

void RangeCapture::reset() {
  // This drops the run in progress too, so a note still being sung has to last a full second again
  // before it counts.
  tracker = {};
  just_saved.reset();
}

void range_summary(RangeCapture& capture, const App& app) {
  const ProfileSettings& s = app.settings;
  // The initialisers follow the member order of SummaryKey. The saved range enters the key only
  // with an active profile, so without one no profile line is built.
  SummaryKey key{capture.tracker.current_note(),
                 capture.tracker.lowest,
                 capture.tracker.highest,
                 capture.just_saved,
                 app.active_profile ? app.saved_range : std::nullopt,
                 s.note_names,
                 s.lang};
  // An empty capture.key equals no key, so the first call builds the texts.
  if (capture.key == key) return;
  SummaryTexts& t = capture.texts;
  t.current = key.current ? kit::note_label(key.names, *key.current) : kNoNote;
  t.lowest = key.lowest ? labelled(key.lang, Text::lowest_note, kit::note_label(key.names, *key.lowest)) : "";
  t.highest = key.highest ? labelled(key.lang, Text::highest_note, kit::note_label(key.names, *key.highest)) : "";
  if (key.just_saved) {
    const auto [low, high] = *key.just_saved;
    t.saved = labelled(key.lang, Text::range_saved, kit::note_range_text(key.names, low, high));
    t.voice = labelled(key.lang, Text::sounds_like, tr(key.lang, VoiceType::from_range(low, high).text())) +
              " \u2014 " + std::string(tr(key.lang, Text::rough_guide));
  } else {
    t.saved.clear();
    t.voice.clear();
  }
  t.profile = key.saved_range ? labelled(key.lang, Text::saved_range,
                                         kit::note_range_text(key.names, key.saved_range->low, key.saved_range->high))
                              : "";
  capture.key = key;
}

bool RangeCapture::save(App& app) {
  // Checked here as well as by the button, because the optionals are dereferenced just below.
  if (!valid_range(tracker.lowest, tracker.highest)) return false;
  const std::uint8_t low = *tracker.lowest;
  const std::uint8_t high = *tracker.highest;
  log::info(kLogTarget, "range recorded",
            {{"low", low}, {"high", high}, {"voice", VoiceType::from_range(low, high).name()}});
  if (app.active_profile) {
    // The range in memory changes at once, without waiting for the database job, whose reply is
    // queued in pending_replies.
    app.saved_range = storage::NoteRange{low, high};
    app.active_profile->range = app.saved_range;
    app.pending_replies.push_back(
        app.db.request(workers::save_range_job(app.active_profile->id, low, high, app.unix_time())));
  }
  // Set without a profile too, so the confirmation and the voice type appear in that case as well.
  just_saved = storage::NoteRange{low, high};
  return true;
}

void RangeCapture::ui(ui::Ui& ui, App& app, bool large) {
  const bool live = live_input(app);
  if (live) {
    app.audio->stamp_level_view(app.now());
    app.audio->take_frames(frames);
    for (const pitch::PitchFrame& f : frames) {
      // A frame without a pitch goes in as unvoiced rather than being skipped, because the tracker
      // counts such frames to end a run.
      tracker.push({f.hz.has_value(), f.hz.value_or(0.0F), f.time_s});
    }
  }
  const theme::Palette p = kit::current_palette(ui);
  const Language lang = app.settings.lang;
  // The gaps between the capture's parts are the ones written here, not these plus the
  // toolkit's item spacing: with both, the buttons fall below the wizard card's first view in
  // the smallest window.
  const ui::Vec2 spacing = ui.spacing();
  ui.set_spacing({spacing.x, 0.0F});
  kit::place_label(ui, {std::string(tr(lang, Text::sing_lowest_then_highest)), theme::TextRole::Body, p.text},
                   kit::Overflow::Wrap);
  ui.add_space(kit::kSpaceS);
  // Losing the input hides the body but leaves the tracker alone, so a range captured so far is
  // there again when the input returns.
  if (live) {
    body(ui, app, large);
  } else {
    kit::icon_label(ui, theme::Icon::mic_off, tr(lang, Text::no_microphone_check_settings), p.warning);
  }
  ui.set_spacing(spacing);
}

void RangeCapture::body(ui::Ui& ui, App& app, bool large) {
  // Runs after ui() has pushed the new frames, so the texts match the tracker state drawn below.
  range_summary(*this, app);
  const theme::Palette p = kit::current_palette(ui);
  const Language lang = app.settings.lang;
  // The hold block: the note being held, and how far towards the second it is.
  ui.scope(ui::Layout::top_down(), [&](ui::Ui& block) {
    block.set_spacing({kit::kSpaceS, 6.0F});
    kit::place_label(block, {texts.current, large ? kCurrentNote : theme::TextRole::BigValue, p.text});
    kit::place_label(block, {std::string(tr(lang, Text::hold_note)), theme::TextRole::Body, p.text_muted});
    // The seconds held serve directly as the bar's fraction, which works because kHoldTime is 1.0.
    // A run from 12.0 to 12.4 fills 0.4 of the bar, and it stays full once the second has passed.
    const double held = tracker.in_run ? std::clamp(tracker.run_last - tracker.run_start, 0.0, 1.0) : 0.0;
    kit::progress_bar(block, static_cast<float>(held), tr(lang, Text::hold_note));
  });
  ui.add_space(kit::kSpaceM);
  std::optional<kit::VoiceRange> marked;
  if (const auto c = captured()) marked = kit::VoiceRange{c->low, c->high};
  std::optional<std::int32_t> current;
  if (const auto n = tracker.current_note()) current = *n;
  kit::range_capture_keys(ui, kKeysLow, kKeysHigh, marked, current, large ? 88.0F : 56.0F, p);
  ui.add_space(kit::kSpaceXs);
  if (tracker.lowest && tracker.highest) {
    ui.horizontal(
        [&](ui::Ui& row) {
          row.set_spacing({kit::kSpaceXl, row.spacing().y});
          kit::place_label(row, {texts.lowest, theme::TextRole::Body, p.text});
          kit::place_label(row, {texts.highest, theme::TextRole::Body, p.text});
        },
        ui.painter().row_height(theme::TextRole::Body));
    // The same limit that valid_range() applies, so the warning explains a disabled Done: 60 to 64
    // is too narrow, 60 to 65 is not.
    if (*tracker.highest < *tracker.lowest + kMinRangeWidth) {
      kit::icon_label(ui, theme::Icon::triangle_alert, tr(lang, Text::range_too_narrow), p.warning);
    }
  } else {
    kit::place_label(ui, {std::string(tr(lang, Text::no_notes_found)), theme::TextRole::Body, p.text_muted});
  }
  ui.add_space(kit::kSpaceM);
  // Clicks are noted inside the row and acted on after it, so the capture does not change while
  // its buttons are being laid out.
  bool reset_clicked = false;
  bool done_clicked = false;
  ui.horizontal(
      [&](ui::Ui& row) {
        kit::IconButton reset_button;
        reset_button.label = tr(lang, Text::reset);
        reset_button.icon = theme::Icon::rotate_ccw;
        reset_button.secondary = true;
        reset_clicked = kit::icon_button(row, reset_button).clicked;
        kit::IconButton done_button;
        done_button.label = tr(lang, Text::done);
        done_button.icon = theme::Icon::check;
        done_button.small = true;  // as high as the outlined Reset beside it
        row.disabled(!can_save(), [&](ui::Ui& r) { done_clicked = kit::icon_button(r, done_button).clicked; });
      },
      44.0F);
  if (reset_clicked) {
    reset();
    range_summary(*this, app);
  } else if (done_clicked && can_save()) {
    save(app);
    // The lines below are drawn in this same pass. Without the rebuild, texts.saved and
    // texts.voice would still be empty right after a save.
    range_summary(*this, app);
  }
  // A range saved just now takes the place of the profile line, which would name the same range.
  if (just_saved) {
    ui.add_space(kit::kSpaceS);
    kit::icon_label(ui, theme::Icon::check, texts.saved, p.success);
    kit::muted_label(ui, texts.voice);
  } else if (!texts.profile.empty()) {
    ui.add_space(kit::kSpaceS);
    kit::muted_label(ui, texts.profile);
  }
}

}  // namespace tarlumen::app::screens::range_test
