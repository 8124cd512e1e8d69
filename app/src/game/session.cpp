// The attempt's lifecycle: building it, loading its source, the per-frame state machine and
// the controls. The judging of frames and the feedback are in session_judge.cpp.
#include "game/session.hpp"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>

#include "tarlumen/audio/synth.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"

namespace tarlumen::app::game {
namespace {

namespace ta = tarlumen::audio;

// The same density as the 0.01 s frames set in make_scorer.
constexpr double kTrailPointsPerS = 100.0;
constexpr std::size_t kTrailSpare = 256;
constexpr double kSongLimitS = 1800.0;
constexpr double kAfterLastNoteS = 2.0;
// Sync clicks are sent this far ahead of the song position, so that they are queued before they
// are due even when ticks come unevenly.
constexpr double kStartHorizonS = 0.5;

// A single static track, so that track_of can return a reference even when there is no song or the
// song has no tracks.
const core::Track& empty_track() {
  static const core::Track track;
  return track;
}

// Zero, negative, NaN and infinite values all count as not set.
std::optional<double> finite_positive(std::optional<double> v) {
  if (v && std::isfinite(*v) && *v > 0.0) return v;
  return std::nullopt;
}

const core::Song* song_of(const SessionSpec& spec) {
  const auto* s = std::get_if<SessionTarget::Song>(&spec.target.value);
  return s != nullptr ? s->song.get() : nullptr;
}

const core::ExerciseSong* exercise_of(const SessionSpec& spec) {
  const auto* e = std::get_if<SessionTarget::Exercise>(&spec.target.value);
  return e != nullptr ? &e->exercise : nullptr;
}

// Where a song's playback begins: its `start` when set, finite and above 0, else 0.
double start_position(const SessionSpec& spec) {
  const core::Song* song = song_of(spec);
  return song != nullptr ? finite_positive(song->meta().start).value_or(0.0) : 0.0;
}

const core::Track& track_of(const SessionSpec& spec) {
  if (const core::ExerciseSong* e = exercise_of(spec)) return e->track;
  const core::Song* song = song_of(spec);
  return song != nullptr && !song->tracks().empty() ? song->main_track() : empty_track();
}

std::int64_t unix_seconds_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string_view session_state_name(SessionState state) {
  switch (state) {
    case SessionState::LoadingSource: return "loading_source";
    case SessionState::PlaybackRequested: return "playback_requested";
    case SessionState::Running: return "running";
    case SessionState::Paused: return "paused";
    case SessionState::Ended: return "ended";
    case SessionState::Failed: return "failed";
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new state is left out.
  return "failed";
}

// An end at 60 s gives 6000 + 256 = 6256 points. The clamp to kSongLimitS keeps a huge end time
// from reserving more than 180256, and a non-finite one gets just the spare.
std::size_t trail_capacity_for(double end_s) {
  if (!std::isfinite(end_s)) return kTrailSpare;
  const double seconds = std::min(std::max(end_s, 0.0), kSongLimitS);
  return sat_add(sat_cast<std::size_t>(std::ceil(seconds * kTrailPointsPerS)), kTrailSpare);
}

// An exercise with glides is scored against them, everything else against the phrases of its
// track. The scorer depends on the spec alone, so reset_scoring can build a fresh one from the
// same spec.
scoring::Scorer make_scorer(const SessionSpec& spec) {
  scoring::ScoringSettings settings;
  settings.latency_s = spec.latency_ms / 1000.0;
  settings.frame_s = 0.01;
  settings.difficulty = spec.difficulty;
  settings.ignore_octave = spec.ignore_octave;
  if (const core::ExerciseSong* e = exercise_of(spec); e != nullptr && !e->glides.empty()) {
    return scoring::Scorer(scoring::GlideScorer(e->glides, settings));
  }
  return scoring::Scorer(scoring::NoteScorer(track_of(spec).phrases(), settings));
}

GameSession::GameSession(SessionSpec spec_in, scoring::Scorer scorer_in, std::int64_t started_at_in)
    : spec(std::move(spec_in)), scorer(std::move(scorer_in)), started_at(started_at_in) {}

GameSession GameSession::create(SessionSpec spec, std::int64_t started_at) {
  // The scorer reads the spec, so it has to be built before the next line moves the spec away.
  scoring::Scorer scorer = make_scorer(spec);
  GameSession session(std::move(spec), std::move(scorer), started_at);
  // Room is reserved up front so that ticks need not allocate while the song runs. The audio is
  // not loaded yet, hence expected_end_s and not end_time_s.
  session.trail_capacity_ = trail_capacity_for(session.expected_end_s());
  session.trail.reserve(session.trail_capacity_);
  session.popups.reserve(kMaxPopups);
  session.frame_buffer.reserve(kFrameBufferRoom);
  session.events_.reserve(scoring::kEventRoom);
  return session;
}

const core::Track& GameSession::track() const { return track_of(spec); }

// The end as far as it is known without the audio. end_time_s also takes the audio length into
// account, so it is never later than this.
double GameSession::expected_end_s() const {
  if (const core::ExerciseSong* e = exercise_of(spec)) return e->end_s;
  double end = track().end_time() + kAfterLastNoteS;
  if (const core::Song* song = song_of(spec)) {
    if (const auto song_end = finite_positive(song->meta().end)) end = std::min(end, *song_end);
  }
  return end;
}

// The earliest of three limits: with the last note ending at 180 s, audio of 181.5 s and no end in
// the song's metadata, min(182, 181.5) gives 181.5. An exercise uses its own end_s and ignores the
// audio length.
double GameSession::end_time_s() const {
  if (const core::ExerciseSong* e = exercise_of(spec)) return e->end_s;
  double end = track().end_time() + kAfterLastNoteS;
  if (const auto length = finite_positive(audio_length_s)) end = std::min(end, *length);
  if (const core::Song* song = song_of(spec)) {
    if (const auto song_end = finite_positive(song->meta().end)) end = std::min(end, *song_end);
  }
  return end;
}

std::expected<void, StartFailure> GameSession::load_source(SessionAudio& audio) {
  // The old timing and any waiting frames belong to whatever played before. They are dropped here
  // so that they cannot be judged against the new source; the buffer is filled only to count them.
  audio.reset_song_timing();
  audio.take_frames(frame_buffer);
  const std::size_t stale_frames = frame_buffer.size();
  frame_buffer.clear();

  const double start_s = start_position(spec);
  std::optional<std::string> error;
  // Collects the error text of whichever source was tried, so that all of them share the one
  // failure path below.
  const auto note_error = [&](const std::expected<void, ta::AudioError>& loaded) {
    if (!loaded) error = loaded.error().message();
  };
  // An exercise plays its rendered cues on the metronome bus. A song plays its audio, else its
  // instrumental, else silence as long as the track, so that song time runs even without a
  // recording.
  if (const core::ExerciseSong* e = exercise_of(spec)) {
    note_error(audio.load_clip(ta::synth::render_cues(e->cue_track, audio.output_rate()), 0.0, ta::Bus::Metronome));
  } else if (const core::Song* song = song_of(spec); song != nullptr && song->audio()) {
    note_error(audio.load_file(*song->audio(), start_s, ta::Bus::Music));
  } else if (song != nullptr && song->instrumental()) {
    note_error(audio.load_file(*song->instrumental(), start_s, ta::Bus::Music));
  } else {
    const double d = track().end_time() + kAfterLastNoteS;
    if (std::isfinite(d) && d > 0.0 && d <= kSongLimitS) {
      // At 48000 Hz, 61.5 s makes 2952000 frames. The minimum of 1 keeps a very short duration
      // from rounding to no frames at all.
      const auto frames = std::max<std::uint64_t>(1, sat_round<std::uint64_t>(d * audio.output_rate()));
      note_error(audio.load_silence(frames, start_s, ta::Bus::Music));
    } else {
      error = "silence duration must be positive and within the song limit";
    }
  }

  audio_length_s.reset();
  // finish subtracts this value, so that only underruns since the load are reported.
  underruns_at_load = audio.underruns();
  if (error) {
    log::error(kSessionLogTarget, "cannot load the session source", {{"error", *error}});
    fail(StartFailure::SourceFailed);
    return std::unexpected(StartFailure::SourceFailed);
  }
  // Success means only that loading has begun; tick_loading then waits until the source is ready.
  state = SessionState::LoadingSource;
  failure_reason.reset();
  log::debug(kSessionLogTarget, "session source loading", {{"stale_frames", stale_frames}, {"start_s", start_s}});
  return {};
}

// A tick changes nothing once the attempt has ended or failed. load_source, called directly or
// through restart, brings it back to loading.
void GameSession::tick(SessionAudio& audio, const SessionPoll& poll) {
  switch (state) {
    case SessionState::LoadingSource:
    case SessionState::PlaybackRequested:
      tick_loading(audio, poll);
      break;
    case SessionState::Running:
      tick_running(audio, poll);
      break;
    // Frames that arrive during a pause are taken and thrown away, so that they cannot pile up and
    // be judged after the resume.
    case SessionState::Paused: {
      audio.take_frames(frame_buffer);
      const std::size_t dropped = frame_buffer.size();
      frame_buffer.clear();
      if (dropped > 0) log::trace(kSessionLogTarget, "frames dropped on pause", {{"dropped", dropped}});
      break;
    }
    case SessionState::Ended:
    case SessionState::Failed:
      break;
  }
}

void GameSession::tick_loading(SessionAudio& audio, const SessionPoll& poll) {
  assert(state == SessionState::LoadingSource || state == SessionState::PlaybackRequested);
  if (poll.source_failed || poll.stream_failed) {
    audio.unload();
    // When both flags are set, the source failure is the one reported.
    fail(poll.source_failed ? StartFailure::SourceFailed : StartFailure::StreamFailed);
    return;
  }
  // Nothing is judged before the song runs.
  audio.take_frames(frame_buffer);
  frame_buffer.clear();

  if (state == SessionState::PlaybackRequested) {
    // Running begins only when the start is confirmed. last_song_time_s is set at that moment, so
    // that the first running tick adds no earlier time to active_s.
    if (!poll.started) return;
    last_song_time_s = audio.song_time_now();
    state = SessionState::Running;
    log_started();
    return;
  }

  const std::optional<SourceStatus> status = audio.source_status();
  // Either sign of readiness is enough: the flag in the poll or the source's own status.
  if (!poll.source_ready && !(status && status->ready)) return;
  audio_length_s.reset();
  if (status && status->total_frames > 0) {
    // 88200 frames at 44100 Hz give 2 s, and the lower bound of 1 avoids dividing by a zero rate.
    // Without a frame count the length stays unset and end_time_s leaves it out.
    audio_length_s = static_cast<double>(status->total_frames) / std::max<double>(status->sample_rate, 1.0);
  }
  // The first clicks go out before Play, so that those close to the start are already queued when
  // playback begins.
  if (sync_clicks) {
    next_sync_click = 0;
    schedule_sync_clicks(audio, start_position(spec) + kStartHorizonS);
  }
  audio.send(ta::RenderCommand::Play{});
  state = SessionState::PlaybackRequested;
  log::debug(kSessionLogTarget, "session source ready, playback requested");
}

void GameSession::tick_running(SessionAudio& audio, const SessionPoll& poll) {
  assert(state == SessionState::Running);
  if (poll.stream_failed) {
    audio.unload();
    fail(StartFailure::StreamFailed);
    return;
  }
  audio.take_frames(frame_buffer);
  // Each frame is judged at the song time of its own timestamp, not at the time of the tick, so a
  // late tick does not shift the notes. judge_frame returning false counts the frame as one
  // without song time.
  for (const pitch::PitchFrame& frame : frame_buffer) {
    frames_total += 1;
    if (!judge_frame(frame, audio.song_time_at(frame.time_s))) frames_without_song_time += 1;
  }
  // Read once, so that the feedback, active time, popups and end check of this tick all use the
  // same time.
  const double now = audio.song_time_now();

  if (const auto clip = take_feedback(now)) audio.send(ta::RenderCommand::TriggerClip{*clip, ta::Bus::Effects});
  if (sync_clicks) {
    const double rate = std::max<double>(audio.output_rate(), 1.0);
    schedule_sync_clicks(audio, static_cast<double>(audio.song_frame()) / rate + kStartHorizonS);
  }

  const double delta = now - last_song_time_s;
  // Only forward steps count: going from 12.00 to 12.05 adds 0.05 s, a backward jump adds nothing.
  // After a NaN time this step and the next are lost, then counting goes on.
  if (std::isfinite(delta) && delta > 0.0) active_s += delta;
  last_song_time_s = now;

  std::erase_if(popups, [&](const FeedbackPopup& p) { return now - p.time_s >= kPopupLifeS; });

  // A NaN now never reaches the end time.
  if (poll.finished || audio.source_finished() || now >= end_time_s()) {
    // The source is only paused here and stays loaded, whereas abort and the failure paths unload
    // it.
    audio.send(ta::RenderCommand::Pause{});
    finish(audio.underruns());
  }
}

// Needs sync_clicks set and in increasing order, because the loop stops at the first click beyond
// the horizon. With clicks at 1, 2 and 3 s and a horizon of 2.5 it sends two, and next_sync_click
// makes the next call go on at the third.
void GameSession::schedule_sync_clicks(SessionAudio& audio, double horizon_s) {
  assert(sync_clicks.has_value());
  const std::vector<double>& clicks = *sync_clicks;
  const double rate = static_cast<double>(audio.output_rate());
  while (next_sync_click < clicks.size() && clicks[next_sync_click] <= horizon_s) {
    const double frame = std::round(clicks[next_sync_click] * rate);
    // A time before the song's zero gives a negative frame. It is not sent, but the index still
    // moves on, so the clicks behind it are not held up.
    if (frame == 0.0 || (std::isfinite(frame) && frame > 0.0)) {
      audio.send(ta::RenderCommand::ScheduleClip{kClickClip, ta::Bus::Effects, sat_cast<std::uint64_t>(frame)});
    }
    next_sync_click += 1;
  }
}

void GameSession::log_started() const {
  const std::string_view difficulty = core::difficulty_code(spec.difficulty);
  const double duration_s = end_time_s();
  if (const auto* song = std::get_if<SessionTarget::Song>(&spec.target.value)) {
    log::info(kSessionLogTarget, "session started",
              {{"mode", "song"}, {"song", song->song_id}, {"difficulty", difficulty},
               {"ignore_octave", spec.ignore_octave}, {"latency_ms", spec.latency_ms}, {"duration_s", duration_s}});
  } else {
    log::info(kSessionLogTarget, "session started",
              {{"mode", exercise_of(spec)->kind.code()}, {"difficulty", difficulty},
               {"ignore_octave", spec.ignore_octave}, {"latency_ms", spec.latency_ms}, {"duration_s", duration_s}});
  }
}

// The result is stored before the state becomes Ended. abort ends in the same state with no
// result, which is how the two can be told apart.
void GameSession::finish(std::uint64_t underruns) {
  result = scorer.result();
  state = SessionState::Ended;
  log::info(kSessionLogTarget, "session finished",
            {{"score", result->score}, {"accuracy", result->accuracy}, {"max_combo", result->max_combo},
             {"active_s", active_s}, {"frames", frames_total}});
  // The first test avoids dividing by zero. The share must exceed 5 percent: 5 frames in 100 pass
  // silently, 6 give the warning.
  if (frames_total > 0 &&
      static_cast<double>(frames_without_song_time) / static_cast<double>(frames_total) > 0.05) {
    log::warn(kSessionLogTarget, "frames without song time",
              {{"dropped", frames_without_song_time}, {"total", frames_total}});
  }
  // The values are unsigned, so a counter that reads lower than at the load must give 0 instead of
  // wrapping to a huge number.
  const std::uint64_t new_underruns = underruns > underruns_at_load ? underruns - underruns_at_load : 0;
  if (new_underruns > 0) {
    log::warn(kSessionLogTarget, "output underruns during the session", {{"new_underruns", new_underruns}});
  }
}

// Does nothing unless running, so a repeated call sends no second Pause.
void GameSession::pause(SessionAudio& audio) {
  if (state != SessionState::Running) return;
  audio.send(ta::RenderCommand::Pause{});
  state = SessionState::Paused;
  log::debug(kSessionLogTarget, "session paused", {{"active_s", active_s}});
}

void GameSession::resume(SessionAudio& audio) {
  if (state != SessionState::Paused) return;
  // Taken again so that a change in song time during the pause is not added to active_s by the
  // next tick.
  last_song_time_s = audio.song_time_now();
  audio.send(ta::RenderCommand::Play{});
  state = SessionState::Running;
  log::debug(kSessionLogTarget, "session resumed");
}

void GameSession::abort(SessionAudio& audio) {
  audio.unload();
  result.reset();
  state = SessionState::Ended;
  log::info(kSessionLogTarget, "session aborted", {{"active_s", active_s}});
}

// Leaves the audio alone; the ticks unload it before they call this.
void GameSession::fail(StartFailure reason) {
  log::error(kSessionLogTarget, "session failed", {{"reason", failure_words(reason)}});
  state = SessionState::Failed;
  failure_reason = reason;
}

// Clears what one attempt gathered but keeps the spec and sync_clicks. With next_sync_click back
// at 0, the same clicks are scheduled again.
void GameSession::reset_scoring(std::int64_t new_started_at) {
  scorer = make_scorer(spec);
  trail.clear();
  popups.clear();
  frame_buffer.clear();
  events_.clear();
  active_s = 0.0;
  last_song_time_s = 0.0;
  frames_total = 0;
  frames_without_song_time = 0;
  result.reset();
  failure_reason.reset();
  started_at = new_started_at;
  state = SessionState::LoadingSource;
  next_sync_click = 0;
}

std::expected<void, StartFailure> GameSession::restart(SessionAudio& audio) {
  audio.unload();
  // The reset must come before load_source: it sets LoadingSource and clears the failure reason,
  // so after a failed load it would hide the error.
  reset_scoring(unix_seconds_now());
  log::info(kSessionLogTarget, "session restarted");
  return load_source(audio);
}

void GameSession::enable_sync_clicks() {
  std::vector<double> starts;
  // For a siren the list of note starts stays empty, but sync_clicks is set all the same.
  const bool siren = exercise_of(spec) != nullptr && exercise_of(spec)->kind.type == core::ExerciseKind::Type::Siren;
  if (!siren) {
    for (const core::Phrase& phrase : track().phrases()) {
      for (const core::Note& note : phrase.notes()) starts.push_back(note.start);
    }
  }
  sync_clicks = ta::spaced_click_times(start_position(spec), starts);
  next_sync_click = 0;
  log::info(kSessionLogTarget, "sync test clicks enabled", {{"clicks", sync_clicks->size()}});
}

}  // namespace tarlumen::app::game
