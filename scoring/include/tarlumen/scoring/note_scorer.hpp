// Scores a song track (or a hold or scale exercise) frame by frame. One NoteTarget per note;
// judging finishes notes incrementally 0.05 s after their end, in track order, so nothing runs
// over the whole track until `result`.
//
// Score: up to 9000 from the notes' hit ratios weighted by duration (golden notes twice), up to
// 1000 from the mean points of the phrases that hold a scored note. The combo only feeds the
// XP multiplier and the screen.
//
// Invariants: `next_to_close_` only moves forward and every target before it is closed; the
// result, once computed, is frozen. Call `judge` with non-decreasing song times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarlumen/core/song.hpp"
#include "tarlumen/scoring/pitch.hpp"
#include "tarlumen/scoring/result.hpp"
#include "tarlumen/scoring/tally.hpp"

namespace tarlumen::scoring {

// Frames before a note's judging start are its attack and are not judged.
inline constexpr double kMaxAttackS = 0.06;
inline constexpr double kAttackShare = 0.3;
// A target is finished once the judged time passes its end by this much.
inline constexpr double kCloseAfterS = 0.05;
// The hit ratio a note needs to pass and extend the combo.
inline constexpr double kPassRatio = 0.7;

// One note of the scored track, in track order (phrase by phrase, note by note).
struct NoteTarget {
  std::uint32_t phrase_index = 0;
  std::uint32_t note_index = 0;  // within the phrase
  bool last_in_phrase = false;
  double start_s = 0.0;
  double end_s = 0.0;  // start + duration
  double duration_s = 0.0;
  double judge_start_s = 0.0;  // start + min(0.3 × duration, 0.06)
  bool scored = false;         // normal or golden, and end - judge start holds one frame
  double weight = 0.0;         // duration, twice for golden, 0 when not scored
  float target_midi = 0.0F;
  // Analysis frames between judging start and end, at least 1: what a full hit fill means.
  std::uint32_t expected_frames = 1;
  FrameTally frames;
  bool closed = false;  // finished; counts no further frames
};

// The combo's multiplier step: 1.0 up to 10, 1.5 from 11 to 25, 2.0 from 26.
double combo_step(std::uint32_t combo);

class NoteScorer {
 public:
  NoteScorer(std::span<const core::Phrase> phrases, const ScoringSettings& settings);

  // Judges one frame at song time `song_time_s`; finishes the notes it has passed.
  Judgement judge(double song_time_s, std::optional<float> sung_midi);

  // Finishes every open note, then computes and caches the result; later calls copy the cache.
  SessionResult result();
  LiveScore live() const;

  // Moves the pending events out, leaving the list empty.
  std::vector<ScoringEvent> take_events();
  // The same into a reused buffer (replaced, room kept).
  void take_events(std::vector<ScoringEvent>& into);

  std::span<const NoteTarget> targets() const { return targets_; }
  // Per phrase of the track, the index of its first target.
  std::span<const std::size_t> phrase_first_targets() const { return phrase_first_; }
  std::uint32_t combo() const { return combo_; }
  std::uint32_t notes_scored() const { return notes_scored_; }
  float tolerance_cents() const { return tolerance_cents_; }

 private:
  void finish_note(std::size_t index);
  double note_ratio_part() const;
  double phrase_ratio_part() const;

  std::vector<NoteTarget> targets_;
  std::vector<double> starts_;  // targets' starts, for the search
  std::vector<std::size_t> phrase_first_;
  float tolerance_cents_ = 0.0F;
  bool ignore_octave_ = false;
  double latency_s_ = 0.0;

  double total_weight_ = 0.0;
  std::uint32_t notes_scored_ = 0;
  std::uint32_t phrases_scored_ = 0;
  std::size_t next_to_close_ = 0;

  double sum_weight_ratio_ = 0.0;
  double sum_weight_step_ = 0.0;
  double sum_duration_ratio_ = 0.0;  // accuracy sums over finished scored notes
  double sum_duration_ = 0.0;
  double phrase_duration_ratio_ = 0.0;  // the same for the current phrase
  double phrase_duration_ = 0.0;
  double sum_points_ = 0.0;

  FinishedTargets finished_;
  double sum_long_stddev_ = 0.0;
  std::uint32_t long_notes_ = 0;

  std::uint32_t combo_ = 0;
  std::uint32_t max_combo_ = 0;
  std::uint32_t notes_passed_ = 0;
  std::optional<SessionResult> result_;
};

}  // namespace tarlumen::scoring
