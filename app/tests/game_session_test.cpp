// The singing attempt driven headlessly through a scripted audio seam: starting, the end time,
// the feedback popups and sound, the voice trail, the controls, sync clicks and the end report.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/audio_port.hpp"
#include "fake_session_audio.hpp"
#include "game/session.hpp"
#include "screens/game/session_view.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app {
namespace {

using game::GameSession;
using game::SessionPoll;
using game::SessionSpec;
using game::SessionState;
using game::SessionTarget;
using game::StartFailure;
using scoring::PhraseGrade;
using testing::FakeSessionAudio;
using testing::LoadCall;
using testing::SentCommand;
using tarlumen::audio::Bus;

// Each test builds a GameSession, feeds it polls, microphone frames and a clock by hand, and
// checks its state and the commands it sent to FakeSessionAudio. The path is create, load_source,
// a tick that sees the source ready and asks for playback, then a tick that sees the transport
// started; running() does all four for tests that begin mid-song. After that, a test sets
// audio.now and queues frames before calling tick, because tick reads both from the fake. Expected
// numbers follow from the song used: an attempt lasts until two seconds after the last note unless
// the audio or the song's own end is earlier.
constexpr float kA3 = 220.0F;  // MIDI 57

// One phrase per entry: notes of (start, duration), all on MIDI 57.
std::shared_ptr<const core::Song> make_song(const std::vector<std::vector<std::pair<double, double>>>& phrases,
                                            core::SongMeta meta = {}, std::optional<std::filesystem::path> audio = {}) {
  // The outer list becomes phrases of a single track, so {{{0.0, 1.0}}, {{1.1, 1.0}}} is two
  // phrases of one note each. Phrase boundaries matter here because grades and popups are given
  // per phrase. Leaving out the audio path makes a song that is played over generated silence.
  std::vector<core::Phrase> list;
  for (const auto& notes : phrases) {
    std::vector<core::Note> ns;
    for (const auto& [start, duration] : notes) ns.push_back({"la", start, duration, core::NoteKind::Normal, 57});
    list.push_back(core::Phrase::create(std::move(ns)).value());
  }
  std::vector<core::Track> tracks;
  tracks.push_back(core::Track::create(std::move(list)).value());
  auto song = core::Song::create(std::move(meta), std::move(audio), std::move(tracks));
  return std::make_shared<const core::Song>(std::move(song).value());
}

// The 7 is the song id that later shows up in the "song" log field. The values after it are the
// latency in ms, the ignore-octave switch and the difficulty; tests that need others change them
// on the returned spec.
SessionSpec song_spec(std::shared_ptr<const core::Song> song) {
  return SessionSpec{SessionTarget::song(std::move(song), 7), 0.0, false, core::Difficulty::Medium};
}

// The note runs from 1.0 to 2.0 s, so the attempt ends at 4.0 s. Tests that keep the clock below
// 4.0 rely on the session not ending by itself, and changing this note also changes the expected
// silence length, trail capacity and logged duration.
std::shared_ptr<const core::Song> one_note_song() { return make_song({{{1.0, 1.0}}}); }

SessionPoll ready() { return {.source_ready = true}; }
SessionPoll started() { return {.started = true}; }

// Loaded, ready and started: the state Running.
GameSession running(FakeSessionAudio& audio, SessionSpec spec) {
  // The 1000 is a start timestamp far in the past, which lets the restart test see that a real
  // wall-clock time has replaced it.
  GameSession s = GameSession::create(std::move(spec), 1000);
  // EXPECT is used rather than ASSERT because gtest's ASSERT macros return without a value and do
  // not compile in a function that returns a GameSession.
  EXPECT_TRUE(s.load_source(audio).has_value());
  // Two ticks are needed: the first moves the session to PlaybackRequested and sends Play, the
  // second confirms the start. The Play stays in audio.commands, so later counts of it begin at 1.
  s.tick(audio, ready());
  s.tick(audio, started());
  EXPECT_EQ(s.state, SessionState::Running);
  return s;
}

// Frames every 10 ms from `from` to before `to`, sung at hz (or silent) by `pitch`.
template <typename F>
void add_frames(FakeSessionAudio& audio, double from, double to, F&& pitch) {
  for (int k = 0;; ++k) {
    const double t = from + k * 0.01;
    // The time is computed from k instead of being summed, which keeps rounding errors from
    // growing. The 1e-9 margin stops a time that rounds to just below `to` from adding one extra
    // frame.
    if (t >= to - 1e-9) break;
    audio.add_frame(t, pitch(k, t));
  }
}

TEST(GameSessionStart, NothingIsJudgedBeforeTheSongRuns) {
  FakeSessionAudio audio;
  GameSession s = GameSession::create(song_spec(one_note_song()), 1000);
  ASSERT_TRUE(s.load_source(audio).has_value());
  // This frame is queued after loading, while the source is not yet ready. It must be thrown away,
  // not kept and scored once the song runs.
  audio.add_frame(0.5, kA3);
  s.tick(audio, {});
  EXPECT_EQ(s.state, SessionState::LoadingSource);
  s.tick(audio, ready());
  EXPECT_EQ(s.state, SessionState::PlaybackRequested);
  EXPECT_EQ(audio.count(SentCommand::Kind::Play), 1U);
  // A frame that arrives while playback is requested goes even when the transport starts now.
  audio.add_frame(1.5, kA3);
  s.tick(audio, started());
  EXPECT_EQ(s.state, SessionState::Running);
  // Both halves matter: the queue has been emptied, yet nothing was counted or drawn. Frames left
  // in the queue would be judged by the first running tick.
  EXPECT_TRUE(audio.pending.empty());
  EXPECT_EQ(s.frames_total, 0U);
  EXPECT_TRUE(s.trail.empty());
}

TEST(GameSessionStart, TheTransportReadyFlagAlsoStartsPlayback) {
  FakeSessionAudio audio;
  GameSession s = GameSession::create(song_spec(one_note_song()), 1000);
  ASSERT_TRUE(s.load_source(audio).has_value());
  // The poll passed below is empty, so the ready flag in the source status is the one thing that
  // can start playback. The length comes from the same status: 48000 * 90 frames at 48000 Hz is 90
  // s.
  audio.status = game::SourceStatus{true, 48000 * 90, 48000};
  s.tick(audio, {});
  EXPECT_EQ(s.state, SessionState::PlaybackRequested);
  ASSERT_TRUE(s.audio_length_s.has_value());
  EXPECT_DOUBLE_EQ(*s.audio_length_s, 90.0);
}

// Every case also carries a flag that would otherwise move the session forward, or a second
// failure. They show that a failure is handled before ready or started, and that a source failure
// is the one reported when both arrive together.
TEST(GameSessionStart, FailuresBeforeTheSongRunsUnloadAndFail) {
  struct Case {
    SessionPoll poll;
    SessionState before;
    StartFailure failure;
    const char* reason;
  } cases[] = {
      {{.stream_failed = true, .source_ready = true}, SessionState::LoadingSource, StartFailure::StreamFailed, "audio stream failed"},
      {{.source_failed = true, .source_ready = true}, SessionState::LoadingSource, StartFailure::SourceFailed, "audio source failed"},
      {{.source_failed = true, .stream_failed = true}, SessionState::LoadingSource, StartFailure::SourceFailed, "audio source failed"},
      {{.stream_failed = true, .started = true}, SessionState::PlaybackRequested, StartFailure::StreamFailed, "audio stream failed"},
  };
  for (const Case& c : cases) {
    tarlumen::testing::LogCapture logs;
    FakeSessionAudio audio;
    GameSession s = GameSession::create(song_spec(one_note_song()), 1000);
    ASSERT_TRUE(s.load_source(audio).has_value());
    // Cases that fail later need one good tick first, which sends a Play. That is why the count is
    // taken after this step: it is 0 for the loading cases and 1 for the requested one, and the
    // failing tick must leave it unchanged.
    if (c.before == SessionState::PlaybackRequested) s.tick(audio, ready());
    const std::size_t plays = audio.count(SentCommand::Kind::Play);
    s.tick(audio, c.poll);
    EXPECT_EQ(s.state, SessionState::Failed) << c.reason;
    EXPECT_EQ(s.failure_reason, std::optional<StartFailure>(c.failure));
    EXPECT_EQ(audio.count(SentCommand::Kind::Play), plays) << "no Play after a failure";
    EXPECT_EQ(audio.unloads, 1);
    EXPECT_EQ(logs.once("session failed").field("reason"), c.reason);
  }
}

// Before the start either failure is fatal. Once the song runs, a source failure is tolerated,
// while a lost stream still fails the session and unloads the source.
TEST(GameSessionStart, AStreamFailureWhileRunningFailsButASourceFailureDoesNot) {
  FakeSessionAudio audio;
  GameSession s = running(audio, song_spec(one_note_song()));
  s.tick(audio, {.source_failed = true});
  EXPECT_EQ(s.state, SessionState::Running);
  s.tick(audio, {.stream_failed = true});
  EXPECT_EQ(s.state, SessionState::Failed);
  EXPECT_EQ(s.failure_reason, std::optional<StartFailure>(StartFailure::StreamFailed));
  EXPECT_EQ(audio.unloads, 1);
}

// The order of choice is the song's audio file, then the instrumental stem, then generated
// silence; an exercise plays its own cue clip on the metronome bus. A file is opened at the song's
// start time, here 12.0 s in the first case.
TEST(GameSessionSource, TheSourceIsTheFirstTheSongNames) {
  core::SongMeta at_12;
  at_12.start = 12.0;
  const auto with_audio = make_song({{{1.0, 1.0}}}, at_12, "/songs/a.mp3");
  const auto instrumental_only = std::make_shared<const core::Song>(
      one_note_song()->with_stems(std::filesystem::path("/songs/inst.ogg"), std::nullopt));
  const auto both = std::make_shared<const core::Song>(
      make_song({{{1.0, 1.0}}}, {}, "/songs/a.mp3")->with_stems(std::filesystem::path("/songs/inst.ogg"), {}));
  core::ExerciseSong exercise = core::generate_exercise(core::ExerciseParams{}, 50, 70).value();
  struct Case {
    const char* why;
    SessionSpec spec;
    LoadCall expected;
  } cases[] = {
      {"audio file from the song's start", song_spec(with_audio), {"file", 12.0, Bus::Music, 0, "/songs/a.mp3"}},
      {"the audio file before the instrumental", song_spec(both), {"file", 0.0, Bus::Music, 0, "/songs/a.mp3"}},
      {"the instrumental", song_spec(instrumental_only), {"file", 0.0, Bus::Music, 0, "/songs/inst.ogg"}},
      {"silence to the last note + 2 s", song_spec(one_note_song()), {"silence", 0.0, Bus::Music, 4 * 48000, {}}},
      {"exercise cues", {SessionTarget::exercise(exercise), 0.0, false, core::Difficulty::Easy},
       {"clip", 0.0, Bus::Metronome, 0, {}}},
  };
  for (const Case& c : cases) {
    tarlumen::testing::LogCapture logs;
    FakeSessionAudio audio;
    // Set before load_source, which records the count as a baseline; the end report later
    // subtracts it, so underruns from before the session are not blamed on it.
    audio.underrun_count = 4;
    // A frame left over from before the load. It has to be discarded and shows up as stale_frames
    // = 1 in the log.
    audio.add_frame(0.1, kA3);
    GameSession s = GameSession::create(c.spec, 1000);
    ASSERT_TRUE(s.load_source(audio).has_value()) << c.why;
    ASSERT_EQ(audio.loads.size(), 1U) << c.why;
    const LoadCall& got = audio.loads[0];
    EXPECT_EQ(got.kind, c.expected.kind) << c.why;
    EXPECT_EQ(got.start_s, c.expected.start_s) << c.why;
    EXPECT_EQ(got.bus, c.expected.bus) << c.why;
    EXPECT_EQ(got.path, c.expected.path) << c.why;
    if (c.expected.kind == "silence") {
      // The silence runs to 2.0 + 2 = 4 s, which is 192000 frames at 48000 Hz. The clip's length
      // depends on the generated exercise, so that branch checks just that it is not empty.
      EXPECT_EQ(got.frames, c.expected.frames) << c.why;
    } else if (c.expected.kind == "clip") {
      EXPECT_GT(got.frames, 0U) << c.why;
    }
    EXPECT_EQ(audio.timing_resets, 1) << c.why;
    EXPECT_EQ(s.underruns_at_load, 4U) << c.why;
    const auto loading = logs.once("session source loading");
    EXPECT_EQ(loading.field("stale_frames"), "1") << c.why;
  }
}

// The two cases fail at different places: the first because the needed silence of 1901 + 2 = 1903
// s is over the limit, the second because the audio port returns an error. Both must come out as
// the same SourceFailed, with the cause kept in the log.
TEST(GameSessionSource, ALoadThatFailsFailsTheSession) {
  struct Case {
    const char* why;
    std::shared_ptr<const core::Song> song;
    std::optional<tarlumen::audio::AudioError> error;
    const char* logged;
  } cases[] = {
      {"a silent song over 1800 s", make_song({{{1900.0, 1.0}}}), std::nullopt,
       "silence duration must be positive and within the song limit"},
      {"an audio file that cannot be opened", make_song({{{1.0, 1.0}}}, {}, "/songs/missing.mp3"),
       tarlumen::audio::AudioError::open("audio file not found"), "audio file not found"},
  };
  for (const Case& c : cases) {
    tarlumen::testing::LogCapture logs;
    FakeSessionAudio audio;
    audio.load_error = c.error;
    GameSession s = GameSession::create(song_spec(c.song), 1000);
    const auto loaded = s.load_source(audio);
    ASSERT_FALSE(loaded.has_value()) << c.why;
    EXPECT_EQ(loaded.error(), StartFailure::SourceFailed) << c.why;
    EXPECT_EQ(s.state, SessionState::Failed) << c.why;
    EXPECT_EQ(s.failure_reason, std::optional<StartFailure>(StartFailure::SourceFailed)) << c.why;
    const auto record = logs.once("cannot load the session source");
    EXPECT_EQ(record.level, log::Level::Error) << c.why;
    EXPECT_NE(record.field("error").find(c.logged), std::string::npos) << c.why << ": " << record.field("error");
    // The loading record must not appear for a load that failed, so a log with "session source
    // loading" means the source was accepted.
    EXPECT_EQ(logs.count("session source loading"), 0U) << c.why;
  }
}

// The candidates are the audio length, the song's own end and the last note plus 2 s. With notes
// ending at 188 s the last is 190; audio of 180 s beats it, and an end of 120 beats both. A track
// without notes counts as ending at 0, which gives 2.0.
TEST(GameSessionEnd, TheAttemptEndsAtTheEarliestOfItsLimits) {
  core::SongMeta end_120;
  end_120.end = 120.0;
  core::SongMeta end_nan;
  end_nan.end = std::nan("");
  struct Case {
    const char* why;
    std::shared_ptr<const core::Song> song;
    std::uint64_t audio_frames;  // 0: length unknown
    double end_s;
  } cases[] = {
      {"audio shorter than the notes", make_song({{{186.0, 2.0}}}), 180 * 48000, 180.0},
      {"the song's end", make_song({{{186.0, 2.0}}}, end_120), 180 * 48000, 120.0},
      {"a NaN end is ignored", make_song({{{186.0, 2.0}}}, end_nan), 0, 190.0},
      {"an empty track without audio length", std::make_shared<const core::Song>(
                                                  core::Song::create({}, std::nullopt, {core::Track{}}).value()),
       0, 2.0},
  };
  for (const Case& c : cases) {
    FakeSessionAudio audio;
    GameSession s = GameSession::create(song_spec(c.song), 1000);
    ASSERT_TRUE(s.load_source(audio).has_value());
    // The length is made known after the load and picked up by the following ticks, so the end
    // time is checked once the session runs. The ready flag stays false here because the poll
    // supplies it.
    audio.status = game::SourceStatus{false, c.audio_frames, 48000};
    s.tick(audio, ready());
    s.tick(audio, started());
    EXPECT_DOUBLE_EQ(s.end_time_s(), c.end_s) << c.why;
    // The limit is inclusive: 10 ms before it the session still runs, and exactly on it the
    // session ends, stores a result and pauses the transport.
    audio.now = c.end_s - 0.01;
    s.tick(audio, {});
    EXPECT_EQ(s.state, SessionState::Running) << c.why;
    audio.now = c.end_s;
    s.tick(audio, {});
    EXPECT_EQ(s.state, SessionState::Ended) << c.why;
    EXPECT_TRUE(s.result.has_value()) << c.why;
    EXPECT_EQ(audio.commands.back().kind, SentCommand::Kind::Pause) << c.why;
  }
}

// Variant 0 ends through the poll, variant 1 through the audio port, and variant 2 has an
// unreadable clock with no finish signal. The clock is at 1.0 s in the first two, well before the
// 4.0 s limit, so the time cannot be what ended them.
TEST(GameSessionEnd, TheTransportOrTheEngineEndsItAndANaNClockDoesNot) {
  for (int variant = 0; variant < 3; ++variant) {
    FakeSessionAudio audio;
    GameSession s = running(audio, song_spec(one_note_song()));
    audio.now = variant == 2 ? std::nan("") : 1.0;
    audio.finished = variant == 1;
    s.tick(audio, {.finished = variant == 0});
    EXPECT_EQ(s.state, variant == 2 ? SessionState::Running : SessionState::Ended) << variant;
  }
}

// Capacity is 100 points per second, rounded up, plus 256 spare: 190 s gives 19000 + 256, and
// 0.001 s gives 1 + 256. Lengths are capped at 1800 s, so 5000 gives 180256. Negative, NaN and
// infinite ends fall back to the bare 256, which keeps a bad song end from asking for a huge
// allocation.
TEST(GameSessionEnd, TrailCapacityFollowsTheExpectedEnd) {
  struct Case {
    double end_s;
    std::size_t capacity;
  } cases[] = {{190.0, 19256}, {120.0, 12256}, {2.0, 456}, {-5.0, 256}, {5000.0, 180256}, {std::nan(""), 256},
               {INFINITY, 256}, {0.001, 257}};
  for (const Case& c : cases) EXPECT_EQ(game::trail_capacity_for(c.end_s), c.capacity) << c.end_s;
  core::SongMeta end_120;
  end_120.end = 120.0;
  const GameSession s = GameSession::create(song_spec(make_song({{{186.0, 2.0}}}, end_120)), 1000);
  EXPECT_EQ(s.trail_capacity(), 12256U);
  EXPECT_GE(s.trail.capacity(), 12256U);
}

// Three one-second phrases sung at 75 % (Good), fully (Perfect) and not at all (Miss).
TEST(GameSessionFeedback, PhrasesFinishedInOneTickGiveTheirPopupsAndTheBestSound) {
  FakeSessionAudio audio;
  GameSession s = running(audio, song_spec(make_song({{{0.0, 1.0}}, {{1.1, 1.0}}, {{2.2, 1.0}}})));
  // The switches at 1.05 and 2.15 s fall in the gaps between phrases, so each phrase is sung in
  // one way throughout. In the first, one frame in four is at 300 Hz, over five semitones above
  // A3, which leaves 75 % on pitch.
  add_frames(audio, 0.0, 3.4, [](int k, double t) -> std::optional<float> {
    if (t < 1.05) return k % 4 == 0 ? 300.0F : kA3;
    if (t < 2.15) return kA3;
    return std::nullopt;
  });
  // All the frames are handled by this one tick. 3.4 s is past the last phrase but before the end
  // at 5.2 s, so the session keeps running and the last command is the sound rather than a Pause.
  audio.now = 3.4;
  s.tick(audio, {});
  ASSERT_EQ(s.popups.size(), 3U);
  EXPECT_EQ(s.popups[0].grade, PhraseGrade::Good);
  EXPECT_EQ(s.popups[1].grade, PhraseGrade::Perfect);
  EXPECT_EQ(s.popups[2].grade, PhraseGrade::Miss);
  // A popup is stamped with the song time of the tick that made it, not with the end of its
  // phrase, so all popups from one tick expire together.
  EXPECT_DOUBLE_EQ(s.popups[0].time_s, 3.4);
  // Three grades in one tick give a single sound, taken from the best of them: clip 1 for Perfect.
  // Clip 0 belongs to Good, and a Miss plays nothing.
  ASSERT_EQ(audio.count(SentCommand::Kind::TriggerClip), 1U);
  EXPECT_EQ(audio.commands.back().clip, 1U);
  EXPECT_EQ(audio.commands.back().bus, Bus::Effects);
}

TEST(GameSessionFeedback, TheSoundFollowsTheBestGrade) {
  struct Case {
    const char* why;
    std::optional<float> hz_off;  // sung on a quarter of the frames instead of A3
    std::optional<std::size_t> clip;
  } cases[] = {
      {"good", 300.0F, 0},
      {"miss", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    FakeSessionAudio audio;
    GameSession s = running(audio, song_spec(make_song({{{0.0, 1.0}}})));
    const bool silent = !c.hz_off;
    add_frames(audio, 0.0, 1.2, [&](int k, double) -> std::optional<float> {
      // With no pitch at all the phrase is a Miss: it still gets its popup, but no clip is
      // triggered.
      if (silent) return std::nullopt;
      return k % 4 == 0 ? c.hz_off : kA3;
    });
    audio.now = 1.2;
    s.tick(audio, {});
    ASSERT_EQ(s.popups.size(), 1U) << c.why;
    EXPECT_EQ(audio.count(SentCommand::Kind::TriggerClip), c.clip ? 1U : 0U) << c.why;
    if (c.clip) {
      EXPECT_EQ(audio.commands.back().clip, *c.clip) << c.why;
    }
  }
}

TEST(GameSessionFeedback, AtMostEightPopupsEachForOnePointTwoSeconds) {
  // Nine short phrases 0.12 s apart; the first is not sung, the rest are.
  std::vector<std::vector<std::pair<double, double>>> phrases;
  for (int p = 0; p < 9; ++p) phrases.push_back({{p * 0.12, 0.1}});
  FakeSessionAudio audio;
  GameSession s = running(audio, song_spec(make_song(phrases)));
  // Ten rounds for nine phrases: the last one carries the clock past the final note, which ends at
  // 1.06 s. One tick per round spreads the popups over different times.
  for (int chunk = 0; chunk < 10; ++chunk) {
    const double from = chunk * 0.12;
    add_frames(audio, from, from + 0.12, [](int, double t) -> std::optional<float> {
      return t < 0.1 ? std::nullopt : std::optional<float>(kA3);
    });
    audio.now = from + 0.12;
    s.tick(audio, {});
  }
  // The first phrase was over at 0.1 s, so its popup dates from the 0.12 s tick at the earliest
  // and is at most 1.08 s old at 1.2 s. It is gone because of the limit of eight, not because of
  // its age.
  ASSERT_EQ(s.popups.size(), 8U);
  for (const auto& p : s.popups) EXPECT_EQ(p.grade, PhraseGrade::Perfect) << "the oldest (missed) phrase went";
  const double newest = s.popups.back().time_s;
  audio.now = newest + 1.19;
  s.tick(audio, {});
  EXPECT_FALSE(s.popups.empty());
  // A popup goes as soon as its age reaches 1.2 s; at 1.19 s it is still shown. Both times are
  // before the end at 3.06 s, so the ticks are ordinary running ones.
  audio.now = s.popups.back().time_s + 1.2;
  s.tick(audio, {});
  EXPECT_TRUE(s.popups.empty());
}

// judge_frame is called directly, without audio or a running state. A frame with no song time or a
// NaN one gives no judgement at all, while one that steps back in time is judged but left out,
// which keeps the trail's times from ever decreasing.
TEST(GameSessionTrail, EarlierJudgementsAreJudgedButNotDrawn) {
  GameSession s = GameSession::create(song_spec(one_note_song()), 1000);
  const pitch::PitchFrame sung{kA3, 0.0, 0.9F, -20.0F};
  EXPECT_FALSE(s.judge_frame(sung, std::nullopt).has_value());
  EXPECT_FALSE(s.judge_frame(sung, std::nan("")).has_value());
  ASSERT_TRUE(s.judge_frame(sung, 1.5).has_value());
  const auto back = s.judge_frame(sung, 1.4);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->grade, scoring::PitchGrade::Hit);
  // The frame at 1.4 came after the one at 1.5, so it was graded as a Hit without adding a point.
  EXPECT_EQ(s.trail.size(), 1U);
  ASSERT_TRUE(s.judge_frame(pitch::PitchFrame{std::nullopt, 0.0, 0.0F, -90.0F}, 1.5).has_value());
  ASSERT_EQ(s.trail.size(), 2U) << "a point at the same time is kept";
  const scoring::TrailPoint& first = s.trail[0];
  EXPECT_TRUE(first.voiced);
  EXPECT_NEAR(first.sung_midi, 57.0F, 1e-4F);
  EXPECT_TRUE(first.has_target);
  EXPECT_EQ(first.target_midi, 57.0F);
  EXPECT_EQ(first.grade, scoring::PitchGrade::Hit);
  EXPECT_DOUBLE_EQ(first.time_s, 1.5);
  EXPECT_FALSE(s.trail[1].voiced);
  EXPECT_EQ(s.trail[1].grade, scoring::PitchGrade::Silent);
}

// Dropping a quarter at once means the shift happens once per 164 points when full, instead of on
// every frame.
TEST(GameSessionTrail, AFullTrailDropsItsOldestQuarter) {
  GameSession s = GameSession::create(song_spec(one_note_song()), 1000);  // expected end 4 s: 656 points
  const std::size_t cap = s.trail_capacity();
  ASSERT_EQ(cap, 656U);
  const auto* storage = s.trail.data();
  // The loop runs to cap inclusive, so it adds 657 points to room for 656. The last one forces out
  // 164, leaving 492 + 1 = 493, and the oldest point left is number 164, at 1.64 s.
  for (std::size_t i = 0; i <= cap; ++i) s.judge_frame({kA3, 0.0, 0.9F, -20.0F}, 0.01 * static_cast<double>(i));
  EXPECT_EQ(s.trail.size(), cap - cap / 4 + 1);
  EXPECT_DOUBLE_EQ(s.trail.front().time_s, 0.01 * static_cast<double>(cap / 4));
  EXPECT_EQ(s.trail.data(), storage) << "the trail never reallocates";
}

TEST(GameSessionControls, PauseResumeAndAbortActOnlyWhereTheyMean) {
  tarlumen::testing::LogCapture logs;
  FakeSessionAudio audio;
  GameSession s = GameSession::create(song_spec(one_note_song()), 1000);
  ASSERT_TRUE(s.load_source(audio).has_value());
  // The source is still loading, so pause must change nothing and send nothing; otherwise a Pause
  // could reach a transport that was never started.
  s.pause(audio);
  EXPECT_EQ(s.state, SessionState::LoadingSource);
  EXPECT_TRUE(audio.commands.empty());
  s.tick(audio, ready());
  s.tick(audio, started());
  s.resume(audio);
  EXPECT_EQ(audio.count(SentCommand::Kind::Play), 1U) << "resume while running sends nothing";

  audio.now = 1.5;
  s.tick(audio, {});
  s.pause(audio);
  EXPECT_EQ(s.state, SessionState::Paused);
  EXPECT_EQ(audio.commands.back().kind, SentCommand::Kind::Pause);
  audio.add_frame(1.6, kA3);
  audio.add_frame(1.61, kA3);
  // A tick while paused still empties the queue. The two frames are logged as dropped and not
  // counted, so they cannot be scored after the resume.
  s.tick(audio, {});
  EXPECT_EQ(logs.once("frames dropped on pause").field("dropped"), "2");
  EXPECT_EQ(s.frames_total, 0U);
  audio.now = 1.7;  // the clock is read again on resume: no pause time counts as sung
  s.resume(audio);
  EXPECT_EQ(s.state, SessionState::Running);
  EXPECT_DOUBLE_EQ(s.last_song_time_s, 1.7);
  audio.now = 1.8;
  s.tick(audio, {});
  // Active time is 1.5 s before the pause plus 1.8 - 1.7 = 0.1 s after it. Without the clock being
  // read again on resume, the 0.2 s between 1.5 and 1.7 would be counted too.
  EXPECT_NEAR(s.active_s, 1.6, 1e-9);

  s.abort(audio);
  EXPECT_EQ(s.state, SessionState::Ended);
  // An aborted attempt reaches the same Ended state as a finished one, so the missing result is
  // what tells them apart.
  EXPECT_FALSE(s.result.has_value());
  EXPECT_EQ(audio.unloads, 1);
  EXPECT_EQ(logs.once("session aborted").field("active_s"), "1.6");
}

TEST(GameSessionControls, RestartAfterTheEndIsAFreshAttemptWithItsClicks) {
  tarlumen::testing::LogCapture logs;
  FakeSessionAudio audio;
  GameSession s = running(audio, song_spec(one_note_song()));
  s.enable_sync_clicks();
  // Copied before the restart, which must keep the list of clicks but go back to the first one.
  const auto clicks = s.sync_clicks;
  add_frames(audio, 0.9, 2.2, [](int, double) { return std::optional<float>(kA3); });
  audio.now = 4.0;
  s.tick(audio, {});
  ASSERT_EQ(s.state, SessionState::Ended);
  ASSERT_TRUE(s.result.has_value());
  ASSERT_FALSE(s.trail.empty());

  ASSERT_TRUE(s.restart(audio).has_value());
  EXPECT_EQ(s.state, SessionState::LoadingSource);
  EXPECT_GT(s.started_at, 1700000000) << "wall-clock Unix seconds";
  EXPECT_FALSE(s.result.has_value());
  EXPECT_TRUE(s.trail.empty());
  EXPECT_EQ(s.frames_total, 0U);
  EXPECT_EQ(s.active_s, 0.0);
  EXPECT_EQ(s.sync_clicks, clicks);
  EXPECT_EQ(s.next_sync_click, 0U);
  EXPECT_EQ(s.scorer.live().score, 0U);
  // The old source is unloaded once and a second load follows, so the restarted session is again
  // in LoadingSource and needs the ready and started ticks before it runs.
  EXPECT_EQ(audio.unloads, 1);
  EXPECT_EQ(audio.loads.size(), 2U);
  EXPECT_EQ(logs.count("session restarted"), 1U);
}

TEST(GameSessionControls, SyncClicksFromTheSongsStart) {
  core::SongMeta at_30;
  at_30.start = 30.0;
  const auto song = make_song({{{30.0, 0.05}, {30.1, 0.05}, {30.5, 0.2}}, {{31.0, 0.2}, {32.0, 0.2}}}, at_30);
  tarlumen::testing::LogCapture logs;
  FakeSessionAudio audio;
  GameSession s = GameSession::create(song_spec(song), 1000);
  s.enable_sync_clicks();
  // The first click is at the song's start and the note at 30.0 does not repeat it. The note at
  // 30.1 is left out because it comes just 0.1 s after a click, while gaps of 0.5 s are kept.
  EXPECT_EQ(s.sync_clicks, (std::vector<double>{30.0, 30.5, 31.0, 32.0}));
  EXPECT_EQ(logs.once("sync test clicks enabled").field("clicks"), "4");
  ASSERT_TRUE(s.load_source(audio).has_value());
  s.tick(audio, ready());
  // Clicks are scheduled half a second ahead, limit included. From 30.0 s that covers 30.0 and
  // 30.5, and both are sent before Play so that the first cannot come too late.
  ASSERT_EQ(audio.commands.size(), 3U);
  EXPECT_EQ(audio.commands[0].kind, SentCommand::Kind::ScheduleClip);
  EXPECT_EQ(audio.commands[0].clip, 2U);
  EXPECT_EQ(audio.commands[0].bus, Bus::Effects);
  EXPECT_EQ(audio.commands[0].song_frame, 30U * 48000U);
  EXPECT_EQ(audio.commands[1].song_frame, 30U * 48000U + 24000U);
  EXPECT_EQ(audio.commands[2].kind, SentCommand::Kind::Play);
  s.tick(audio, started());
  audio.frame = 30U * 48000U + 24000U;  // horizon 31.0 s
  audio.now = 30.5;
  s.tick(audio, {});
  // From 30.5 s the look-ahead reaches 31.0, which adds one click. The one at 32.0 waits, and
  // next_sync_click = 3 points to it, so no click is sent twice.
  EXPECT_EQ(audio.count(SentCommand::Kind::ScheduleClip), 3U);
  EXPECT_EQ(s.next_sync_click, 3U);
}

// A siren is made of glides and has no notes to click on, so the single click at the start
// remains.
TEST(GameSessionControls, ASirenHasNoNoteClicks) {
  core::ExerciseParams params;
  params.kind = core::ExerciseKind::siren();
  GameSession s = GameSession::create(
      {SessionTarget::exercise(core::generate_exercise(params, 50, 70).value()), 0.0, false, core::Difficulty::Easy},
      1000);
  s.enable_sync_clicks();
  EXPECT_EQ(s.sync_clicks, (std::vector<double>{0.0}));
  EXPECT_NE(s.scorer.glides(), nullptr);
}

// Unmapped frames are warned about when they are strictly more than 5 % of all frames. Underruns
// are counted against the value at load, 3 here: 5 gives 2 new ones, and a lower count of 1 must
// give no warning rather than wrap round to a huge unsigned number.
TEST(GameSessionFinish, TheEndReportsUnmappedFramesAndNewUnderruns) {
  struct Case {
    const char* why;
    std::uint64_t without;
    std::uint64_t underruns;
    bool warn_frames;
    std::optional<std::string> new_underruns;
  } cases[] = {
      {"5 % is not above", 5, 3, false, std::nullopt},
      {"6 % is", 6, 3, true, std::nullopt},
      {"new underruns", 0, 5, false, "2"},
      {"fewer than at load", 0, 1, false, std::nullopt},
  };
  for (const Case& c : cases) {
    tarlumen::testing::LogCapture logs;
    FakeSessionAudio audio;
    // This has to come before running(), because the baseline is taken when the source loads.
    audio.underrun_count = 3;
    GameSession s = running(audio, song_spec(one_note_song()));
    // 100 frames, the first `without` outside any mapping.
    for (std::uint64_t i = 0; i < 100; ++i) {
      // The offset is changed before each frame and followed by a tick, so every frame is mapped
      // with its own setting. Frames without a song time still count in frames_total, which makes
      // the percentages exact with 100 frames.
      audio.song_offset = i < c.without ? std::nullopt : std::optional<double>(0.0);
      audio.add_frame(0.5 + 0.01 * static_cast<double>(i), kA3);
      s.tick(audio, {});
    }
    EXPECT_EQ(s.frames_total, 100U) << c.why;
    EXPECT_EQ(s.frames_without_song_time, c.without) << c.why;
    s.finish(c.underruns);
    const auto finished = logs.once("session finished");
    EXPECT_EQ(finished.field("frames"), "100") << c.why;
    EXPECT_EQ(logs.count("frames without song time"), c.warn_frames ? 1U : 0U) << c.why;
    if (c.warn_frames) {
      EXPECT_EQ(logs.once("frames without song time").field("dropped"), std::to_string(c.without));
    }
    EXPECT_EQ(logs.count("output underruns during the session"), c.new_underruns ? 1U : 0U) << c.why;
    if (c.new_underruns) {
      EXPECT_EQ(logs.once("output underruns during the session").field("new_underruns"), *c.new_underruns);
    }
  }
}

TEST(GameSessionFinish, StartedAndFinishedAreLoggedWithTheAttempt) {
  tarlumen::testing::LogCapture logs;
  FakeSessionAudio audio;
  SessionSpec spec = song_spec(one_note_song());
  spec.latency_ms = 40.0;
  spec.ignore_octave = true;
  spec.difficulty = core::Difficulty::Hard;
  GameSession s = running(audio, spec);
  const auto record = logs.once("session started");
  EXPECT_EQ(record.level, log::Level::Info);
  EXPECT_EQ(record.target, "tarlumen_app::game::session");
  EXPECT_EQ(record.field("mode"), "song");
  EXPECT_EQ(record.field("song"), "7");
  EXPECT_EQ(record.field("difficulty"), "hard");
  EXPECT_EQ(record.field("ignore_octave"), "true");
  EXPECT_EQ(record.field("latency_ms"), "40");
  EXPECT_EQ(record.field("duration_s"), "4");

  core::ExerciseParams params;
  params.kind = core::ExerciseKind::scale(core::ScaleMode::Minor);
  GameSession e = running(audio, {SessionTarget::exercise(core::generate_exercise(params, 50, 70).value()), 0.0,
                                  false, core::Difficulty::Easy});
  // The log now holds a start record for each of the two sessions, so the last one is taken;
  // once() would no longer fit.
  const auto exercise = logs.with_message("session started").back();
  EXPECT_EQ(exercise.field("mode"), "scale_minor");
  EXPECT_FALSE(exercise.has_field("song"));
  EXPECT_EQ(e.scorer.notes() != nullptr, true);
}

TEST(GameSessionView, ThePaintersSeeTheTrackTrailAndScorer) {
  GameSession song = GameSession::create(song_spec(one_note_song()), 1000);
  song.judge_frame({kA3, 0.0, 0.9F, -20.0F}, 1.5);
  const kit::SessionView view = screens::game::session_view(song);
  // Addresses are compared, not contents: the view refers to the session's own track and trail. It
  // must therefore not outlive the session.
  EXPECT_EQ(view.track, &std::get<SessionTarget::Song>(song.spec.target.value).song->main_track());
  EXPECT_EQ(view.trail.data(), song.trail.data());
  EXPECT_EQ(view.trail.size(), 1U);
  ASSERT_TRUE(view.scorer.has_value());
  EXPECT_EQ(view.scorer->targets.size(), 1U);
  EXPECT_TRUE(view.glides.empty());

  core::ExerciseParams params;
  params.kind = core::ExerciseKind::siren();
  SessionSpec siren{SessionTarget::exercise(core::generate_exercise(params, 50, 70).value()), 0.0, true,
                    core::Difficulty::Easy};
  const GameSession exercise = GameSession::create(std::move(siren), 1000);
  const kit::SessionView glides = screens::game::session_view(exercise);
  EXPECT_FALSE(glides.glides.empty());
  EXPECT_TRUE(glides.ignore_octave);
  // A song gives the view a scorer with targets and no glides, and a siren gives the opposite, so
  // code that draws a view must handle a missing scorer.
  EXPECT_FALSE(glides.scorer.has_value());
}

// Failures arrive as notices in a list and become separate flags, while ready, started and
// finished are carried over. AnalysisStopped sets no flag, so it does not fail a session by
// itself.
TEST(GameSessionPoll, TheAppsPollBecomesWhatTheSessionReads) {
  struct Case {
    AudioPollResult poll;
    SessionPoll expected;
  } cases[] = {
      {{}, {}},
      {{{AudioNoticeCode::AnalysisStopped, AudioNoticeCode::StreamFailed}, false, true, false},
       {.stream_failed = true, .started = true}},
      {{{AudioNoticeCode::SourceFailed}, true, false, true}, {.source_failed = true, .source_ready = true, .finished = true}},
  };
  for (const Case& c : cases) {
    const SessionPoll got = session_poll(c.poll);
    EXPECT_EQ(got.source_failed, c.expected.source_failed);
    EXPECT_EQ(got.stream_failed, c.expected.stream_failed);
    EXPECT_EQ(got.source_ready, c.expected.source_ready);
    EXPECT_EQ(got.started, c.expected.started);
    EXPECT_EQ(got.finished, c.expected.finished);
  }
}

}  // namespace
}  // namespace tarlumen::app
