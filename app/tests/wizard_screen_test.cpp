// The setup wizard: step order and texts, the level check's messages, which range Next saves,
// skipping and finishing, what the latency step saves, the page's compact forms, and a first
// run through the real screen factory and database thread, and the range step measuring sung
// notes with the range test's own capture.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "practice_fixtures.hpp"
#include "screens/range_test/capture.hpp"
#include "screens/settings/settings_screen.hpp"
#include "screens/wizard/wizard_screen.hpp"
#include "settings.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::app {
namespace {

using screens::wizard::LevelCheck;
using screens::wizard::WizardAction;
using screens::wizard::WizardScreen;
using screens::wizard::WizardStep;
using testing::ScreenHarness;
using namespace std::chrono_literals;

// Done follows Range and is its own successor, so going on from the end stays there. It is not
// counted as a step: the total is 5 and its counter text is empty.
TEST(WizardSteps, OrderNamesAndCounter) {
  EXPECT_EQ(screens::wizard::next_step(WizardStep::Range), WizardStep::Done);
  EXPECT_EQ(screens::wizard::next_step(WizardStep::Done), WizardStep::Done);
  EXPECT_EQ(screens::wizard::previous_step(WizardStep::Level), WizardStep::Microphone);
  EXPECT_EQ(screens::wizard::wizard_step_name(WizardStep::Latency), "latency");
  EXPECT_EQ(screens::wizard::step_counter_text(Language::En, WizardStep::Level), "Step 2 of 5");
  EXPECT_EQ(screens::wizard::step_counter_text(Language::En, WizardStep::Done), "");
}

// Each case feeds timed peaks to one check and compares the message after each of them. The limits
// belong to the new state: at exactly 3.0 s without a loud peak the text is already "too quiet",
// and at exactly 1.5 s after a clip the clip message is gone.
TEST(WizardLevelCheck, ClipQuietAndGood) {
  struct Frame {
    double t;
    float peak;
    Text shown;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"listening, then too quiet after 3 s", {{0.0, 0.01F, Text::listening}, {2.9, 0.01F, Text::listening},
                                               {3.0, 0.01F, Text::too_quiet}}},
      {"a clip shows for 1.5 s even while good", {{0.0, 1.0F, Text::clipping}, {1.0, 0.3F, Text::clipping},
                                                  {1.49, 0.3F, Text::clipping}, {1.5, 0.3F, Text::level_good}}},
      {"3 s without a loud peak after one", {{0.0, 0.2F, Text::level_good}, {2.9, 0.01F, Text::level_good},
                                             {3.0, 0.01F, Text::too_quiet}, {3.1, 0.06F, Text::level_good}}},
      {"a NaN peak is not loud", {{0.0, nan, Text::listening}, {3.0, nan, Text::too_quiet}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The check remembers earlier peaks, so each case starts with a fresh one.
    LevelCheck check;
    // Times start at 100 because only differences may count, not a clock that begins at zero. The
    // limits 101.5 and 103.0 are exact in binary, so rounding cannot move them.
    for (const Frame& f : c.frames) EXPECT_EQ(screens::wizard::update_level_check(check, 100.0 + f.t, f.peak).text, f.shown) << f.t;
  }
}

// A range needs at least five semitones, its low note first and both ends within the MIDI notes:
// 48 to 53 passes, 48 to 52 is one short, and 130 is above the top note 127. An empty result means
// there is nothing to save.
TEST(WizardRange, OnlyAValidNewRangeIsSaved) {
  using R = storage::NoteRange;
  EXPECT_EQ(screens::wizard::range_to_save(R{48, 60}, std::nullopt), (R{48, 60}));
  EXPECT_EQ(screens::wizard::range_to_save(R{48, 53}, std::nullopt), (R{48, 53}));  // five semitones
  EXPECT_FALSE(screens::wizard::range_to_save(R{48, 52}, std::nullopt));
  EXPECT_FALSE(screens::wizard::range_to_save(R{60, 48}, std::nullopt));
  EXPECT_FALSE(screens::wizard::range_to_save(R{100, 130}, std::nullopt));
  EXPECT_FALSE(screens::wizard::range_to_save(std::nullopt, std::nullopt));
  EXPECT_FALSE(screens::wizard::range_to_save(R{48, 60}, R{48, 60}));  // already saved during this visit
}

// A device listing without devices, so no test lists through the system's audio layer.
std::expected<std::vector<tarlumen::audio::device::DeviceInfo>, tarlumen::audio::AudioError> no_devices(
    tarlumen::audio::device::Direction) {
  // An empty list is a success, so the screens see a system without devices and not a failed
  // listing.
  return std::vector<tarlumen::audio::device::DeviceInfo>{};
}

// The program's screens with the program's calibration pieces, listing no devices.
std::unique_ptr<Screen> program_screen(ScreenId id, const NavPayload& payload, App& app) {
  // The wizard and the settings screen are built here because both take calibration pieces, which
  // need the empty listing. Other screens come from the program's own factory.
  if (id == ScreenId::Wizard) return std::make_unique<WizardScreen>(screens::calibration::make_calibration_pieces(no_devices));
  if (id == ScreenId::Settings) return screens::settings::SettingsScreen::open(payload, screens::calibration::make_calibration_pieces(no_devices));
  return create_screen(id, payload, app);
}

// The pieces the wizard drives, recording what it asked.
struct FakePieces final : screens::calibration::CalibrationPieces {
  // Shared between the test and the pieces, because the screen owns the pieces and may be gone
  // while the test still reads the counts.
  struct Calls {
    int listings = 0;
    int resets = 0;
    int clears = 0;
    int range_saves = 0;
  };
  explicit FakePieces(std::shared_ptr<Calls> c) : calls(std::move(c)) {}
  void start_device_listing(App&) override { ++calls->listings; }
  void device_picker(ui::Ui&, App&) override {}
  void noise_panel(ui::Ui&, App&) override {}
  void latency_panel(ui::Ui&, App&) override {}
  void reset(App&) override { ++calls->resets; }
  std::optional<screens::calibration::LatencyResult> latency_result() const override { return latency; }
  void clear_range() override { ++calls->clears; }
  void range_panel(ui::Ui&, App&) override {}
  std::optional<storage::NoteRange> captured_range() const override { return captured; }
  // Reports nothing saved in this visit, so with this fake a repeated range is not held back; the
  // test on the program's pieces covers that rule.
  std::optional<storage::NoteRange> saved_this_visit() const override { return std::nullopt; }
  void save_range(App&) override { ++calls->range_saves; }

  std::shared_ptr<Calls> calls;
  // Set by a test to stand for a finished measurement. Neither reset nor clear_range empties the
  // two results here, so a value stays until the test changes it.
  std::optional<screens::calibration::LatencyResult> latency;
  std::optional<storage::NoteRange> captured;
};

struct WizardApp {
  // Starts the app on a database with one active profile. Without wizard_done in its settings the
  // app opens on the wizard; with it, a test has to navigate there itself.
  explicit WizardApp(bool wizard_done = false, ui::Vec2 window = {1280.0F, 720.0F}) : h(window) {
    h.start([&](AppDeps& deps, storage::Storage& db) {
      const auto profile = db.create_profile("Anna", 1000).value();
      (void)db.set_app_state("active_profile_id", std::to_string(profile.id)).value();
      (void)db.set_profile_settings(profile.id, wizard_done ? R"({"lang": "en", "wizard_done": true})"
                                                            : R"({"lang": "en"})")
          .value();
      // The factory captures this, so a WizardApp must stay where it was built. Each opening of
      // the wizard makes new fake pieces that count into the same calls.
      deps.screens = [this](ScreenId id, const NavPayload& payload, App& app) -> std::unique_ptr<Screen> {
        if (id != ScreenId::Wizard) return program_screen(id, payload, app);
        auto pieces = std::make_unique<FakePieces>(calls);
        // The screen takes ownership on the next line; this plain pointer is valid as long as that
        // wizard screen lives and then points to the pieces of the latest one.
        fake = pieces.get();
        return std::make_unique<WizardScreen>(std::move(pieces));
      };
    });
  }
  // The cast is to a reference, so it throws if another screen is current.
  WizardScreen& wizard() { return dynamic_cast<WizardScreen&>(*h.app->current.screen); }
  // Calls the screen directly, without a click, and hands back the resulting Navigation for the
  // test to compare.
  Navigation act(WizardAction a) {
    Navigation n = wizard().act(a, *h.app);
    return n;
  }

  // Declared before h, so it is destroyed after the harness and the screens that count into it.
  std::shared_ptr<FakePieces::Calls> calls = std::make_shared<FakePieces::Calls>();
  FakePieces* fake = nullptr;
  ScreenHarness h;
};

// A skipped step is remembered until it is completed: level is skipped, reached again with Back
// and then passed with Next, which takes it off the list. The rest keep the order in which they
// were skipped.
TEST(WizardScreen, SkipThenNextLeavesOnlyTheStillSkippedStepsInSkipOrder) {
  WizardApp w;
  ASSERT_EQ(w.h.app->current_id(), ScreenId::Wizard);
  // Created once the wizard is open, so the records counted below come from the actions alone.
  tarlumen::testing::LogCapture capture;
  w.act(WizardAction::Skip);  // microphone
  w.act(WizardAction::Skip);  // level
  w.act(WizardAction::Back);  // back to level
  w.act(WizardAction::Next);  // level completed after all
  w.act(WizardAction::Skip);  // noise
  // Next without a measurement counts as completed, so latency is not among the skipped steps.
  w.act(WizardAction::Next);  // latency, without a result
  EXPECT_EQ(w.wizard().step, WizardStep::Range);
  w.act(WizardAction::Skip);  // range: finishes at once
  EXPECT_EQ(w.wizard().step, WizardStep::Done);
  EXPECT_EQ(capture.once("wizard finished").field("skipped"), "[microphone, noise, range]");
  // Seven actions, seven step changes: level, noise, level, noise, latency, range, done.
  EXPECT_EQ(capture.count("wizard step"), 7u);
  EXPECT_EQ(w.calls->resets, 7);  // every step change stops the pieces
  EXPECT_EQ(w.calls->clears, 1);
  // The flag is set on reaching Done, before Finish is chosen, so leaving on the last page loses
  // nothing.
  EXPECT_TRUE(w.h.app->settings.wizard_done);
  EXPECT_EQ(w.act(WizardAction::Finish), Navigation::reset(ScreenId::MainMenu));
}

TEST(WizardScreen, TheLatencyStepSavesOnlyAFinishedChangedValue) {
  WizardApp w;
  w.wizard().change_step(WizardStep::Latency, *w.h.app);
  tarlumen::testing::LogCapture capture;
  // The App's records: the database thread logs one of its own whenever it stores a value.
  const auto app_saves = [&] {
    auto saved = capture.with_message("latency saved");
    // Both the App and the database thread write "latency saved"; without this filter one save
    // could be counted twice.
    std::erase_if(saved, [](const log::Record& r) { return r.target != kAppLogTarget; });
    return saved;
  };
  w.act(WizardAction::Next);  // no result
  EXPECT_EQ(app_saves().size(), 0u);

  // Next has moved on to the range step, so each attempt first goes back to latency.
  w.wizard().change_step(WizardStep::Latency, *w.h.app);
  w.fake->latency = screens::calibration::LatencyResult{120.0, false};
  w.act(WizardAction::Next);
  EXPECT_EQ(app_saves().size(), 1u);
  EXPECT_EQ(w.h.app->calibration.latency_ms, 120.0);

  w.wizard().change_step(WizardStep::Latency, *w.h.app);
  // The fake still holds 120, which equals the stored value, so no second record is written.
  w.act(WizardAction::Next);  // the same value is already stored for these devices
  EXPECT_EQ(app_saves().size(), 1u);
  w.wizard().change_step(WizardStep::Latency, *w.h.app);
  // The second field marks a value set by hand; it reaches the log as "manual".
  w.fake->latency = screens::calibration::LatencyResult{135.0, true};
  w.act(WizardAction::Next);
  EXPECT_EQ(app_saves().size(), 2u);
  EXPECT_EQ(app_saves().back().field("manual"), "true");
}

TEST(WizardScreen, TheRangeStepSavesAValidRangeAndDropsStaleFrames) {
  WizardApp w;
  // Seven frames left from before the step. Entering the range step drops them, so notes from an
  // earlier step cannot count towards the range.
  w.h.audio->frames.resize(7);
  tarlumen::testing::LogCapture capture;
  w.wizard().change_step(WizardStep::Range, *w.h.app);
  EXPECT_EQ(capture.once("range step opened").field("stale_frames"), "7");
  // Two semitones are too few to save, but Next still moves on: an unusable range does not hold
  // the user on the step.
  w.fake->captured = storage::NoteRange{50, 52};
  w.act(WizardAction::Next);
  EXPECT_EQ(w.calls->range_saves, 0);
  EXPECT_EQ(w.wizard().step, WizardStep::Done);
  w.wizard().change_step(WizardStep::Range, *w.h.app);
  w.fake->captured = storage::NoteRange{48, 67};
  w.act(WizardAction::Next);
  EXPECT_EQ(w.calls->range_saves, 1);
}

TEST(WizardScreen, ReachingTheEndSavesOnlyWhenNotDoneBefore) {
  for (const bool done_before : {false, true}) {
    SCOPED_TRACE(done_before);
    WizardApp w(done_before);
    // With wizard_done set the app does not start on the wizard, so both cases go there
    // explicitly.
    w.h.app->navigate(Navigation::reset(ScreenId::Wizard));
    const std::size_t before = w.h.app->pending_replies.size();
    w.wizard().change_step(WizardStep::Range, *w.h.app);
    w.act(WizardAction::Skip);
    // Skipping the last step reaches the end. Only a first completion sends a save, seen as one
    // more awaited reply; no frame runs between the two counts.
    EXPECT_EQ(w.h.app->pending_replies.size(), before + (done_before ? 0u : 1u));
    EXPECT_TRUE(w.h.app->settings.wizard_done);
  }
}

TEST(WizardScreen, BackOnTheMicrophoneStepOnlyWhenOpenedAgain) {
  {
    WizardApp w;
    w.h.frames(2);
    const ui::Shape* back = w.h.find_text("Back");
    ASSERT_NE(back, nullptr);
    w.h.click(back->rect.center());
    EXPECT_EQ(w.h.app->current_id(), ScreenId::Wizard);  // disabled on the first run
  }
  {
    WizardApp w(true);
    // Settings lies under the wizard here, so Back on the first step has a screen to return to. On
    // the first run there is none and the button does nothing.
    w.h.open(ScreenId::Settings);
    w.h.app->navigate(Navigation::open(ScreenId::Wizard));
    w.h.frames(2);
    const ui::Shape* back = w.h.find_text("Back");
    ASSERT_NE(back, nullptr);
    w.h.click(back->rect.center());
    EXPECT_EQ(w.h.app->current_id(), ScreenId::Settings);  // closes the wizard
  }
}

TEST(WizardScreen, TheIndicatorGivesWayOnSmallWindows) {
  struct Case {
    ui::Vec2 window;
    bool circles;
  };
  for (const Case& c : {Case{{1280.0F, 720.0F}, true}, Case{{380.0F, 720.0F}, false}}) {
    WizardApp w(false, c.window);
    w.h.frames(2);
    EXPECT_NE(w.h.find_text("Step 1 of 5"), nullptr);
    EXPECT_NE(w.h.find_text("Microphone and audio output"), nullptr);
    int circles = 0;
    // Filled circles of radius 14 are taken as the indicator's. At a width of 380 they are gone,
    // but the counter text must still be there.
    for (const ui::Shape& s : w.h.painter.shapes) circles += s.kind == ui::ShapeKind::CircleFilled && s.radius == 14.0F;
    EXPECT_EQ(circles > 0, c.circles) << c.window.x << " panel " << w.h.host->panels.back().width();
  }
  // Under 400 px of height the indicator is drawn inside the scrolling card.
  WizardApp low(false, {1280.0F, 440.0F});
  low.h.frames(2);
  const ui::Shape* heading = low.h.find_text("Microphone and audio output");
  ASSERT_NE(heading, nullptr);
  const ui::Rect panel = low.h.host->panels.back();
  // Makes sure the 440 px window really gives a panel under the 400 px limit; otherwise the check
  // below would test the ordinary layout.
  ASSERT_LT(panel.height(), 400.0F);
  EXPECT_GE(heading->rect.min.y, panel.min.y + 24.0F);  // inside the card's margin
}

TEST(WizardScreen, TheLevelStepWithoutAMicrophone) {
  WizardApp w;
  w.wizard().change_step(WizardStep::Level, *w.h.app);
  // No input means no microphone, and the step shows a message for that in place of a level
  // verdict.
  w.h.audio->input.reset();
  w.h.frames(2);
  EXPECT_NE(w.h.find_text("The microphone is unavailable. Check the connection and the microphone permission"),
            nullptr);
  w.h.audio->input = "sdl:Mic";
  // A full-scale peak counts as clipping at once, so a single frame is enough to see the message.
  w.h.audio->level = {1.0F, -1.0F};
  w.h.frames(1);
  EXPECT_NE(w.h.find_text("Clipping: move the microphone away or lower the input gain in the system settings"),
            nullptr);
  EXPECT_FALSE(w.h.audio->level_views.empty());
}

// The first run end to end on the real factory and database thread.
TEST(WizardFirstRun, SkipsToTheEndSavesOnceAndDoneGoesHome) {
  ScreenHarness h;
  std::int64_t profile_id = 0;
  h.start([&](AppDeps& deps, storage::Storage& db) {
    deps.screens = program_screen;
    profile_id = db.create_profile("Anna", 1000).value().id;
    (void)db.set_app_state("active_profile_id", std::to_string(profile_id)).value();
    (void)db.set_profile_settings(profile_id, R"({"lang": "en"})").value();
  });
  ASSERT_EQ(h.app->current_id(), ScreenId::Wizard);
  h.frames(2);
  // One Skip for each of the five steps. The button is looked up again each time, as the page is
  // drawn anew after every click.
  for (int i = 0; i < 5; ++i) {
    const ui::Shape* skip = h.find_text("Skip");
    ASSERT_NE(skip, nullptr) << i;
    h.click(skip->rect.center());
    h.frames(2);
  }
  EXPECT_NE(h.find_text("Setup is complete. You can repeat the calibration in the settings"), nullptr);
  // One save, sent when the closing page was reached (its reply may already be in).
  EXPECT_LE(h.app->pending_replies.size(), 1u);
  ASSERT_TRUE(h.app->active_profile);
  EXPECT_NE(h.app->active_profile->settings_json.find("\"wizard_done\":true"), std::string::npos);
  // The wait keeps running frames, because the app takes in the database thread's replies as it
  // runs.
  ASSERT_TRUE(tarlumen::testing::wait_until("the settings save", [&] { return h.app->pending_replies.empty(); },
                                            [&] { h.frame(); }));
  h.frame({}, {ui::Key::Enter});  // Done has the focus
  EXPECT_EQ(h.app->current_id(), ScreenId::MainMenu);
  // The app is destroyed before the file is opened again, so the check reads what was really
  // stored and not the app's own copy.
  h.app.reset();
  auto db = storage::Storage::open(h.dir.path() / "tarlumen.db").value();
  EXPECT_TRUE(settings::from_json(db.get_profile(profile_id).value().settings_json).wizard_done);
}

// The range step on the program's pieces: sung notes from the audio port's pitch history are
// captured, and Next saves them as the range test does, once per visit.
TEST(WizardRangeStep, MeasuresSungNotesAndNextSavesThemAsTheRangeTestDoes) {
  tarlumen::testing::LogCapture logs;
  ScreenHarness h;
  std::int64_t profile_id = 0;
  h.start([&](AppDeps& deps, storage::Storage& db) {
    deps.screens = program_screen;
    profile_id = db.create_profile("Anna", 1000).value().id;
    (void)db.set_app_state("active_profile_id", std::to_string(profile_id)).value();
    (void)db.set_profile_settings(profile_id, R"({"lang": "en"})").value();
  });
  ASSERT_EQ(h.app->current_id(), ScreenId::Wizard);
  auto& wizard = dynamic_cast<WizardScreen&>(*h.app->current.screen);
  // Counts only the range test's own records, so a "range recorded" logged under another target
  // does not raise the number.
  const auto recorded = [&] {
    std::size_t n = 0;
    for (const log::Record& r : logs.with_message("range recorded")) n += r.target == screens::range_test::kLogTarget;
    return n;
  };
  // A hundred frames make a second, so each frame is 10 ms. Ten frame numbers are left out between
  // the two notes, which parts them.
  const auto sing = [&](int from) {
    // A2 held for a second, then A4.
    h.audio->frames = testing::held_frames(110.0F, from, from + 100);
    for (pitch::PitchFrame f : testing::held_frames(440.0F, from + 110, from + 210)) h.audio->frames.push_back(f);
    h.frame();
    h.frame();
  };
  const auto click = [&](const char* text) {
    const ui::Shape* button = h.find_text(text);
    // An ASSERT in a lambda leaves only the lambda; the test goes on, and the checks after the
    // call fail in turn.
    ASSERT_NE(button, nullptr) << text;
    h.click(button->rect.center());
  };

  // 220 Hz is A3, a note not sung later, so its appearance in the result would show that old
  // frames were counted.
  h.audio->frames = testing::held_frames(220.0F, 0, 4);  // sung before the step: dropped
  wizard.change_step(WizardStep::Range, *h.app);
  EXPECT_TRUE(h.audio->frames.empty());
  h.frame();
  EXPECT_NE(h.find_text(tr(Language::En, Text::no_notes_found)), nullptr);
  sing(10);
  EXPECT_NE(h.find_text("Lowest note: A2"), nullptr);
  EXPECT_NE(h.find_text("Highest note: A4"), nullptr);
  EXPECT_EQ(h.find_text("Lowest note: A3"), nullptr);  // the stale 220 Hz never counted
  click("Next");
  EXPECT_EQ(wizard.step, WizardStep::Done);
  ASSERT_EQ(recorded(), 1u);
  // 110 Hz is A2, MIDI note 45, and 440 Hz is A4, note 69. The app's copy and the active profile
  // are updated at once, before the database replies.
  EXPECT_EQ(h.app->saved_range, (storage::NoteRange{45, 69}));
  ASSERT_TRUE(h.app->active_profile);
  EXPECT_EQ(h.app->active_profile->range, (storage::NoteRange{45, 69}));

  // Saved by the capture's own Done, the same range is not saved again by Next.
  wizard.change_step(WizardStep::Range, *h.app);
  h.frame();
  EXPECT_EQ(h.find_text("Lowest note: A2"), nullptr);  // a new visit starts empty
  // Starts far after the first take, whose frame numbers ended near 220, so time keeps moving
  // forward.
  sing(1000);
  click("Done");
  h.frame();
  EXPECT_NE(h.find_text("The range is saved: A2\u2013A4"), nullptr);
  EXPECT_EQ(recorded(), 2u);
  click("Next");
  EXPECT_EQ(wizard.step, WizardStep::Done);
  // The range was already saved during this visit by the capture's own button, so Next moves on
  // without a third record.
  EXPECT_EQ(recorded(), 2u);

  EXPECT_TRUE(tarlumen::testing::wait_until("the range saves", [&] { return h.app->pending_replies.empty(); },
                                            [&] { h.frame(); }));
  // The replies are all in by now, and none of the saves has raised a message to the user.
  EXPECT_TRUE(h.host->toasts.empty());
  h.app.reset();
  auto db = storage::Storage::open(h.dir.path() / "tarlumen.db").value();
  EXPECT_EQ(db.get_profile(profile_id).value().range, (storage::NoteRange{45, 69}));
}

}  // namespace
}  // namespace tarlumen::app
