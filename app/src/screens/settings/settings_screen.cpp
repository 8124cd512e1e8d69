// The settings screen's frame: the debounced save, the header, the selector placed above or
// inside the scroll area, the body of the chosen section, and what a change of section stops.
#include "screens/settings/settings_screen.hpp"

#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widget_support.hpp"
#include "kit/widgets/header.hpp"
#include "kit/widgets/labels.hpp"
#include "screens/settings/section_cards.hpp"
#include "screens/settings/sections.hpp"
#include "screens/settings/values.hpp"
#include "tarlumen/core/log.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app::screens::settings {
namespace {

using settings::kSettingsLogTarget;

// From this height on the selector stays fixed above the scroll area; in a lower region it scrolls
// with the cards, which need the room.
constexpr float kSelectorAboveMinHeight = 400.0F;
constexpr float kBodyMaxWidth = 1040.0F;

// Prefers the time of the last frame, so the save delay is measured on the same clock as the
// frames; the steady clock stands in when the window has no such time.
std::chrono::steady_clock::time_point now_of(const App& app) {
  return app.window.last_frame_at.value_or(std::chrono::steady_clock::now());
}

// The audio service runs with a live analysis thread and an open input.
bool microphone_available(const App& app) {
  // The tests run left to right, so the null check has to stay first.
  return app.audio && app.audio->has_analysis() && app.audio->analysis_running() && app.audio->input_device();
}

}  // namespace

// The screen takes ownership of `pieces` and calls into them without a null check, so they must
// not be null.
std::unique_ptr<SettingsScreen> SettingsScreen::open(const NavPayload& payload, std::unique_ptr<calibration::CalibrationPieces> pieces) {
  const SettingsSection* asked = std::get_if<SettingsSection>(&payload);
  return std::make_unique<SettingsScreen>(asked != nullptr ? *asked : SettingsSection::Audio, std::move(pieces));
}

SettingsScreen::SettingsScreen(SettingsSection first, std::unique_ptr<calibration::CalibrationPieces> calibration)
    : section(first), pieces(std::move(calibration)) {}

// The constructor has no App, so the device listing of a screen that opens on the audio section
// starts here. Later switches to that section start it in open_section().
void SettingsScreen::on_enter(App& app) {
  just_shown = true;
  if (section == SettingsSection::Audio) pieces->start_device_listing(app);
}

// A payload of another kind leaves the section as it is.
void SettingsScreen::receive(App& app, const NavPayload& payload) {
  if (const SettingsSection* asked = std::get_if<SettingsSection>(&payload)) open_section(*asked, app);
}

// Clearing the mark is what ends the delay: with it left set, ui() would save again on each
// following frame and on_exit() once more.
void SettingsScreen::save_now(App& app) {
  save_pending_since.reset();
  app.save_settings();
  log::debug(kSettingsLogTarget, "settings saved");
}

// A change made 0.2 s before leaving is still pending here. Since ui() is what notices the end of
// the delay, the save can't be left to it.
void SettingsScreen::on_exit(App& app) {
  pieces->reset(app);
  if (save_pending_since) save_now(app);
}

void SettingsScreen::open_section(SettingsSection next, App& app) {
  // Asking for the section already shown does nothing. Without this, a second press of the header
  // chip in the audio section would reset its pieces and restart the listing.
  if (next == section) return;
  pieces->reset(app);
  log::debug(kSettingsLogTarget, "settings section",
             {{"from", settings_section_name(section)}, {"to", settings_section_name(next)}});
  section = next;
  if (section == SettingsSection::Audio) pieces->start_device_listing(app);
}

// Runs one frame: a due save, the header, the selector, the body, and then what the drawing
// reported. A new section is applied last, so the selector and the body show the same section
// throughout a frame.
Navigation SettingsScreen::ui(ScreenRegion& region, App& app) {
  const auto now = now_of(app);
  // This comes before the region test, so a pending change is also written in frames that have
  // nothing to draw into.
  if (save_pending_since && now - *save_pending_since >= kSettingsSaveDelay) save_now(app);
  if (region.ui == nullptr) {
    // The delay is only checked inside ui(), so a later frame has to be requested for the save to
    // happen while nothing else causes one.
    if (save_pending_since) app.host().request_repaint_after(kSettingsSaveDelay);
    return Navigation::none();
  }
  ui::Ui& ui = *region.ui;
  const bool english = app.settings.lang == Language::En;

  const ui::Rect area = ui.max_rect();
  // Both edges are rounded before the subtraction, so tiny differences in the layout don't flip
  // the selector between its two places near the limit. The height is that of the whole region,
  // header included.
  const float content_height = kit::round_to_32nd(area.max.y) - kit::round_to_32nd(area.min.y);

  kit::ScreenHeader header;
  header.title = tr(english, Text::settings);
  header.status_chip = app.status_chip();
  header.compact = ui.available_width() < 720.0F;
  const bool chip = kit::screen_header(ui, header).audio_settings;
  ui.add_space(kit::kSpaceL);

  // The flag is used up by the first frame that draws, so the selector gets it once per entry or
  // reactivation. Frames without a region return earlier and leave it set.
  const bool focus = std::exchange(just_shown, false);
  std::optional<SettingsSection> chosen;
  const bool selector_above = content_height >= kSelectorAboveMinHeight;
  if (selector_above) {
    chosen = settings::section_cards(ui, section, english, focus);
    ui.add_space(kit::kSpaceM);
  }

  Navigation navigation;
  bool changed = false;
  // Cleared before the cards draw and read after the scroll area, so the request for another frame
  // depends on this frame's cards alone.
  cards_.changed = false;
  ui.scroll_area("settings_body", ui.available_size(), [&](ui::Ui& scroll) {
    if (!selector_above) {
      chosen = settings::section_cards(scroll, section, english, focus);
      scroll.add_space(kit::kSpaceM);
    }
    const float width = std::min(scroll.available_width(), kBodyMaxWidth);
    // The column is given a height of at least a million, so the cards are laid out at their full
    // height and not squeezed into the visible part.
    ui::Ui column(scroll.context(), scroll.painter(),
                  ui::Rect::from_min_size(scroll.cursor(), {width, std::max(scroll.available_size().y, 1.0e6F)}),
                  ui::Layout::top_down(), scroll.make_id("settings_column"));
    changed = body(column, app, navigation);
    // The column is a separate Ui, so the scroll area learns how tall the content is only through
    // this allocation of the height really used.
    scroll.allocate_exact_size({width, column.min_rect().height()});
  });
  if (cards_.changed) app.host().request_repaint();

  // Each change restarts the delay: changes at 10.0 s and 10.3 s lead to a single save, in the
  // first frame at or after 10.8 s.
  if (changed) save_pending_since = now;
  if (save_pending_since) app.host().request_repaint_after(kSettingsSaveDelay);
  if (chosen) open_section(*chosen, app);
  // The header chip asks for the audio settings: show that section.
  if (chip) open_section(SettingsSection::Audio, app);
  return navigation;
}

// The section functions edit the App's settings in place and `changed` only schedules the save.
// The calibration section reports nothing here, so drawing it never starts the delay.
bool SettingsScreen::body(ui::Ui& ui, App& app, Navigation& navigation) {
  const bool english = app.settings.lang == Language::En;
  const theme::Palette palette = kit::current_palette(ui);
  bool changed = false;
  switch (section) {
    case SettingsSection::Audio: changed = audio_body(ui, app); break;
    case SettingsSection::Calibration: calibration_body(ui, app, navigation); break;
    case SettingsSection::Display:
      settings::card(ui, cards_, "display", [&](ui::Ui& c) { settings::display_section(c, english, app.settings, changed); });
      break;
    case SettingsSection::Game:
      settings::card(ui, cards_, "game", [&](ui::Ui& c) { settings::game_section(c, english, app.settings, changed); });
      break;
    case SettingsSection::Profile: {
      std::optional<std::string_view> name;
      if (app.active_profile) name = app.active_profile->name;
      // The lambdas passed to card() capture locals by reference, `name` being a view into the
      // active profile, so they must run before card() returns.
      settings::card(ui, cards_, "profile", [&](ui::Ui& c) {
        settings::language_profile_section(c, english, app.settings, changed, name, palette.text_muted, navigation);
      });
      break;
    }
    case SettingsSection::About: {
      settings::AboutFacts facts;
      facts.data_folder = app.paths.root.string();
      facts.log_folder = app.paths.logs.string();
      if (app.audio) facts.dropouts = app.audio->counters().underruns;
      settings::card(ui, cards_, "about", [&](ui::Ui& c) { settings::about_section(c, english, facts, palette.text_muted); });
      settings::card(ui, cards_, "licenses", [&](ui::Ui& c) { settings::licenses_section(c, english, palette.text_muted); });
      break;
    }
  }
  return changed;
}

// Draws the two cards and passes changes on to the running audio service. The facts are read after
// the device picker has run, so the hint and the monitoring row follow the state it leaves behind.
bool SettingsScreen::audio_body(ui::Ui& ui, App& app) {
  const bool english = app.settings.lang == Language::En;
  settings::card(ui, cards_, "devices", [&](ui::Ui& c) {
    kit::section_title(c, tr(english, Text::microphone_and_output));
    pieces->device_picker(c, app);
  });

  settings::MonitorFacts facts;
  facts.audio_running = app.audio != nullptr;
  if (app.audio) {
    facts.monitoring_available = app.audio->monitoring_available();
    facts.has_analysis = app.audio->has_analysis();
    facts.input_open = app.audio->input_device().has_value();
    // A stopped analysis counts as no device, which leads monitoring_hint() to the
    // missing-microphone text even while an input is open.
    facts.no_device = !app.audio->analysis_running();
  }
  const std::optional<Text> hint = settings::monitoring_hint(facts, app.settings.monitor);
  const bool usable = settings::monitoring_usable(facts);

  bool volume = false;
  bool confidence = false;
  settings::card(ui, cards_, "volume", [&](ui::Ui& c) {
    settings::audio_section(c, tr(english, Text::volume), app.settings, volume, english, hint, usable, confidence);
  });
  if (app.audio) {
    // The flag doesn't tell which slider moved, so all four gains and the monitor state are sent
    // together.
    if (volume) {
      app.audio->set_bus_gain(tarlumen::audio::Bus::Music, app.settings.gain_music);
      app.audio->set_bus_gain(tarlumen::audio::Bus::Voice, app.settings.gain_voice);
      app.audio->set_bus_gain(tarlumen::audio::Bus::Metronome, app.settings.gain_metronome);
      app.audio->set_bus_gain(tarlumen::audio::Bus::Effects, app.settings.gain_effects);
      // The service hears "on" only while monitoring is usable; the setting itself keeps the
      // user's choice.
      app.audio->set_monitor(usable && app.settings.monitor);
    }
    if (confidence && app.audio->has_analysis()) app.audio->set_confidence(app.settings.confidence_threshold);
  }
  // Either change schedules a save, also when no audio service is there to receive it.
  return volume || confidence;
}

void SettingsScreen::calibration_body(ui::Ui& ui, App& app, Navigation& navigation) {
  const bool english = app.settings.lang == Language::En;
  const theme::Palette palette = kit::current_palette(ui);
  std::optional<float> gate;
  // microphone_available() is also the null check for `app.audio`. Without a microphone the gate
  // stays empty and the summary leaves out its noise part.
  if (microphone_available(app)) gate = app.audio->noise_gate();
  std::optional<double> latency;
  // The latency value counts only once it has been saved; until then the summary says that it is
  // not measured.
  if (app.calibration.latency_saved) latency = app.calibration.latency_ms;
  const std::string summary = settings::calibration_summary(app.settings.lang, gate, latency);
  std::optional<storage::NoteRange> range;
  if (app.active_profile) range = app.active_profile->range;
  settings::card(ui, cards_, "current", [&](ui::Ui& c) {
    settings::saved_range_section(c, summary, range, english, app.settings.note_names, palette.warning, navigation,
                                  tr(english, Text::current));
  });
  settings::card(ui, cards_, "noise", [&](ui::Ui& c) {
    kit::section_title(c, tr(english, Text::room_noise));
    pieces->noise_panel(c, app);
  });
  settings::card(ui, cards_, "latency", [&](ui::Ui& c) {
    kit::section_title(c, tr(english, Text::audio_latency));
    pieces->latency_panel(c, app);
  });
}

}  // namespace tarlumen::app::screens::settings
