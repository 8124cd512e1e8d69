// Records of finished attempts and the progress derived from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarlumen::storage {

enum class SessionMode : std::uint8_t { Song, Exercise };

// The text form of the mode. Keep it in step with the enum when a mode is added.
std::string_view session_mode_text(SessionMode mode);  // "song", "exercise"

// Input of Storage::insert_session, which returns the id of the new row, so there is no id field
// here.
struct NewSession {
  std::int64_t profile = 0;
  SessionMode mode = SessionMode::Song;
  std::optional<std::int64_t> song_id;
  std::optional<std::string> exercise_code;
  std::string difficulty;  // "easy", "medium", "hard"
  std::int64_t started_at = 0;
  double duration_s = 0.0;
  std::uint32_t score = 0;  // at most 10000
  float accuracy = 0.0F;    // 0..1
  std::uint32_t max_combo = 0;
  float best_phrase_accuracy = 0.0F;  // 0..1
  std::uint32_t xp = 0;
  // The default is an empty JSON object, so a session without details still carries valid JSON.
  std::string details_json = "{}";
};

// A session as read back: the fields of NewSession plus the row id and the song's names.
struct SessionRow {
  std::int64_t id = 0;
  std::int64_t profile_id = 0;
  SessionMode mode = SessionMode::Song;
  std::optional<std::int64_t> song_id;
  std::optional<std::string> exercise_code;
  std::string difficulty;
  std::int64_t started_at = 0;
  double duration_s = 0.0;
  std::uint32_t score = 0;
  float accuracy = 0.0F;
  std::uint32_t max_combo = 0;
  float best_phrase_accuracy = 0.0F;
  std::uint32_t xp = 0;
  std::string details_json;
  // Optional like song_id, because a session need not refer to a song.
  std::optional<std::string> song_title;
  std::optional<std::string> song_artist;
};

// Song-mode totals of one profile; all zero without sessions.
struct SongStats {
  std::uint32_t session_count = 0;
  std::uint32_t song_count = 0;
  std::uint32_t max_combo = 0;
  std::uint32_t best_score = 0;
  float best_phrase_accuracy = 0.0F;
  friend bool operator==(const SongStats&, const SongStats&) = default;
};

// One line of Storage::leaderboard, which is asked for one song at one difficulty.
struct LeaderboardEntry {
  std::string name;
  std::uint32_t score = 0;
  std::int64_t achieved_at = 0;  // earliest start of a session that reached the score
  friend bool operator==(const LeaderboardEntry&, const LeaderboardEntry&) = default;
};

// One entry of Storage::range_history. The bounds are MIDI notes, as passed to record_range.
struct RangeMeasurement {
  std::int64_t measured_at = 0;
  std::uint8_t low = 0;
  std::uint8_t high = 0;
  friend bool operator==(const RangeMeasurement&, const RangeMeasurement&) = default;
};

// One entry of Storage::exercise_bests, which covers a single profile.
struct ExerciseBest {
  std::string code;
  float accuracy = 0.0F;
  friend bool operator==(const ExerciseBest&, const ExerciseBest&) = default;
};

// One entry of Storage::list_achievements, with the code and time given to unlock_achievement.
struct Achievement {
  std::string code;
  std::int64_t unlocked_at = 0;
  friend bool operator==(const Achievement&, const Achievement&) = default;
};

}  // namespace tarlumen::storage
