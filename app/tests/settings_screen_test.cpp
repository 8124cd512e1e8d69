// The settings screen: its value rules, the section selector's layout and keys, the debounced
// save, what a change of section stops, and the volume card's effect on the audio service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "screens/settings/licenses.hpp"
#include "screens/settings/section_cards.hpp"
#include "screens/settings/settings_screen.hpp"
#include "screens/settings/values.hpp"
#include "settings.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app {
namespace {

using testing::ScreenHarness;
using namespace std::chrono_literals;

// ---- Values -------------------------------------------------------------------------------------

TEST(SettingsValues, PercentTextsTypedAndShown) {
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  // The number is read as a percentage and divided by 100, so " 120 % " gives 1.2, and a value
  // above 1 is not cut here. Spaces around the text and repeated percent signs are accepted. Forms
  // that a C float parser would take, such as nan, inf and 0x10, give no value, nor does 1e999,
  // which is too large for a float.
  const Case cases[] = {{"75 %", 0.75F}, {"75%%", 0.75F}, {" 120 % ", 1.2F}, {"0", 0.0F},   {"abc", std::nullopt},
                        {"nan", std::nullopt}, {"inf", std::nullopt}, {"0x10", std::nullopt}, {"7 5", std::nullopt},
                        {"", std::nullopt},    {"%", std::nullopt},   {"1e999", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = screens::settings::percent_parse(c.text);
    // An assertion that stops the test, because the branch below dereferences both optionals once
    // `v` has a value.
    ASSERT_EQ(v.has_value(), c.value.has_value());
    if (v) {
      EXPECT_FLOAT_EQ(*v, *c.value);
    }
  }
  // The inverse direction: the fraction times 100 as a whole number, with a space before the sign.
  EXPECT_EQ(screens::settings::percent_format(1.0F), "100 %");
  EXPECT_EQ(screens::settings::percent_format(0.8F), "80 %");
  EXPECT_EQ(screens::settings::percent_format(1.5F), "150 %");
}

TEST(SettingsValues, ScaleStepsZoomSecondsAndChoices) {
  struct Scale {
    float scale, down, up;
  };
  // A step is 0.1 and the range is 1.0 to 2.0, so at either end one target equals the current
  // scale. An uneven 1.04 moves up to 1.1, not 1.14: targets land on whole tenths. NaN gives 1.0
  // both ways, so a broken value still leads back to a usable scale.
  const Scale scales[] = {{1.0F, 1.0F, 1.1F}, {2.0F, 1.9F, 2.0F}, {1.04F, 1.0F, 1.1F}, {1.5F, 1.4F, 1.6F},
                          {std::numeric_limits<float>::quiet_NaN(), 1.0F, 1.0F}};
  for (const Scale& s : scales) {
    SCOPED_TRACE(s.scale);
    const auto t = screens::settings::scale_targets(s.scale);
    EXPECT_FLOAT_EQ(t.down, s.down);
    EXPECT_FLOAT_EQ(t.up, s.up);
  }
  // The time is 6 seconds divided by the zoom: 6 / 1.5 = 4.0 and 6 / 0.5 = 12.0. A zoom of 9 is
  // first cut to 2, the highest allowed, which gives 3.0.
  EXPECT_EQ(screens::settings::seconds_on_screen_text(Language::En, 1.5F), "4.0 seconds on screen");
  EXPECT_EQ(screens::settings::seconds_on_screen_text(Language::En, 0.5F), "12.0 seconds on screen");
  EXPECT_EQ(screens::settings::seconds_on_screen_text(Language::En, 9.0F), "3.0 seconds on screen");

  EXPECT_EQ(screens::settings::difficulty_choice("easy"), 0);
  EXPECT_EQ(screens::settings::difficulty_choice("Hard"), 1);  // not a code: shown as medium
  EXPECT_EQ(screens::settings::difficulty_code(2), "hard");
  ProfileSettings s;
  // The three choices map onto an optional bool: 0 is unset, 1 is false and 2 is true. Unset is
  // written as null, so the stored text keeps it apart from a deliberate false.
  s.ignore_octave = screens::settings::ignore_octave_of(2);
  EXPECT_EQ(s.ignore_octave, std::optional<bool>(true));
  EXPECT_NE(settings::to_json(s).find("\"ignore_octave\":true"), std::string::npos);
  s.ignore_octave = screens::settings::ignore_octave_of(0);
  EXPECT_NE(settings::to_json(s).find("\"ignore_octave\":null"), std::string::npos);
  EXPECT_EQ(screens::settings::octave_choice(false), 1);
}

TEST(SettingsValues, MonitoringHintAndCalibrationSummary) {
  using F = screens::settings::MonitorFacts;
  struct Case {
    const char* name;
    F facts;
    bool monitor;
    std::optional<Text> hint;
  };
  // The flags are positional, and the rows fix which reason wins when several hold. A false first
  // flag means audio is off and outranks the rest. A false third or fourth flag, or a true fifth,
  // means no microphone, and that outranks differing rates: the three microphone rows also have
  // the second flag false. With nothing in the way, the hint depends on `monitor` alone.
  const Case cases[] = {
      {"audio off", F{false, false, false, false, false}, false, Text::audio_not_running},
      {"available, off", F{true, true, true, true, false}, false, std::nullopt},
      {"available, on", F{true, true, true, true, false}, true, Text::monitoring_latency_warning},
      {"44.1 / 48 kHz", F{true, false, true, true, false}, true, Text::monitoring_rates_differ},
      {"input lost", F{true, false, true, true, true}, false, Text::monitoring_no_microphone},
      {"no input stream", F{true, false, true, false, false}, false, Text::monitoring_no_microphone},
      {"no analysis", F{true, false, false, true, false}, false, Text::monitoring_no_microphone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(screens::settings::monitoring_hint(c.facts, c.monitor), c.hint);
  }
  // Each half may be missing on its own. A missing threshold is simply left out, together with the
  // separator, while a missing latency is replaced by a sentence saying so. The threshold is
  // rounded to whole decibels: -42.4 shows as -42.
  EXPECT_EQ(screens::settings::calibration_summary(Language::En, -50.0F, 120.0),
            "Noise threshold -50 dBFS \xc2\xb7 Latency 120 ms");
  EXPECT_EQ(screens::settings::calibration_summary(Language::En, std::nullopt, -15.0), "Latency -15 ms");
  EXPECT_EQ(screens::settings::calibration_summary(Language::En, -42.4F, std::nullopt),
            "Noise threshold -42 dBFS \xc2\xb7 The latency for these devices has not been measured yet");
}

// ---- Section selector ---------------------------------------------------------------------------

TEST(SettingsSectionCards, RowsByWidthAndTheKeys) {
  // A negative or NaN width, which a layout can produce before it has settled, falls to the
  // smallest count of 2. The result can therefore serve as a divisor when the cells are laid out.
  EXPECT_EQ(screens::settings::sections_per_row(1000.0F), 3);
  EXPECT_EQ(screens::settings::sections_per_row(1100.0F), 6);
  EXPECT_EQ(screens::settings::sections_per_row(400.0F), 2);
  EXPECT_EQ(screens::settings::sections_per_row(-5.0F), 2);
  EXPECT_EQ(screens::settings::sections_per_row(std::numeric_limits<float>::quiet_NaN()), 2);

  const auto wide = screens::settings::section_row_layout(3, 100.0F, 1000.0F);
  EXPECT_TRUE(wide.horizontal);
  EXPECT_FLOAT_EQ(wide.size.x, 1000.0F);  // raised to min(available, 1040)
  const auto narrow = screens::settings::section_row_layout(2, 200.0F, 400.0F);
  EXPECT_FALSE(narrow.horizontal);
  EXPECT_FLOAT_EQ(narrow.size.y, 66.0F);
  // Two gaps of 3 lie between three cells, so each cell is (606 - 6) / 3 = 200 wide and the second
  // starts at 200 + 3 = 203.
  const auto cells = screens::settings::section_cell_rects(ui::Rect::from_min_size({0, 0}, {606, 36}), 3, true);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_FLOAT_EQ(cells[1].min.x, 203.0F);
  EXPECT_FLOAT_EQ(cells[1].width(), 200.0F);

  // The second and third arguments count Left and Right presses within one frame, and the last is
  // the number of cells in the row. From cell 1, five presses to the right would reach 6 but are
  // held at 2. Without a focused cell the count starts from 0, so one Right gives 1.
  EXPECT_EQ(screens::settings::section_arrow_target(1, 0, 5, 3), 2);  // Right stops at the row's end
  EXPECT_EQ(screens::settings::section_arrow_target(std::nullopt, 0, 1, 3), 1);
  EXPECT_EQ(screens::settings::section_arrow_target(0, 3, 0, 3), 0);
  // Activation moves one cell on and wraps, unlike the arrows: (2 + 1) % 3 = 0. With no focused
  // cell it picks the first.
  EXPECT_EQ(screens::settings::section_activation_target(2, 3), 0);  // Enter on the last cell wraps
  EXPECT_EQ(screens::settings::section_activation_target(std::nullopt, 3), 0);
}

// ---- The screen ---------------------------------------------------------------------------------

// What the screen asked of its calibration pieces.
struct PieceCalls {
  int listings = 0;
  int resets = 0;
};

// Draws nothing and reports no results; it just counts device listings and resets. The counters
// sit behind a shared pointer because the screen takes ownership of its pieces and a new set is
// made each time the factory builds the settings screen, so counts add up across screens and can
// be read after one is gone.
class RecordingPieces final : public screens::calibration::CalibrationPieces {
 public:
  explicit RecordingPieces(std::shared_ptr<PieceCalls> calls) : calls_(std::move(calls)) {}
  void start_device_listing(App&) override { ++calls_->listings; }
  void device_picker(ui::Ui&, App&) override {}
  void noise_panel(ui::Ui&, App&) override {}
  void latency_panel(ui::Ui&, App&) override {}
  void reset(App&) override { ++calls_->resets; }
  std::optional<screens::calibration::LatencyResult> latency_result() const override { return std::nullopt; }
  void clear_range() override {}
  void range_panel(ui::Ui&, App&) override {}
  std::optional<storage::NoteRange> captured_range() const override { return std::nullopt; }
  std::optional<storage::NoteRange> saved_this_visit() const override { return std::nullopt; }
  void save_range(App&) override {}

 private:
  std::shared_ptr<PieceCalls> calls_;
};

// An app with one active profile whose settings screen is built on RecordingPieces. The work is
// done in the constructor body, when `calls` and `h` already exist, because the start callback
// uses the members through `this`.
struct SettingsApp {
  explicit SettingsApp(ui::Vec2 window = {1280.0F, 720.0F}) : h(window) {
    h.start([this](AppDeps& deps, storage::Storage& db) {
      // The profile must be stored and made active before the app reads it. Its language is
      // English because the tests find widgets by their English texts, while the default language
      // is Russian.
      const auto profile = db.create_profile("Anna", 1000).value();
      profile_id = profile.id;
      (void)db.set_app_state("active_profile_id", std::to_string(profile.id)).value();
      (void)db.set_profile_settings(profile.id, R"({"lang": "en", "wizard_done": true})").value();
      // Replaces the factory for the settings screen alone; other ids go to the program's own
      // `create_screen`, so tests can navigate on to the tuner or the profiles. The lambda keeps
      // its own reference to the counters instead of capturing `this`.
      deps.screens = [calls = calls](ScreenId id, const NavPayload& payload, App& app) -> std::unique_ptr<Screen> {
        if (id == ScreenId::Settings) return screens::settings::SettingsScreen::open(payload, std::make_unique<RecordingPieces>(calls));
        return create_screen(id, payload, app);
      };
    });
  }
  // Casting to a reference throws std::bad_cast when another screen is current, so a wrong
  // navigation fails here and not through a null pointer.
  screens::settings::SettingsScreen& screen() { return dynamic_cast<screens::settings::SettingsScreen&>(*h.app->current.screen); }
  // Clicks the centre of the first text shape equal to `text`.
  void click_text(std::string_view text) {
    // The text must have been drawn by an earlier frame, so run a frame after anything that
    // changes the screen. A failing assertion leaves this helper alone; the calling test carries
    // on.
    const ui::Shape* shape = h.find_text(text);
    ASSERT_NE(shape, nullptr) << text;
    h.click(shape->rect.center());
  }
  // Reads the profile held by the app, not the database. Without an active profile the result is
  // empty, so a search in it finds nothing.
  std::string stored_settings() {
    return h.app->active_profile ? h.app->active_profile->settings_json : std::string();
  }

  std::shared_ptr<PieceCalls> calls = std::make_shared<PieceCalls>();
  ScreenHarness h;
  std::int64_t profile_id = 0;
};

TEST(SettingsScreen, OpensOnTheRequestedSectionOnce) {
  SettingsApp s;
  s.h.open(ScreenId::Settings);
  EXPECT_EQ(s.screen().section, SettingsSection::Audio);
  EXPECT_EQ(s.calls->listings, 1);  // entering on audio lists the devices

  s.h.open(ScreenId::Settings, SettingsSection::Calibration);
  EXPECT_EQ(s.screen().section, SettingsSection::Calibration);
  EXPECT_EQ(s.calls->listings, 1);  // calibration lists nothing

  // Asked for again while current, the screen shows the section without being rebuilt.
  screens::settings::SettingsScreen* shown = &s.screen();
  // The pointer taken above is compared afterwards: an equal address shows that the section was
  // switched inside the existing object.
  s.h.app->navigate(Navigation::section(ScreenId::Settings, SettingsSection::Game));
  EXPECT_EQ(&s.screen(), shown);
  EXPECT_EQ(s.screen().section, SettingsSection::Game);
}

TEST(SettingsScreen, SavesOnceHalfASecondAfterTheLastChange) {
  SettingsApp s;
  s.h.open(ScreenId::Settings, SettingsSection::Game);
  s.h.frames(2);
  tarlumen::testing::LogCapture capture;
  // Frames no longer move the clock by themselves, so time passes only through `advance` and the
  // limits below are exact to the millisecond.
  s.h.step = 0ms;
  // The clicks fall at 0, 200 and 400 ms and the loop ends at 600 ms. A timer running from the
  // first change would have fired at 500 ms, so finding no save after the loop shows that each
  // change restarts the wait.
  for (const char* choice : {"Easy", "Hard", "Always required"}) {
    s.click_text(choice);
    s.h.advance(200ms);
    s.h.frame();
  }
  EXPECT_EQ(s.h.app->settings.default_difficulty, "hard");
  EXPECT_EQ(s.h.app->settings.ignore_octave, std::optional<bool>(false));
  EXPECT_EQ(capture.count("settings saved"), 0u);
  // The timer runs without input: every frame with a pending save asks for a repaint.
  const auto& delays = s.h.host->delayed_repaints;
  EXPECT_NE(std::find(delays.begin(), delays.end(), 500ms), delays.end());
  // The last change is already 200 ms old: 200 + 299 = 499 ms is still too early, and the next
  // millisecond reaches the 500 ms limit.
  s.h.advance(299ms);
  s.h.frame();
  EXPECT_EQ(capture.count("settings saved"), 0u);
  s.h.advance(1ms);
  s.h.frame();
  EXPECT_EQ(capture.count("settings saved"), 1u);
  EXPECT_NE(s.stored_settings().find("\"default_difficulty\":\"hard\""), std::string::npos);
  // Saving clears the pending state, so further time and frames must not write again.
  s.h.advance(2s);
  s.h.frames(3);
  EXPECT_EQ(capture.count("settings saved"), 1u);
}

TEST(SettingsScreen, LeavingSavesAPendingChangeAtOnceAndOnlyThen) {
  SettingsApp s;
  s.h.open(ScreenId::Settings, SettingsSection::Game);
  s.h.frames(2);
  tarlumen::testing::LogCapture capture;
  s.click_text("Never required");
  EXPECT_EQ(s.h.app->settings.ignore_octave, std::optional<bool>(true));
  // Resets are compared as a difference, so the check covers this one navigation, whatever was
  // counted before.
  const int resets = s.calls->resets;
  // No frame runs between this call and the checks, so the save and the reset must happen during
  // the navigation itself.
  s.h.app->navigate(Navigation::open(ScreenId::Tuner));
  EXPECT_EQ(capture.count("settings saved"), 1u);
  EXPECT_EQ(s.calls->resets, resets + 1);  // leaving stops the calibration pieces
  EXPECT_NE(s.stored_settings().find("\"ignore_octave\":true"), std::string::npos);
  // Goes well past the half second to show that the save made on leaving also cancelled the timed
  // one.
  s.h.advance(2s);
  s.h.frames(2);
  EXPECT_EQ(capture.count("settings saved"), 1u);
}

TEST(SettingsScreen, ChangingSectionResetsThePiecesAndLogsBothNames) {
  SettingsApp s;
  s.h.open(ScreenId::Settings, SettingsSection::Calibration);
  s.h.frames(2);
  tarlumen::testing::LogCapture capture;
  // Opening the section already shown must change nothing: no log record and no reset, which would
  // otherwise throw away a calibration in progress.
  s.screen().open_section(SettingsSection::Calibration, *s.h.app);
  EXPECT_EQ(capture.count("settings section"), 0u);
  EXPECT_EQ(s.calls->resets, 0);
  s.click_text("Audio");
  EXPECT_EQ(s.screen().section, SettingsSection::Audio);
  EXPECT_EQ(s.calls->resets, 1);
  // Entering the audio section by a click lists the devices, just as opening the screen on it
  // does.
  EXPECT_EQ(s.calls->listings, 1);
  const auto record = capture.once("settings section");
  EXPECT_EQ(record.field("from"), "calibration");
  EXPECT_EQ(record.field("to"), "audio");
}

TEST(SettingsScreen, LeavingCalibrationDropsARunningNoiseRecording) {
  // RecordingPieces draws nothing, so this test needs the real panels to press the button and see
  // the recording text.
  ScreenHarness h;  // the program's own pieces
  h.start([](AppDeps&, storage::Storage& db) {
    const auto profile = db.create_profile("Anna", 1000).value();
    (void)db.set_app_state("active_profile_id", std::to_string(profile.id)).value();
    (void)db.set_profile_settings(profile.id, R"({"lang": "en", "wizard_done": true})").value();
  });
  h.open(ScreenId::Settings, SettingsSection::Calibration);
  h.frames(2);
  const ui::Shape* record = h.find_text("Record silence");
  ASSERT_NE(record, nullptr);
  h.click(record->rect.center());
  h.frames(1);
  EXPECT_NE(h.find_text("Recording silence\xe2\x80\xa6"), nullptr);
  auto& screen = dynamic_cast<screens::settings::SettingsScreen&>(*h.app->current.screen);
  // The screen stays current throughout, so it is the change of section, not leaving the screen,
  // that must end the recording. Coming back shows the panel in its idle state again.
  screen.open_section(SettingsSection::Display, *h.app);
  h.frames(1);
  screen.open_section(SettingsSection::Calibration, *h.app);
  h.frames(2);
  EXPECT_EQ(h.find_text("Recording silence\xe2\x80\xa6"), nullptr);
  EXPECT_NE(h.find_text("Record silence"), nullptr);
}

TEST(SettingsScreen, TheSelectorScrollsWithTheBodyBelow400Px) {
  for (const float height : {399.0F, 400.0F}) {
    SCOPED_TRACE(height);
    SettingsApp s({1280.0F, 800.0F});
    s.h.open(ScreenId::Settings);
    s.h.frame();
    // The first frame measures the panel at a window height of 800, because the window also holds
    // space outside the panel. Shrinking the window by the difference gives the wanted panel: if
    // it measured 700, a height of 399 would need a window of 800 - 301 = 499. The assertion below
    // confirms the result before the limit is judged.
    const float panel_height = s.h.host->panels.back().height();
    s.h.set_window_size({1280.0F, 800.0F - (panel_height - height)});
    s.h.frames(2);
    ASSERT_FLOAT_EQ(s.h.host->panels.back().height(), height);
    const ui::Shape* label = s.h.find_text("Audio");
    ASSERT_NE(label, nullptr);
    // Inside the scroll area the label is clipped to it; above it, to the panel.
    const bool in_scroll = label->clip.min.y > s.h.host->panels.back().min.y + 44.0F;
    // The limit is strict: at 400 the selector stays fixed above the scroll area, at 399 it
    // scrolls with the body.
    EXPECT_EQ(in_scroll, height < 400.0F);
  }
}

TEST(SettingsScreen, TheKeysMoveTheSelectionWithinARow) {
  SettingsApp s({900.0F, 720.0F});  // two rows of three
  s.h.open(ScreenId::Settings);
  s.h.frames(2);  // the first row took the focus
  s.h.frame({}, {ui::Key::Right});
  EXPECT_EQ(s.screen().section, SettingsSection::Calibration);
  // Three presses arrive in one frame. From the second cell they would reach the second row, but
  // the move is held at the end of the first.
  s.h.frame({}, {ui::Key::Right, ui::Key::Right, ui::Key::Right});
  EXPECT_EQ(s.screen().section, SettingsSection::Display);  // the row's last cell
  s.h.frame({}, {ui::Key::Enter});
  EXPECT_EQ(s.screen().section, SettingsSection::Audio);  // wraps to the first
}

TEST(SettingsScreen, AVolumeChangeSetsEveryBusThenTheMonitor) {
  SettingsApp s;
  // Both must be set before the screen opens: with monitoring available and switched on, the hint
  // is the latency warning checked below, and changes in volume also go to the monitor.
  s.h.audio->monitoring_available = true;
  s.h.app->settings.monitor = true;
  s.h.open(ScreenId::Settings);
  s.h.frames(2);
  EXPECT_NE(s.h.find_text("Software monitoring adds latency; use headphones"), nullptr);
  // Music and voice both start at 100 %. The search returns the first match, which is the music
  // slider, as the check of `gain_music` confirms.
  const ui::Shape* value = s.h.find_text("100 %");
  ASSERT_NE(value, nullptr);
  // The slider's track lies left of its value text: drag from its right end to the middle.
  const float y = value->rect.center().y;
  const float right = value->rect.min.x - 8.0F - 9.0F;
  const float left = right - 202.0F;
  // Drops what was recorded so far, so the counts below cover the two presses alone.
  s.h.audio->bus_gains.clear();
  s.h.audio->monitor_switches.clear();
  // Two presses on the track, at 75 % and at 50 %: each changes the value once.
  s.h.click(ui::Vec2{left + (right - left) / 1.5F * 0.75F, y});
  // The track covers 0 to 1.5, so a third of its length is 1.5 / 3 = 0.5, while the press before
  // it, at half the length, gave 0.75.
  s.h.click(ui::Vec2{left + (right - left) / 3.0F, y});
  EXPECT_FLOAT_EQ(s.h.app->settings.gain_music, 0.5F);
  ASSERT_EQ(s.h.audio->bus_gains.size(), 8u);  // two changed frames, four buses each
  const tarlumen::audio::Bus order[] = {tarlumen::audio::Bus::Music, tarlumen::audio::Bus::Voice,
                                        tarlumen::audio::Bus::Metronome, tarlumen::audio::Bus::Effects};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(s.h.audio->bus_gains[i].first, order[i % 4]);
  // Index 4 is the first entry of the second change, the music bus at its new gain. All four buses
  // are sent each time, although one value moved.
  EXPECT_FLOAT_EQ(s.h.audio->bus_gains[4].second, 0.5F);
  EXPECT_EQ(s.h.audio->monitor_switches, (std::vector<bool>{true, true}));
  tarlumen::testing::LogCapture capture;
  s.h.advance(600ms);
  s.h.frame();
  EXPECT_EQ(capture.count("settings saved"), 1u);
}

TEST(SettingsScreen, WithoutAudioTheMonitorRowIsDisabledAndNothingIsSent) {
  SettingsApp s;
  s.h.open(ScreenId::Settings);
  // The service goes away while the screen is open, so the screen has to check for it as it draws,
  // not just on entry. The harness keeps its own hold on the fake's state, which is why it can
  // still be inspected afterwards.
  s.h.app->audio.reset();
  s.h.frames(2);
  EXPECT_NE(s.h.find_text("Audio is not running"), nullptr);
  s.click_text("Hear your own voice (monitoring)");
  EXPECT_FALSE(s.h.app->settings.monitor);
  EXPECT_TRUE(s.h.audio->monitor_switches.empty());
}

TEST(SettingsScreen, AboutShowsTheFoldersAndTheDropouts) {
  SettingsApp s;
  s.h.audio->counters.underruns = 7;
  s.h.open(ScreenId::Settings, SettingsSection::About);
  s.h.frames(2);
  EXPECT_NE(s.h.find_text("mpm"), nullptr);
  EXPECT_NE(s.h.find_text("7"), nullptr);
  s.h.app->audio.reset();
  s.h.frame();
  EXPECT_NE(s.h.find_text("Audio is not running"), nullptr);
}

TEST(SettingsScreen, TheLicenceHeadersOpenOntoTheShippedTexts) {
  EXPECT_TRUE(screens::settings::lucide_license_text().starts_with("ISC License"));
  // Every copy of the OFL carries the font's copyright line and the licence's title.
  const std::string_view inter = screens::settings::inter_license_text();
  EXPECT_TRUE(inter.starts_with("Copyright 20")) << inter.substr(0, 80);
  // `npos` is the largest value, so a missing name fails this comparison as well; the name has to
  // stand on the first line.
  EXPECT_TRUE(inter.find(" The Inter Project Authors") < inter.find('\n'));
  const std::size_t title = inter.find("\nSIL OPEN FONT LICENSE Version 1.1 - 26 February 2007\n");
  ASSERT_NE(title, std::string_view::npos);
  EXPECT_LT(title, inter.find("\nPREAMBLE\nThe goals of the Open Font License (OFL)"));
  EXPECT_TRUE(inter.ends_with("OTHER DEALINGS IN THE FONT SOFTWARE.\n\n"));
  SettingsApp s;
  s.h.open(ScreenId::Settings, SettingsSection::About);
  s.h.frames(2);
  // Matches the start of a drawn text. The header itself contains "ISC License" but begins with
  // other words, so it does not count as the opened licence.
  const auto shows = [&](std::string_view start) {
    for (const std::string& t : s.h.texts()) {
      if (t.starts_with(start)) return true;
    }
    return false;
  };
  EXPECT_FALSE(shows("ISC License"));  // closed at first
  s.click_text("Lucide icons \xe2\x80\x94 ISC License");
  s.h.frame();
  EXPECT_TRUE(shows("ISC License"));
  // Opening one licence leaves the other closed.
  EXPECT_FALSE(shows("Copyright 20"));
  s.click_text("Inter typeface \xe2\x80\x94 SIL Open Font License 1.1");
  s.h.frame();
  EXPECT_TRUE(shows("Copyright 20")) << "the Inter text opens on its copyright line";
}

TEST(SettingsScreen, TheLanguageAndTheProfilesButton) {
  SettingsApp s;
  s.h.open(ScreenId::Settings, SettingsSection::Profile);
  s.h.frames(2);
  EXPECT_NE(s.h.find_text("Anna"), nullptr);
  tarlumen::testing::LogCapture capture;
  s.click_text("\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9");
  EXPECT_EQ(s.h.app->settings.lang, Language::Ru);
  // The log carries the debug name "Ru", not the stored code "ru".
  EXPECT_EQ(capture.once("language changed").field("lang"), "Ru");
  // The texts found are those of the last drawn frame, so another frame is needed before the
  // Russian labels can be looked up.
  s.h.frame();
  EXPECT_NE(s.h.find_text("English"), nullptr);  // the two buttons never change
  EXPECT_NE(s.h.find_text("Профили…"), nullptr);
  s.click_text("Профили…");
  EXPECT_EQ(s.h.app->current_id(), ScreenId::Profiles);
}

}  // namespace
}  // namespace tarlumen::app
