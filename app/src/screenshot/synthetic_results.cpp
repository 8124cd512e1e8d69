/*
 * Plays a generated exercise through a real game session without audio and returns the finished
 * session. The notes of all phrases are flattened into one list, a pitch frame is made for every
 * 10 ms of song time, and the session judges each one in order. The outcome depends on the inputs
 * alone, with no clock or random source read here.
 */
#include "screenshot/synthetic_results.hpp"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "game/synthetic_exercise.hpp"
#include "tarlumen/core/exercise.hpp"

namespace tarlumen::app::screenshot {
namespace {

constexpr std::array<double, 8> kDetunes = {0.0, 0.05, -0.10, 0.30, 0.0, -0.45, 0.90, 0.10};

}  // namespace

// The pattern repeats every eight notes: note 13 takes entry 5, a detune of -0.45.
double synthetic_detune(std::size_t note_index) { return kDetunes[note_index % kDetunes.size()]; }

std::expected<game::GameSession, std::string> synthetic_finished_session(const SyntheticInputs& inputs) {
  std::optional<core::ExerciseSong> exercise = game::synthetic_exercise(inputs.range);
  if (!exercise) return std::unexpected(std::string("cannot start the exercise"));
  // The notes are copied out because the exercise is moved into the session spec below.
  std::vector<core::Note> notes;
  for (const core::Phrase& phrase : exercise->track.phrases()) {
    notes.insert(notes.end(), phrase.notes().begin(), phrase.notes().end());
  }
  if (notes.empty()) return std::unexpected(std::string("cannot start the exercise"));
  const double last_end = notes.back().end();

  game::SessionSpec spec{game::SessionTarget::exercise(std::move(*exercise)), inputs.latency_ms,
                         inputs.ignore_octave.value_or(true), core::Difficulty::Medium};
  game::GameSession session = game::GameSession::create(std::move(spec), inputs.started_at);

  // Runs one second past the last note: an end at 10 s gives 1100 frames.
  const auto frames = static_cast<std::uint64_t>(std::floor((last_end + 1.0) / kFrameStepS));
  std::size_t note = 0;
  for (std::uint64_t i = 0; i < frames; ++i) {
    // Frames are stamped at their middle: 0.005 s, 0.015 s and so on.
    const double t = static_cast<double>(i) * kFrameStepS + kFrameStepS / 2.0;
    while (note < notes.size() && t >= notes[note].end()) ++note;
    pitch::PitchFrame frame;
    frame.time_s = t;
    if (note < notes.size() && t >= notes[note].start) {
      const double midi = static_cast<double>(notes[note].midi) + synthetic_detune(note);
      // MIDI 69 is 440 Hz and twelve semitones double it: note 60 with a detune of 0.30 gives
      // about 266.2 Hz.
      frame.hz = static_cast<float>(440.0 * std::pow(2.0, (midi - 69.0) / 12.0));
      frame.clarity = 0.9F;
      frame.level_dbfs = -20.0F;
    } else {
      frame.clarity = 0.0F;
      frame.level_dbfs = -80.0F;
    }
    // What the game screen does with each live frame: count it, then judge it at its song time.
    session.frames_total += 1;
    if (!session.judge_frame(frame, t)) session.frames_without_song_time += 1;
  }
  // Sung through without pauses: the attempt lasted until the last judged frame.
  if (frames > 0) {
    session.last_song_time_s = static_cast<double>(frames - 1) * kFrameStepS + kFrameStepS / 2.0;
    session.active_s = session.last_song_time_s;
  }
  // Judging may already have ended the session, so it is finished here only if it is still open.
  if (session.state != game::SessionState::Ended) session.finish(0);
  if (session.state == game::SessionState::Failed || !session.result) {
    return std::unexpected(session.failure_reason ? std::string(game::failure_words(*session.failure_reason))
                                                  : std::string("cannot start the exercise"));
  }
  return session;
}

}  // namespace tarlumen::app::screenshot
