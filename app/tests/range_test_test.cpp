// The range test: the steady-note tracker's rules, the voice type, saving a capture, and the
// screen's focus and opening record.
#include <gtest/gtest.h>


#include "kit/widgets/access.hpp"
#include "practice_fixtures.hpp"
#include "screens/range_test/screen.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app::screens::range_test {
namespace {

using app::testing::add_active_profile;
using app::testing::held_frames;
using app::testing::ScreenHarness;

// Pushes one voiced frame per hundredth of a second with both ends included, so feed(t, hz, 0,
// 100) is 101 frames that span exactly 1.00 s. The tests below rely on that extra frame to hit the
// one-second limit.
void feed(SteadyNoteTracker& t, float hz, int from, int to) {
  for (int k = from; k <= to; ++k) t.push({true, hz, k / 100.0});
}
// Same time grid as feed(), but each frame is unvoiced and so counts as a miss. The times go on,
// which lets a test tell the miss count from a gap in time.
void feed_unvoiced(SteadyNoteTracker& t, int from, int to) {
  for (int k = from; k <= to; ++k) t.push({false, 0.0F, k / 100.0});
}

// Frames 0 to 99 span only 0.99 s, so the run is open but nothing is recorded; frame 100 completes
// the second. 220 Hz is A3, MIDI 57, and the first recorded note sets both ends of the range.
TEST(SteadyNoteTracker, ANoteCountsOnceHeldForOneSecond) {
  SteadyNoteTracker t;
  feed(t, 220.0F, 0, 99);
  EXPECT_FALSE(t.lowest.has_value());
  EXPECT_TRUE(t.in_run);
  feed(t, 220.0F, 100, 100);
  EXPECT_EQ(t.lowest, 57);
  EXPECT_EQ(t.highest, 57);
  EXPECT_EQ(t.current_note(), 57);
}

TEST(SteadyNoteTracker, AGapOverATenthRestartsTheRun) {
  SteadyNoteTracker t;
  feed(t, 220.0F, 0, 50);
  // Frames 62 to 161 last 0.99 s, so nothing may be recorded yet. Had the run from 0 s gone on
  // across the gap, the note would have counted as soon as 1.00 s was reached.
  feed(t, 220.0F, 62, 161);  // 0.12 s after the last frame: a fresh run from 0.62 s
  EXPECT_DOUBLE_EQ(t.run_start, 0.62);
  EXPECT_FALSE(t.lowest.has_value());
  feed(t, 220.0F, 162, 162);
  EXPECT_EQ(t.lowest, 57);
}

// The voiced frames around the misses are 0.03 s and 0.04 s apart, well under the tenth of a
// second that breaks a run. It is therefore the number of misses that decides here, not the time
// between voiced frames.
TEST(SteadyNoteTracker, TwoMissesAreBridgedAndThreeEndTheRun) {
  SteadyNoteTracker bridged;
  feed(bridged, 220.0F, 0, 50);
  feed_unvoiced(bridged, 51, 52);
  EXPECT_TRUE(bridged.in_run);
  EXPECT_EQ(bridged.misses, 2u);
  // The bridged run still starts at 0 s, so frame 100 completes its second.
  feed(bridged, 220.0F, 53, 100);
  EXPECT_EQ(bridged.lowest, 57);

  SteadyNoteTracker ended;
  feed(ended, 220.0F, 0, 50);
  feed_unvoiced(ended, 51, 53);
  EXPECT_FALSE(ended.in_run);
  // From 0.54 s to 1.00 s is just 0.46 s of the new run. The 0.50 s sung before the misses must
  // not be added to it.
  feed(ended, 220.0F, 54, 100);
  EXPECT_DOUBLE_EQ(ended.run_start, 0.54);
  EXPECT_FALSE(ended.lowest.has_value());
}

TEST(SteadyNoteTracker, OnlyPitchesWithinMidi36To96Count) {
  // 2000 Hz is MIDI 95.2, inside the usable span: it counts as 95.
  const struct {
    float hz;
    std::optional<std::uint8_t> recorded;
  } cases[] = {{30.0F, std::nullopt}, {2200.0F, std::nullopt}, {2000.0F, 95}, {65.41F, 36}, {440.0F, 69}};
  // 30 Hz is about MIDI 22.5 and 2200 Hz about 96.9, both outside the span; 65.41 Hz is 36, the
  // lowest note that counts. A pitch outside must not even open a run, hence the check of in_run
  // after a full second of frames.
  for (const auto& c : cases) {
    SteadyNoteTracker t;
    feed(t, c.hz, 0, 100);
    EXPECT_EQ(t.lowest, c.recorded) << c.hz;
    EXPECT_EQ(t.in_run, c.recorded.has_value()) << c.hz;
  }
}

TEST(SteadyNoteTracker, JumpsAndNonFiniteTimesAndDriftWithinTheRun) {
  SteadyNoteTracker t;
  // Frames 0 to 50 are 51 frames, the count that has to stay the same after the frame with a NaN
  // time.
  feed(t, 220.0F, 0, 50);
  t.push({true, 220.0F, std::nan("")});  // ignored
  EXPECT_EQ(t.run_frames, 51u);
  // 246.94 Hz is MIDI 59 against a run on 57. A jump is not treated as a miss to be bridged: the
  // frame itself becomes the start of the next run, with its misses at zero.
  t.push({true, 246.94F, 0.51});  // two semitones up: a new run at once
  EXPECT_DOUBLE_EQ(t.run_start, 0.51);
  EXPECT_EQ(t.misses, 0u);
  // A held note drifting by a little widens the range by its rounded mean.
  SteadyNoteTracker drift;
  feed(drift, 220.0F, 0, 100);
  feed(drift, 226.0F, 101, 300);  // +0.47 semitones: the mean creeps towards 57.3
  EXPECT_EQ(drift.lowest, 57);
  EXPECT_EQ(drift.highest, 57);
}

TEST(VoiceType, NearestCentreWithTiesToTheHigherType) {
  const struct {
    std::uint8_t low, high;
    VoiceType::Type type;
  } cases[] = {{48, 60, VoiceType::Bass},  {50, 60, VoiceType::Baritone}, {50, 59, VoiceType::Baritone},
               {57, 68, VoiceType::Alto},  {60, 60, VoiceType::Tenor},    {66, 72, VoiceType::Mezzo},
               {70, 84, VoiceType::Soprano}};
  for (const auto& c : cases) {
    EXPECT_EQ(VoiceType::from_range(c.low, c.high).type, c.type) << int(c.low) << ".." << int(c.high);
  }
  // name() is the fixed English word that also goes into the log record; text() is the key that
  // the screen translates.
  EXPECT_EQ(VoiceType::from_range(50, 59).name(), "Baritone");
  EXPECT_EQ(VoiceType{VoiceType::Mezzo}.text(), Text::mezzo_soprano);
}

// Throws instead of using a gtest assertion because ASSERT macros need a void function and this
// one has to return a reference; gtest reports the exception as a failure of the test. Call it
// again after navigating, since the reference belongs to the current screen.
RangeTestScreen& screen_of(ScreenHarness& h) {
  auto* screen = dynamic_cast<RangeTestScreen*>(h.app->current.screen.get());
  if (screen == nullptr) throw std::runtime_error("the range test is not the current screen");
  return *screen;
}

// Sets the recorded range directly and skips the second of singing per note. Both ends are written
// together, as the tracker does with its first note; the run itself is left alone.
void capture(ScreenHarness& h, std::uint8_t low, std::uint8_t high) {
  auto& t = screen_of(h).capture.tracker;
  t.lowest = low;
  t.highest = high;
}

// The screen's own "range recorded" records (the database logs one of its own).
std::vector<log::Record> recorded(const tarlumen::testing::LogCapture& logs) {
  std::vector<log::Record> out;
  for (log::Record& r : logs.with_message("range recorded")) {
    if (r.target == kLogTarget) out.push_back(std::move(r));
  }
  return out;
}

// A button that was not recorded counts as disabled, so only a true result also proves that Done
// was drawn. The label is the English one, so the harness must be set to English first.
bool done_enabled(const kit::AccessRecorder& access) {
  const kit::AccessInfo* done = access.find("Done");
  return done != nullptr && done->enabled;
}

// The recorder and the log capture are members, so both exist before open() starts the app and see
// everything from its first frame on.
class RangeSave : public ::testing::Test {
 protected:
  // Called by each test rather than from SetUp() because the tests differ in whether a profile
  // exists. The language is set before the screen opens and the first frame is drawn, so that
  // labels can be looked up in English.
  void open(bool profile) {
    h.start([&](AppDeps&, storage::Storage& s) {
      if (profile) add_active_profile(s);
    });
    h.set_language(Language::En);
    h.open(ScreenId::RangeTest);
    h.frame();
  }
  ScreenHarness h;
  kit::AccessRecorder access;
  tarlumen::testing::LogCapture logs;
};

TEST_F(RangeSave, DoneNeedsFiveSemitonesAndANewRange) {
  open(true);
  // 48 to 52 is four semitones, one too few. The button and save() are checked apart because
  // save() has to refuse by itself, without relying on the button being disabled.
  capture(h, 48, 52);
  h.frame();
  EXPECT_NE(h.find_text(tr(Language::En, Text::range_too_narrow)), nullptr);
  EXPECT_FALSE(done_enabled(access));
  EXPECT_FALSE(screen_of(h).capture.save(*h.app));

  capture(h, 48, 53);
  // Entries from earlier frames are dropped, so that the Done found next is the one drawn for the
  // new range.
  access.clear();
  h.frame();
  EXPECT_EQ(h.find_text(tr(Language::En, Text::range_too_narrow)), nullptr);
  EXPECT_NE(h.find_text("Lowest note: C3"), nullptr);
  EXPECT_NE(h.find_text("Highest note: F3"), nullptr);
  EXPECT_TRUE(done_enabled(access));

  ASSERT_TRUE(screen_of(h).capture.save(*h.app));
  const auto records = recorded(logs);
  ASSERT_EQ(records.size(), 1u);
  const log::Record& rec = records[0];
  EXPECT_EQ(rec.field("low"), "48");
  EXPECT_EQ(rec.field("high"), "53");
  EXPECT_EQ(rec.field("voice"), "Bass");
  // The app takes the new range at once, while the store's reply is still pending.
  EXPECT_EQ(h.app->saved_range, (storage::NoteRange{48, 53}));
  EXPECT_EQ(h.app->pending_replies.size(), 1u);
  access.clear();
  h.frame();
  // The captured range equals the one just saved, so there is nothing new to store and Done is
  // disabled again.
  EXPECT_FALSE(done_enabled(access));
  EXPECT_NE(h.find_text("The range is saved: C3\u2013F3"), nullptr);
  EXPECT_NE(h.find_text("Sounds like: bass \u2014 this is only a rough guide"), nullptr);

  capture(h, 47, 53);  // widened: saving is possible again
  access.clear();
  h.frame();
  EXPECT_TRUE(done_enabled(access));
}

// save() still succeeds and logs, but it sends no database request and leaves the app's saved
// range empty. The line on the screen must therefore come from the capture's own state.
TEST_F(RangeSave, WithoutAProfileTheRangeIsShownSavedButStoredNowhere) {
  open(false);
  capture(h, 50, 62);
  ASSERT_TRUE(screen_of(h).capture.save(*h.app));
  EXPECT_EQ(recorded(logs).size(), 1u);
  EXPECT_FALSE(h.app->saved_range.has_value());
  EXPECT_TRUE(h.app->pending_replies.empty());
  h.frame();
  EXPECT_NE(h.find_text("The range is saved: D3\u2013D4"), nullptr);
}

TEST_F(RangeSave, AFailedStoreBecomesAnErrorToast) {
  open(true);
  const std::int64_t id = h.app->active_profile->id;
  // The profile is deleted in the database while the app still holds it as active, so save()
  // accepts the range and only the store behind it can fail.
  auto gone = h.app->db.request(workers::delete_profile_job(id));
  capture(h, 48, 60);
  ASSERT_TRUE(screen_of(h).capture.save(*h.app));
  // The reply arrives from the database later and is picked up by a frame, so the wait has to keep
  // drawing frames.
  ASSERT_TRUE(tarlumen::testing::wait_until("the failed store's toast", [&] { return !h.host->toasts.empty(); },
                                            [&] { h.frame(); }));
  ASSERT_EQ(h.host->toasts.size(), 1u);
  EXPECT_EQ(h.host->toasts[0].first, ToastLevel::Error);
  EXPECT_EQ(h.app->saved_range, (storage::NoteRange{48, 60}));  // changed before the store failed
}

TEST(RangeTestScreen, SungNotesAreSavedByDoneAndClearedByReset) {
  tarlumen::testing::LogCapture logs;
  kit::AccessRecorder access;
  ScreenHarness h;
  h.start([](AppDeps&, storage::Storage& s) { add_active_profile(s, storage::NoteRange{50, 62}); });
  h.set_language(Language::En);
  h.open(ScreenId::RangeTest);
  h.frame();
  EXPECT_NE(h.find_text(tr(Language::En, Text::no_notes_found)), nullptr);
  EXPECT_NE(h.find_text("Saved range: D3\u2013D4"), nullptr);
  ASSERT_NE(access.find("Reset"), nullptr);
  EXPECT_TRUE(access.find("Reset")->enabled);  // also with nothing captured
  EXPECT_FALSE(done_enabled(access));

  // A2 held for a second, then A4.
  h.audio->frames = held_frames(110.0F, 0, 100);
  // Appended to the first note, so a single frame of the screen takes in both. Each note spans
  // 1.00 s, and the leap from MIDI 45 to 69 starts a new run for the second.
  for (pitch::PitchFrame f : held_frames(440.0F, 110, 210)) h.audio->frames.push_back(f);
  access.clear();
  h.frame();
  EXPECT_EQ(screen_of(h).capture.tracker.lowest, 45);
  EXPECT_EQ(screen_of(h).capture.tracker.highest, 69);
  // Stops the test before the click if Done is missing, since the next line dereferences the
  // result of find().
  ASSERT_TRUE(done_enabled(access));
  h.click(access.find("Done")->rect.center());
  EXPECT_EQ(recorded(logs).size(), 1u);
  EXPECT_EQ(h.app->saved_range, (storage::NoteRange{45, 69}));
  EXPECT_NE(h.find_text("The range is saved: A2\u2013A4"), nullptr);
  EXPECT_NE(h.find_text("Sounds like: baritone \u2014 this is only a rough guide"), nullptr);
  EXPECT_EQ(h.find_text("Saved range: A2\u2013A4"), nullptr);  // the saved line stands for it

  h.click(access.find("Reset")->rect.center());
  h.frame();
  // Reset clears the tracker and the just-saved mark together. Without the mark, the screen goes
  // back to the line with the range stored in the app.
  const RangeCapture& c = screen_of(h).capture;
  EXPECT_FALSE(c.tracker.lowest.has_value() || c.tracker.highest.has_value() || c.tracker.in_run);
  EXPECT_FALSE(c.just_saved.has_value());
  EXPECT_NE(h.find_text(tr(Language::En, Text::no_notes_found)), nullptr);
  EXPECT_NE(h.find_text("Saved range: A2\u2013A4"), nullptr);
  EXPECT_EQ(h.app->saved_range, (storage::NoteRange{45, 69}));  // what was saved stays
}

TEST(RangeTestScreen, DropsStaleFramesAndTakesLiveOnes) {
  tarlumen::testing::LogCapture logs;
  ScreenHarness h;
  h.start();
  // Five frames, 0 to 4, wait in the port before the screen opens. Opening must drain and count
  // them, so that sound from before the test does not enter the range.
  h.audio->frames = held_frames(220.0F, 0, 4);
  h.open(ScreenId::RangeTest);
  EXPECT_EQ(logs.once("range test opened").field("stale_frames"), "5");
  EXPECT_TRUE(h.audio->frames.empty());
  h.audio->frames = held_frames(220.0F, 10, 110);
  h.frame();
  EXPECT_EQ(screen_of(h).capture.tracker.lowest, 57);
  EXPECT_FALSE(h.audio->level_views.empty());
}

TEST(RangeTestScreen, WithoutLiveInputTheSettingsButtonTakesTheFocusOnce) {
  ScreenHarness h;
  h.start();
  // Set before the screen opens, so that its first frame already finds no live input.
  h.audio->analysis_running = false;
  h.set_language(Language::En);
  h.open(ScreenId::RangeTest);
  h.frame();
  EXPECT_NE(h.find_text(tr(Language::En, Text::no_microphone_check_settings)), nullptr);
  // No Tab or click comes first: Enter reaches the button only because the frame before gave it
  // the focus. The payload then opens the settings at their audio section.
  h.frame({}, {ui::Key::Enter});
  EXPECT_EQ(h.app->current_id(), ScreenId::Settings);
  EXPECT_EQ(h.app->current.payload, NavPayload{SettingsSection::Audio});
}

}  // namespace
}  // namespace tarlumen::app::screens::range_test
