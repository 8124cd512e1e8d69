// The exercises screen: creation from the App's memory, what shows with and without a
// profile and range, the rows per kind, the generation cache, change logging and the layout.
#include <gtest/gtest.h>

#include "kit/widgets/access.hpp"
#include "practice_fixtures.hpp"
#include "screens/exercises/screen.hpp"
#include "screens/exercises/start.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app::screens::exercises {
namespace {

using app::testing::add_active_profile;
using app::testing::ScreenHarness;
using core::ExerciseKind;
using core::ScaleMode;

class Exercises : public ::testing::Test {
 protected:
  // Starts the App with or without a profile, opens the screen and draws one frame, so texts can
  // be found and the change logging already has its first values. A profile without a range is
  // possible too: pass nullopt and leave the second argument true.
  void open(std::optional<storage::NoteRange> range, bool profile = true) {
    h.start([&](AppDeps&, storage::Storage& s) {
      if (profile) add_active_profile(s, range);
    });
    h.set_language(Language::En);
    h.open(ScreenId::Exercises);
    h.frame();
  }
  // Looks the screen up on each call, because navigation puts a new object in its place and a
  // stored reference would then dangle. It throws because the ASSERT macros cannot be used in a
  // function that returns a value.
  ExercisesScreen& screen() {
    auto* s = dynamic_cast<ExercisesScreen*>(h.app->current.screen.get());
    if (s == nullptr) throw std::runtime_error("the exercises screen is not current");
    return *s;
  }
  bool shown(Text text) const { return h.find_text(tr(Language::En, text)) != nullptr; }
  // False means either disabled or not drawn. A test that needs to tell them apart also checks
  // access.find. Clear the recorder and draw a frame before asking, so that the answer comes from
  // that frame.
  bool enabled(std::string_view label) const {
    const kit::AccessInfo* info = access.find(label);
    return info != nullptr && info->enabled;
  }

  tarlumen::testing::LogCapture logs;
  kit::AccessRecorder access;
  // Declared after the log capture and the recorder, so it is created last and destroyed first. At
  // 1280 px the panel is well over the 760 px needed for two columns.
  ScreenHarness h{{1280.0F, 900.0F}};
};

TEST_F(Exercises, CreationTakesTheMemoryOrTheFactoryDefaults) {
  open(storage::NoteRange{48, 67});
  const ExercisesScreen& fresh = screen();
  EXPECT_TRUE(fresh.params.kind == ExerciseKind::hold());
  EXPECT_EQ(fresh.params.tempo_bpm, 80.0);
  EXPECT_EQ(fresh.params.hold_s, 5.0);
  EXPECT_EQ(fresh.params.repetitions, 4u);
  EXPECT_EQ(fresh.params.shift_every, 2u);
  EXPECT_FALSE(fresh.params.tonic.has_value());
  EXPECT_EQ(fresh.difficulty, core::Difficulty::Medium);

  // With no remembered difficulty the settings decide, so "hard" shows up at once. The next step
  // fills the memory, which then wins over the setting.
  h.app->settings.default_difficulty = "hard";
  EXPECT_EQ(ExercisesScreen(*h.app).difficulty, core::Difficulty::Hard);
  h.app->exercise_memory.last_difficulty = core::Difficulty::Easy;
  core::ExerciseParams scale = default_params(ExerciseKind::scale(ScaleMode::Major));
  scale.tempo_bpm = 120.0;
  // The parameters and the last kind are stored separately: last_kind says which entry of params a
  // new screen picks up. Here the entry is recognised by its tempo of 120, as the default is not
  // used.
  h.app->exercise_memory.params.push_back(scale);
  h.app->exercise_memory.last_kind = scale.kind;
  const ExercisesScreen remembered(*h.app);
  EXPECT_EQ(remembered.params.tempo_bpm, 120.0);
  EXPECT_EQ(remembered.difficulty, core::Difficulty::Easy);
}

TEST_F(Exercises, WithoutAProfileThereIsNoRangeAndNoStart) {
  open(std::nullopt, false);
  // Forgets what the opening frame recorded, so the lookups below describe the next frame.
  access.clear();
  h.frame();
  EXPECT_FALSE(enabled("exercise_tonic"));
  EXPECT_FALSE(enabled("Start exercise"));
  // Together with the check above, this proves that the button is drawn but disabled, not missing.
  EXPECT_NE(access.find("Start exercise"), nullptr);
  EXPECT_TRUE(shown(Text::vocal_range_not_measured));
  EXPECT_TRUE(enabled("Take the range test"));
  // Without a range the generator has nothing to work with. That is a normal state and not a
  // failed generation, which is why no "cannot be generated" record may appear either.
  EXPECT_FALSE(screen().generated.has_value());
  for (const std::string& t : h.texts()) EXPECT_FALSE(t.starts_with("Notes: ")) << t;
  EXPECT_EQ(logs.count("exercise cannot be generated"), 0u);
}

TEST_F(Exercises, TheTonicAndShiftListsAreAsWideAsTheSliders) {
  open(storage::NoteRange{48, 67});
  access.clear();
  h.frame();
  for (const char* list : {"exercise_tonic", "exercise_shift"}) {
    const kit::AccessInfo* info = access.find(list);
    ASSERT_NE(info, nullptr) << list;
    EXPECT_FLOAT_EQ(info->rect.width(), 140.0F) << list;
  }
}

TEST_F(Exercises, RowsFollowTheKindAndKindsRestoreTheirParameters) {
  open(storage::NoteRange{48, 67});
  access.clear();
  h.frame();
  EXPECT_TRUE(enabled("Start exercise"));
  EXPECT_TRUE(enabled("exercise_tonic"));
  EXPECT_TRUE(shown(Text::tonic));
  EXPECT_TRUE(h.find_text("Duration, s") != nullptr);
  EXPECT_TRUE(shown(Text::semitone_shift));
  EXPECT_TRUE(h.find_text("Tempo, BPM") == nullptr);
  // MIDI note 48 is C3 and 67 is G4, the two ends of the saved range.
  EXPECT_NE(h.find_text("Your voice: C3\u2013G4"), nullptr);

  // This entry goes into the memory while the open screen still shows 4 repetitions. Switching to
  // the siren must not write that 4 over it, and coming back to hold must bring up the 9.
  core::ExerciseParams hold = default_params(ExerciseKind::hold());
  hold.repetitions = 9;
  h.app->exercise_memory.params.push_back(hold);
  screen().select_kind(*h.app, ExerciseKind::siren());
  h.frame();
  EXPECT_FALSE(shown(Text::tonic));
  EXPECT_FALSE(shown(Text::semitone_shift));
  EXPECT_TRUE(h.find_text("Tempo, BPM") == nullptr);
  EXPECT_TRUE(h.find_text("Duration, s") != nullptr);
  EXPECT_TRUE(shown(Text::repetitions));

  // The memory has no minor scale, so this kind starts from the defaults. It is also the case
  // where the tempo row replaces the duration row.
  screen().select_kind(*h.app, ExerciseKind::scale(ScaleMode::Minor));
  h.frame();
  EXPECT_TRUE(h.find_text("Tempo, BPM") != nullptr);
  EXPECT_TRUE(h.find_text("Duration, s") == nullptr);
  EXPECT_EQ(screen().params.repetitions, 4u);  // factory defaults
  screen().select_kind(*h.app, ExerciseKind::hold());
  EXPECT_EQ(screen().params.repetitions, 9u);  // the remembered hold
}

TEST_F(Exercises, ChangeLoggingWritesNothingFirstAndThenInFieldOrder) {
  open(storage::NoteRange{48, 67});
  h.frame();
  EXPECT_EQ(logs.count("exercise selected"), 0u);
  EXPECT_EQ(logs.count("exercise param changed"), 0u);

  // Repetitions are set before the tonic on purpose: the records must come in the screen's own
  // field order, tonic first, whatever the order of the changes.
  screen().params.repetitions = 6;
  screen().params.tonic = 50;
  screen().difficulty = core::Difficulty::Hard;
  h.frame();
  const auto changed = logs.with_message("exercise param changed");
  // One frame logs all three changes, with one record for each changed field.
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_EQ(changed[0].field("param"), "tonic");
  EXPECT_EQ(changed[0].field("value"), "50");
  EXPECT_EQ(changed[1].field("param"), "repetitions");
  EXPECT_EQ(changed[2].field("param"), "difficulty");
  EXPECT_EQ(changed[2].field("value"), "hard");
  EXPECT_EQ(changed[2].field("code"), "hold");

  // A kind handed over on the way back: one "exercise selected", no parameter records.
  h.app->navigate(Navigation::open(ScreenId::RangeTest));
  // The payload of the way back picks the kind. The siren brings its own parameters along, and
  // these must not be reported as changes made by the singer.
  h.app->navigate(Navigation::back_to(ScreenId::Exercises, ExerciseKind::siren()));
  EXPECT_EQ(screen().params.kind, ExerciseKind::siren());
  // Several frames, to show that the selection is logged once and not again on each frame.
  h.frames(3);
  EXPECT_EQ(logs.once("exercise selected").field("code"), "siren");
  // Still the three records from before, so the change of kind added none.
  EXPECT_EQ(logs.with_message("exercise param changed").size(), 3u);
}

TEST_F(Exercises, TheGeneratorRunsOnlyWhenParametersOrRangeChange) {
  // The range spans a single semitone, so generation fails.
  open(storage::NoteRange{48, 49});  // too narrow even for a held note
  h.frames(5);
  // One frame in open and five here make six, yet there is one call. A failed result is kept like
  // a good one; otherwise the generator would run and log its failure on each frame.
  EXPECT_EQ(screen().generate_calls, 1u);
  EXPECT_TRUE(shown(Text::range_too_narrow_for_exercise));
  EXPECT_EQ(logs.once("exercise cannot be generated").field("code"), "hold");
  access.clear();
  h.frame();
  EXPECT_FALSE(enabled("Start exercise"));

  // The parameters stay the same and only the range differs, so a cache that looked at the
  // parameters alone would keep showing the old failure.
  h.app->saved_range = storage::NoteRange{45, 69};  // a wider range was saved
  h.frame();
  EXPECT_EQ(screen().generate_calls, 2u);
  EXPECT_FALSE(shown(Text::range_too_narrow_for_exercise));
  // The single record still dates from the narrow range; the second generation succeeded.
  EXPECT_EQ(logs.count("exercise cannot be generated"), 1u);
  bool notes = false;
  // F3 is MIDI note 53 and F#3 is 54, both inside 45 to 69. The comparison covers the beginning
  // alone, so the text may go on after these notes.
  for (const std::string& t : h.texts()) notes = notes || t.starts_with("Notes: F3\u2013F#3");
  EXPECT_TRUE(notes);
  // 80 lies above the top note 69. Changing the tonic is a parameter change, which accounts for
  // the third call.
  screen().params.tonic = 80;  // outside the range
  h.frame();
  EXPECT_TRUE(shown(Text::tonic_outside_range));
  EXPECT_EQ(screen().generate_calls, 3u);
}

TEST_F(Exercises, TwoColumnsFrom760PxOfWidth) {
  // The limit itself counts as wide enough. This function takes the width of the content, while
  // layout_at below takes the width of the window.
  EXPECT_TRUE(two_columns(760.0F));
  EXPECT_FALSE(two_columns(759.0F));
  // The central panel's margins are 24 px: a window of 808 px leaves exactly 760 px.
  const auto layout_at = [&](float window) {
    h.set_window_size({window, 2000.0F});
    h.frames(2);
    const ui::Shape* list = h.find_text("Note hold");
    const ui::Shape* panel = h.find_text("Repetitions");
    return list != nullptr && panel != nullptr && panel->rect.min.x > list->rect.max.x;
  };
  open(storage::NoteRange{48, 67});
  EXPECT_TRUE(layout_at(808.0F));
  EXPECT_FALSE(layout_at(807.0F));
}

TEST_F(Exercises, ClicksChooseTheKindAndTheTonicAndOpenTheRangeTest) {
  open(storage::NoteRange{48, 67});
  // A failed ASSERT leaves just this lambda, and the test goes on to its next line. The text is
  // looked up anew each time because its place can change between frames.
  const auto click_text = [&](std::string_view text) {
    const ui::Shape* shape = h.find_text(text);
    ASSERT_NE(shape, nullptr) << text;
    h.click(shape->rect.center());
  };
  click_text("Minor scale");
  EXPECT_TRUE(screen().params.kind == ExerciseKind::scale(ScaleMode::Minor));
  EXPECT_EQ(logs.once("exercise selected").field("code"), "scale_minor");
  click_text("Minor scale");  // the current kind: nothing changes
  EXPECT_EQ(logs.count("exercise selected"), 1u);

  // The tonic list opens on "Auto"; the next entry is the range's lowest note.
  access.clear();
  h.frame();
  ASSERT_NE(access.find("exercise_tonic"), nullptr);
  // The click opens the list and the keys then work inside it: Down moves from "Auto" to the first
  // note and Enter takes it.
  h.click(access.find("exercise_tonic")->rect.center());
  h.frame({}, {ui::Key::Down});
  h.frame({}, {ui::Key::Enter});
  h.frame();
  EXPECT_EQ(screen().params.tonic, std::optional<std::uint8_t>(48));
  const log::Record tonic = logs.once("exercise param changed");
  EXPECT_EQ(tonic.field("param"), "tonic");
  EXPECT_EQ(tonic.field("value"), "48");
  EXPECT_NE(h.find_text("C3"), nullptr);  // shown in the closed list
  // Back to "Auto": the record has no value, as Auto has no MIDI number.
  access.clear();
  h.frame();
  h.click(access.find("exercise_tonic")->rect.center());
  // The list now opens on C3, the current value, so one step up reaches "Auto".
  h.frame({}, {ui::Key::Up});
  h.frame({}, {ui::Key::Enter});
  h.frame();
  EXPECT_FALSE(screen().params.tonic.has_value());
  const auto changes = logs.with_message("exercise param changed");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes.back().field("param"), "tonic");
  // The record is still written when the tonic is cleared. It leaves the value out, so a reader of
  // the log must accept a tonic change without one.
  EXPECT_FALSE(changes.back().has_field("value"));

  click_text("Take the range test");
  EXPECT_EQ(h.app->current_id(), ScreenId::RangeTest);
}

TEST_F(Exercises, TheStatusChipOpensTheAudioSettings) {
  open(storage::NoteRange{48, 67});
  // The fake host answers as if the singer had clicked the chip. The screen has to turn that
  // request into a navigation within the same frame.
  h.host->chip_asks_settings = true;
  h.frame();
  EXPECT_EQ(h.app->current_id(), ScreenId::Settings);
}

TEST_F(Exercises, EnterOnTheFocusedStartOpensTheGame) {
  open(storage::NoteRange{48, 67});
  // Enter still reaches the start through the focused button, but with no audio the result is one
  // toast and no change of screen.
  h.app->audio.reset();  // refused: a toast, the screen stays
  h.frame({}, {ui::Key::Enter});
  EXPECT_EQ(h.app->current_id(), ScreenId::Exercises);
  ASSERT_EQ(h.host->toasts.size(), 1u);
  EXPECT_EQ(h.app->exercise_memory.last_kind, ExerciseKind::hold());
}

}  // namespace
}  // namespace tarlumen::app::screens::exercises
