// The clap test through an App with a fake audio service and a scripted transport: start and
// its refusals, the run from Preparing to Done or Failed, aborts, the stale finished flag, the
// way out of Preparing, the manual value and what Save records.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "fake_session_audio.hpp"
#include "screens/latency/calibration.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app {
namespace {

using screens::latency::LatencyCalibration;
namespace st = screens::latency::state;
using testing::FakeSessionAudio;
using testing::ScreenHarness;
using testing::SentCommand;

// Checks the latency calibration one frame at a time: a test sets fields of the fakes, calls
// advance once and reads which state the variant holds. Rig joins the App harness, the scripted
// transport and the calibration under test, and the app must be started before the transport is
// hooked in. Song time is whatever a test writes into the transport, so a run jumps over seconds
// in a few frames, while the clock for the Preparing timeout is moved separately through the
// harness. Claps go in as onset times in the same song time, and results come out as state,
// transport counters, onset switches, log records and toasts.
struct Rig {
  Rig() {
    h.start([](AppDeps&, storage::Storage& db) {
      const auto profile = db.create_profile("Anna", 1000).value();
      (void)db.set_app_state("active_profile_id", std::to_string(profile.id)).value();
    });
    h.audio->session = &seam;
    // Fixes the language, so that toast texts can be compared with the English table.
    h.app->settings.lang = Language::En;
  }
  App& app() { return *h.app; }
  // Starts a run and lets the source become ready: CountIn 0 afterwards.
  void play() {
    test.start(app());
    // A fatal assertion leaves only play(), not the test that called it, so a failure here also
    // shows up in the checks that follow.
    ASSERT_TRUE(std::holds_alternative<st::Preparing>(test.state));
    // 494400 frames at 48000 Hz make a track of 10.3 s, which is why later tests end their runs
    // with a frame at 10.3 or just after it.
    seam.status = game::SourceStatus{true, 494400, 48000};
    test.advance(app());
    ASSERT_TRUE(std::holds_alternative<st::CountIn>(test.state));
  }
  // One frame at song time t with these onsets (capture time = song time).
  void frame_at(double t, std::vector<double> onsets = {}) {
    seam.now = t;
    // Replaces the list instead of adding to it, so a frame without onsets never hands over those
    // of an earlier frame.
    h.audio->onsets = std::move(onsets);
    test.advance(app());
  }
  ScreenHarness h;
  FakeSessionAudio seam;
  LatencyCalibration test;
};

// The App's "latency saved" record (the storage layer logs one of its own on the database thread).
std::string saved_manual_field(const tarlumen::testing::LogCapture& logs) {
  std::vector<std::string> found;
  for (const auto& r : logs.with_message("latency saved")) {
    if (r.target == kAppLogTarget) found.push_back(r.field("manual"));
  }
  // A non-fatal check, because ASSERT_EQ cannot be used in a function that returns a value. The
  // empty string returned without a record matches neither "true" nor "false".
  EXPECT_EQ(found.size(), 1u);
  return found.empty() ? std::string() : found.front();
}

// One onset per scored click, all late by the same offset. The clicks run from 2.9 to 9.5 s in
// steps of 0.6, so 0.12 gives 3.02 to 9.62.
std::vector<double> scored_plus(double offset_s) {
  std::vector<double> out;
  for (const double c : screens::latency::click_schedule().scored) out.push_back(c + offset_s);
  return out;
}

TEST(LatencyCalibration, StartNeedsLiveInput) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  rig.h.audio->analysis_running = false;
  rig.test.start(rig.app());
  EXPECT_TRUE(std::holds_alternative<st::Idle>(rig.test.state));
  EXPECT_EQ(logs.count("latency calibration is impossible: no microphone"), 1u);
  // The refusal comes before any side effect: no track is loaded and onset detection is not
  // switched.
  EXPECT_TRUE(rig.seam.loads.empty());
  EXPECT_TRUE(rig.h.audio->onset_switches.empty());
}

TEST(LatencyCalibration, StartLoadsTheTrackOnTheMetronomeBusAndPlaysWhenReady) {
  Rig rig;
  rig.h.audio->onsets = {1.0, 2.0};  // left over from before: dropped
  rig.test.start(rig.app());
  EXPECT_EQ(rig.h.audio->onset_switches, std::vector<bool>{true});
  EXPECT_TRUE(rig.h.audio->onsets.empty());
  EXPECT_EQ(rig.seam.timing_resets, 1);
  ASSERT_EQ(rig.seam.loads.size(), 1u);
  EXPECT_EQ(rig.seam.loads[0].kind, "clip");
  EXPECT_EQ(rig.seam.loads[0].bus, audio::Bus::Metronome);
  EXPECT_EQ(rig.seam.loads[0].start_s, 0.0);
  EXPECT_EQ(rig.seam.loads[0].frames, 494400u);
  // The transport has not reported its source ready, so this frame must not send Play.
  rig.test.advance(rig.app());  // not ready yet
  EXPECT_TRUE(std::holds_alternative<st::Preparing>(rig.test.state));
  EXPECT_EQ(rig.seam.count(SentCommand::Kind::Play), 0u);
  rig.seam.status = game::SourceStatus{true, 494400, 48000};
  rig.test.advance(rig.app());
  EXPECT_EQ(rig.seam.count(SentCommand::Kind::Play), 1u);
  EXPECT_EQ(std::get<st::CountIn>(rig.test.state).clicks, 0u);
}

TEST(LatencyCalibration, ClapsOnTheScoredClicksGiveTheirLatency) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  rig.play();
  rig.frame_at(2.3, {0.5, 1.1, 1.7, 2.3});  // count-in claps: not kept
  EXPECT_EQ(std::get<st::CountIn>(rig.test.state).clicks, 4u);
  // Onsets count from 2.8 s, 100 ms before the first scored click at 2.9: 2.79 is dropped and 2.8,
  // exactly on the limit, is kept.
  rig.frame_at(2.9, {2.79, 2.8});
  EXPECT_EQ(std::get<st::Measuring>(rig.test.state).clicks, 1u);
  EXPECT_EQ(rig.test.onsets, std::vector<double>{2.8});
  // Removes the onset from the limit check, so the estimate rests on the twelve claps of the next
  // frame alone.
  rig.test.onsets.clear();
  rig.frame_at(9.5, scored_plus(0.12));
  EXPECT_EQ(std::get<st::Measuring>(rig.test.state).clicks, 12u);
  // Song time reaches the track's length, which ends the run without any finished flag: twelve
  // onsets, each 0.12 s late, become 120 ms.
  rig.frame_at(10.3);
  ASSERT_TRUE(std::holds_alternative<st::Done>(rig.test.state));
  const audio::LatencyEstimate e = std::get<st::Done>(rig.test.state).estimate;
  EXPECT_EQ(e.offset_ms, 120);
  EXPECT_EQ(e.matched, 12u);
  EXPECT_EQ(rig.test.manual_ms, 120);
  EXPECT_EQ(rig.seam.unloads, 1);
  EXPECT_EQ(rig.h.audio->onset_switches, (std::vector<bool>{true, false}));
  EXPECT_EQ(logs.once("latency calibrated").field("matched"), "12");
  // The measured value unchanged saves as measured; an edit makes it manual.
  EXPECT_FALSE(rig.test.manual());
  rig.test.save(rig.app());
  EXPECT_EQ(saved_manual_field(logs), "false");
  EXPECT_EQ(rig.app().calibration.latency_ms, 120);
  EXPECT_TRUE(rig.test.saved(rig.app()));
  // Both answers follow from comparing numbers: 125 differs from the measured 120, so it is
  // manual, and from the stored 120, so it is no longer saved.
  rig.test.manual_ms = 125;
  EXPECT_TRUE(rig.test.manual());
  EXPECT_FALSE(rig.test.saved(rig.app()));
}

TEST(LatencyCalibration, NoClapsFailWithTheHint) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  rig.play();
  rig.frame_at(5.0);
  rig.frame_at(10.4);
  ASSERT_TRUE(std::holds_alternative<st::Failed>(rig.test.state));
  EXPECT_EQ(screens::latency::status_line(rig.test.state, Language::En, false, 0),
            tr(Language::En, Text::not_enough_claps));
  EXPECT_EQ(logs.once("latency calibration failed").field("error"), "only 0 of 8 beats were matched");
  EXPECT_EQ(rig.h.audio->onset_switches.back(), false);
  // A save from a failed run is a manual value.
  EXPECT_TRUE(rig.test.manual());
}

TEST(LatencyCalibration, AbortStopsARunButKeepsAFinishedResult) {
  Rig rig;
  rig.play();
  // The clap at 3.6 is kept, which gives the abort an onset to clear.
  rig.frame_at(4.0, {3.6});
  ASSERT_TRUE(std::holds_alternative<st::Measuring>(rig.test.state));
  rig.test.abort(rig.app());
  EXPECT_TRUE(std::holds_alternative<st::Idle>(rig.test.state));
  EXPECT_TRUE(rig.test.onsets.empty());
  EXPECT_EQ(rig.seam.unloads, 1);
  EXPECT_EQ(rig.h.audio->onset_switches, (std::vector<bool>{true, false}));

  // The transport still reports ready from the first run, yet start must stop in Preparing, since
  // only the next advance acts on that status.
  rig.play();
  rig.frame_at(9.9, scored_plus(0.05));
  rig.frame_at(10.3);
  ASSERT_TRUE(std::holds_alternative<st::Done>(rig.test.state));
  // Taken after the run has ended, as its normal end unloads the track too. Only a further unload
  // by abort would change the count.
  const int unloads = rig.seam.unloads;
  rig.test.abort(rig.app());
  EXPECT_TRUE(std::holds_alternative<st::Done>(rig.test.state));
  EXPECT_EQ(rig.seam.unloads, unloads);
}

TEST(LatencyCalibration, AudioGoneWhileRunningReturnsToIdle) {
  Rig rig;
  rig.play();
  // Leaves the run in Measuring with a kept onset, so the return to Idle has something to drop.
  rig.frame_at(3.0, {3.0});
  rig.app().audio.reset();
  rig.test.advance(rig.app());
  EXPECT_TRUE(std::holds_alternative<st::Idle>(rig.test.state));
  EXPECT_TRUE(rig.test.onsets.empty());
}

TEST(LatencyCalibration, AFinishedFlagLeftFromAnEarlierSourceDoesNotEndTheRun) {
  Rig rig;
  rig.seam.finished = true;  // an earlier clip ended; the callback has not taken the track yet
  rig.play();
  rig.frame_at(0.1);
  EXPECT_TRUE(std::holds_alternative<st::CountIn>(rig.test.state));
  // The flag counts only once it has been seen false during the run. Without this frame the true
  // set below could not be told from the stale one.
  rig.seam.finished = false;  // the new source is playing
  rig.frame_at(3.0);
  EXPECT_TRUE(std::holds_alternative<st::Measuring>(rig.test.state));
  rig.seam.finished = true;  // now it is this track's end
  // At 3.1 s the track is far from its 10.3 s, so only the flag can end the run, and with no claps
  // it ends in Failed.
  rig.frame_at(3.1);
  EXPECT_TRUE(std::holds_alternative<st::Failed>(rig.test.state));
}

TEST(LatencyCalibration, TheTransportsFinishedEventEndsTheRun) {
  Rig rig;
  rig.play();
  rig.frame_at(9.9, scored_plus(0.0));
  // A second way to learn of the end: the polled event, not the transport's own flag. The next
  // frame is at 9.95, before 10.3, so song time cannot be what ends the run.
  rig.app().audio_status.poll.finished = true;
  rig.frame_at(9.95);
  ASSERT_TRUE(std::holds_alternative<st::Done>(rig.test.state));
  EXPECT_EQ(std::get<st::Done>(rig.test.state).estimate.offset_ms, 0);
}

TEST(LatencyCalibration, PreparingEndsOnASourceFailureOrAfterFiveSeconds) {
  for (const bool timeout : {false, true}) {
    // Created anew in each pass, so that once() finds just the record of that pass.
    tarlumen::testing::LogCapture logs;
    Rig rig;
    rig.test.start(rig.app());
    if (timeout) {
      // The limit is checked on both sides: at 4999 ms the run still waits, at 5000 ms it gives
      // up.
      rig.h.advance(std::chrono::milliseconds(4999));
      rig.test.advance(rig.app());
      EXPECT_TRUE(std::holds_alternative<st::Preparing>(rig.test.state));
      rig.h.advance(std::chrono::milliseconds(1));
    } else {
      rig.app().audio_status.poll.notices = {AudioNoticeCode::SourceFailed};
    }
    rig.test.advance(rig.app());
    EXPECT_TRUE(std::holds_alternative<st::Idle>(rig.test.state)) << timeout;
    EXPECT_EQ(logs.once("cannot load the calibration metronome").field("error"),
              timeout ? "the metronome did not become ready in time" : "audio source failed");
    // The track was loaded by start though never played, so giving up must still unload it and
    // switch onset detection off.
    EXPECT_EQ(rig.seam.unloads, 1);
    EXPECT_EQ(rig.h.audio->onset_switches, (std::vector<bool>{true, false}));
    ASSERT_EQ(rig.h.host->toasts.size(), 1u);
    EXPECT_EQ(rig.h.host->toasts[0].second, tr(Language::En, Text::could_not_play_audio_file));
  }
}

TEST(LatencyCalibration, ATrackThatCannotLoadKeepsThePreviousResult) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  rig.play();
  rig.frame_at(9.9, scored_plus(0.1));
  rig.frame_at(10.3);
  ASSERT_TRUE(std::holds_alternative<st::Done>(rig.test.state));
  // Only the second start meets this error. It must leave the Done state alone, turn onset
  // detection off and show the single toast, the successful run having shown none.
  rig.seam.load_error = audio::AudioError::invalid_param("clip must have channels and a sample rate");
  rig.test.start(rig.app());
  EXPECT_TRUE(std::holds_alternative<st::Done>(rig.test.state));
  EXPECT_EQ(logs.count("cannot load the calibration metronome"), 1u);
  EXPECT_EQ(rig.h.audio->onset_switches.back(), false);
  EXPECT_EQ(rig.h.host->toasts.size(), 1u);
}

TEST(LatencyCalibration, TheManualValueStartsAtTheAppsLatencyAndSavesAsManualFromIdle) {
  tarlumen::testing::LogCapture logs;
  Rig rig;
  rig.app().calibration.latency_ms = -35;
  // The first advance copies the app's latency into the manual value, even when no run was
  // started.
  rig.test.advance(rig.app());
  EXPECT_EQ(rig.test.manual_ms, -35);
  EXPECT_FALSE(rig.test.saved(rig.app()));  // no latency stored for these devices
  rig.app().calibration.latency_ms = 50;                // a later change does not overwrite the edit
  rig.test.advance(rig.app());
  EXPECT_EQ(rig.test.manual_ms, -35);
  // With no measured result to compare with, any value counts as manual, even one taken over
  // unchanged.
  EXPECT_TRUE(rig.test.manual());
  rig.test.save(rig.app());
  EXPECT_EQ(saved_manual_field(logs), "true");
}

}  // namespace
}  // namespace tarlumen::app
