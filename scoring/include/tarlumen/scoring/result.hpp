// What scoring produces: per-frame judgements, phrase grades, the events drained by the session,
// running values for the screen and the final result of an attempt, plus the score's letter.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tarlumen/scoring/pitch.hpp"

namespace tarlumen::scoring {

// The result of judging one frame.
struct Judgement {
  bool has_note = false;  // the frame falls inside a note (never for glides)
  std::uint32_t phrase_index = 0;
  std::uint32_t note_index = 0;  // within the phrase
  bool has_target = false;       // a note or glide sounds at the judged time (also when Pending)
  float target_midi = 0.0F;
  PitchGrade grade = PitchGrade::NoTarget;
  float cents = 0.0F;   // meaningful for Off, Hit and Near
  double time_s = 0.0;  // the judged time: song time - latency
  friend bool operator==(const Judgement&, const Judgement&) = default;
};

// A phrase's (or a glide's) grade by its hit ratio, best first.
enum class PhraseGrade : std::uint8_t { Perfect = 0, Great = 1, Good = 2, Ok = 3, Miss = 4 };

// The ratio is rounded to single precision and compared with 0.95, 0.85, 0.70 and 0.50 as
// single-precision values; NaN is a Miss.
PhraseGrade phrase_grade(double ratio);
// 1.0, 0.8, 0.6, 0.3, 0.
double phrase_points(PhraseGrade grade);
// "perfect", "great", "good", "ok", "miss".
std::string_view phrase_grade_code(PhraseGrade grade);

// Produced when a note or a phrase is finished; drained by the session after each batch.
struct ScoringEvent {
  enum class Kind : std::uint8_t { NoteFinished, PhraseFinished };
  Kind kind = Kind::NoteFinished;
  float ratio = 0.0F;          // the note's hit ratio, or the phrase's ratio
  std::uint32_t combo = 0;     // NoteFinished: the combo after this note
  std::uint32_t phrase = 0;    // phrase index; for glides the segment's position in the glide list
  std::uint32_t note = 0;      // NoteFinished: note index within the phrase
  PhraseGrade grade = PhraseGrade::Miss;  // PhraseFinished

  static ScoringEvent note_finished(float ratio, std::uint32_t combo, std::uint32_t phrase, std::uint32_t note) {
    return {Kind::NoteFinished, ratio, combo, phrase, note, PhraseGrade::Miss};
  }
  static ScoringEvent phrase_finished(PhraseGrade grade, float ratio, std::uint32_t phrase) {
    return {Kind::PhraseFinished, ratio, 0, phrase, 0, grade};
  }
  friend bool operator==(const ScoringEvent&, const ScoringEvent&) = default;
};

// Mean signed deviation of one scored note or glide, placed at its middle.
struct DeviationPoint {
  double time_s = 0.0;
  float cents = 0.0F;
  friend bool operator==(const DeviationPoint&, const DeviationPoint&) = default;
};

// The final outcome of an attempt. Copyable; lists included.
struct SessionResult {
  std::vector<PhraseGrade> phrases;  // one per graded phrase (or scored glide), in order
  std::vector<DeviationPoint> deviations;
  std::optional<float> mean_abs_error_cents;
  std::optional<float> bias_cents;
  std::optional<float> stability_cents;
  double note_part = 0.0;  // the two parts of the score before rounding
  double phrase_part = 0.0;
  std::uint32_t score = 0;  // 0 .. 10000
  float accuracy = 0.0F;    // 0 .. 1
  std::uint32_t max_combo = 0;
  std::uint32_t notes_scored = 0;
  std::uint32_t notes_passed = 0;
  float best_phrase_accuracy = 0.0F;
  float multiplier = 1.0F;  // 1 .. 2, only for XP
  friend bool operator==(const SessionResult&, const SessionResult&) = default;
};

// Running values for the game screen.
struct LiveScore {
  std::uint32_t score = 0;
  double accuracy = 0.0;
  std::uint32_t combo = 0;
  friend bool operator==(const LiveScore&, const LiveScore&) = default;
};

// round(value) with halves away from zero; anything not a finite positive number is 0; at
// most 10000.
std::uint32_t clamp_score(double value);

// Grade of a score: 0 "S" from 9000, 1 "A" from 8000, 2 "B" from 6500, 3 "C" from 5000, 4 "D".
std::uint8_t grade_index(std::uint32_t score);
std::string_view grade_letter(std::uint32_t score);

}  // namespace tarlumen::scoring
