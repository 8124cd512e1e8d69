// GameSession: one singing attempt of a song or an exercise, from loading its audio to its
// result. The session drives the transport through its audio seam, maps every analysis pitch
// frame from the capture clock to song time, judges it with its scorer, keeps the voice trail
// and the phrase popups for the game screen, plays a feedback sound after good phrases and
// yields the SessionResult. Interface thread only; it never waits, and after `create` it
// allocates nothing per frame beyond its reserved buffers.
//
// States: LoadingSource -> PlaybackRequested (source ready, Play sent) -> Running (transport
// started) <-> Paused; Running -> Ended (end of the source or the end time, with a result);
// abort -> Ended without a result; audio failures -> Failed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/session_audio.hpp"
#include "game/start_failure.hpp"
#include "tarlumen/core/exercise.hpp"
#include "tarlumen/core/song.hpp"
#include "tarlumen/pitch/analyzer.hpp"
#include "tarlumen/scoring/scorer.hpp"
#include "tarlumen/scoring/trail_point.hpp"

namespace tarlumen::app::game {

inline constexpr std::string_view kSessionLogTarget = "tarlumen_app::game::session";

// What one attempt plays.
struct SessionTarget {
  struct Song {
    std::shared_ptr<const core::Song> song;  // never null
    std::int64_t song_id = 0;
  };
  struct Exercise {
    core::ExerciseSong exercise;
  };
  std::variant<Song, Exercise> value;

  static SessionTarget song(std::shared_ptr<const core::Song> song, std::int64_t song_id) {
    return {Song{std::move(song), song_id}};
  }
  static SessionTarget exercise(core::ExerciseSong exercise) { return {Exercise{std::move(exercise)}}; }
};

// What to play and how to judge it.
struct SessionSpec {
  SessionTarget target;
  double latency_ms = 0.0;  // device latency applied to judging
  bool ignore_octave = false;
  core::Difficulty difficulty = core::Difficulty::Medium;
};

enum class SessionState : std::uint8_t { LoadingSource, PlaybackRequested, Running, Paused, Ended, Failed };

// "loading_source", "playback_requested", "running", "paused", "ended", "failed".
std::string_view session_state_name(SessionState state);

// A phrase grade shown for 1.2 s from the song time at which it appeared.
struct FeedbackPopup {
  double time_s = 0.0;
  scoring::PhraseGrade grade = scoring::PhraseGrade::Miss;
};

inline constexpr std::size_t kMaxPopups = 8;
inline constexpr double kPopupLifeS = 1.2;
inline constexpr std::size_t kFrameBufferRoom = 256;
// Engine clips: the two feedback sounds and the click.
inline constexpr std::size_t kFeedbackClip = 0;
inline constexpr std::size_t kPerfectClip = 1;
inline constexpr std::size_t kClickClip = 2;

// Points the trail holds for an expected end of `end_s`: ceil(min(max(E, 0), 1800) x 100) + 256,
// 256 when E is not finite.
std::size_t trail_capacity_for(double end_s);

class GameSession {
 public:
  // In LoadingSource with empty lists of their full room; no source is loaded yet.
  static GameSession create(SessionSpec spec, std::int64_t started_at);

  // Loads the attempt's audio into the transport; SourceFailed on failure (then the session is
  // Failed).
  std::expected<void, StartFailure> load_source(SessionAudio& audio);
  // Advances the state machine by one interface frame.
  void tick(SessionAudio& audio, const SessionPoll& poll);
  // Judges one frame at its song time; none when the frame has no (finite) song time. Tool
  // modes drive a session without audio through this alone.
  std::optional<scoring::Judgement> judge_frame(const pitch::PitchFrame& frame, std::optional<double> song_time_s);
  // Moves the scorer's phrase events into the popups; the clip to play, if any.
  std::optional<std::size_t> take_feedback(double now_s);

  void pause(SessionAudio& audio);
  void resume(SessionAudio& audio);
  void abort(SessionAudio& audio);
  // A fresh attempt of the same spec, its sync clicks kept; what load_source returns.
  std::expected<void, StartFailure> restart(SessionAudio& audio);
  void fail(StartFailure reason);
  void finish(std::uint64_t underruns);
  void reset_scoring(std::int64_t new_started_at);
  void enable_sync_clicks();

  // The expected end (trail sizing) and the end time of the attempt (stopping, "duration_s").
  double expected_end_s() const;
  double end_time_s() const;
  std::size_t trail_capacity() const { return trail_capacity_; }
  // The sung track: a song's first track, or the exercise's generated one.
  const core::Track& track() const;

  SessionSpec spec;
  scoring::Scorer scorer;
  SessionState state = SessionState::LoadingSource;
  std::optional<double> audio_length_s;
  std::vector<scoring::TrailPoint> trail;  // time order, oldest first; never beyond trail_capacity()
  std::vector<FeedbackPopup> popups;      // at most 8, oldest first
  std::vector<pitch::PitchFrame> frame_buffer;
  std::optional<StartFailure> failure_reason;
  std::optional<scoring::SessionResult> result;
  std::optional<std::vector<double>> sync_clicks;
  std::size_t next_sync_click = 0;
  std::int64_t started_at = 0;
  double active_s = 0.0;
  double last_song_time_s = 0.0;
  std::uint64_t frames_total = 0;
  std::uint64_t frames_without_song_time = 0;
  std::uint64_t underruns_at_load = 0;

 private:
  GameSession(SessionSpec spec_in, scoring::Scorer scorer_in, std::int64_t started_at_in);
  void tick_loading(SessionAudio& audio, const SessionPoll& poll);
  void tick_running(SessionAudio& audio, const SessionPoll& poll);
  void schedule_sync_clicks(SessionAudio& audio, double horizon_s);
  void log_started() const;

  std::size_t trail_capacity_ = 0;
  std::vector<scoring::ScoringEvent> events_;  // reused by take_feedback
};

// The scorer an attempt of this spec starts with.
scoring::Scorer make_scorer(const SessionSpec& spec);

}  // namespace tarlumen::app::game
