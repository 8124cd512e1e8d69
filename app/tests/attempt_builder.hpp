// Finished attempts for the save tests: a song or an exercise with the fields a test cares
// about, everything else plausible. Tests change the returned record's fields directly.
#pragma once

#include <cstdint>

#include "game/finish.hpp"

namespace tarlumen::app::testing {

// 2025-03-05, a Wednesday.
inline constexpr std::int32_t kTestDay = 20152;
// Noon UTC of kTestDay: 20152 * 86400 + 43200 = 1741176000. Change both constants together, or an
// attempt's day stops matching its time.
inline constexpr std::int64_t kTestNow = 1741176000;

// The note counts are fixed: 16 passed of 20 agrees with the default accuracy of 0.8, and another
// accuracy leaves them as they are.
inline scoring::SessionResult scored(std::uint32_t score, float accuracy = 0.8F, std::uint32_t max_combo = 10) {
  scoring::SessionResult r;
  r.score = score;
  r.accuracy = accuracy;
  r.max_combo = max_combo;
  r.best_phrase_accuracy = 0.9F;
  r.multiplier = 1.0F;
  r.notes_scored = 20;
  r.notes_passed = 16;
  r.phrases = {scoring::PhraseGrade::Great, scoring::PhraseGrade::Ok};
  r.deviations = {{1.5, 12.0F}, {3.25, -4.5F}};
  r.mean_abs_error_cents = 8.25F;
  r.bias_cents = 3.75F;
  r.stability_cents = 6.5F;
  return r;
}

inline finish::FinishedAttempt song_attempt(std::int64_t profile, std::int64_t song_id, std::uint32_t score,
                                            double active_s = 200.0) {
  finish::FinishedAttempt a;
  a.profile.id = profile;
  a.result = scored(score);
  a.song_id = song_id;
  a.difficulty = core::Difficulty::Medium;
  // The start stays 240 s before now whatever active_s is. With the default 200 s the duration is
  // 220 s, so the attempt ends 20 s before now.
  a.started_at = kTestNow - 240;
  a.duration_s = active_s + 20.0;
  a.active_s = active_s;
  a.now = kTestNow;
  a.day = kTestDay;
  return a;
}

inline finish::FinishedAttempt exercise_attempt(std::int64_t profile, core::ExerciseKind kind, std::uint32_t score,
                                                float accuracy, double active_s = 60.0) {
  // Built on a song attempt with song id 0, so times and difficulty carry over. The accuracy is
  // set afterwards because song_attempt leaves the 0.8 of scored().
  finish::FinishedAttempt a = song_attempt(profile, 0, score, active_s);
  a.is_exercise = true;
  a.exercise_kind = kind;
  a.result.accuracy = accuracy;
  return a;
}

}  // namespace tarlumen::app::testing
