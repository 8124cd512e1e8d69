// Value formatters: numbers, notes, ranges, dates, records and counts as the short texts the
// screens show, in the profile's language. Pure functions; each returns a new text.
//
// Conventions shared by all of them: rounding to an integer goes half away from zero; signed
// values use U+2212 for minus and "+" for plus, zero has no sign; a missing value is "—"
// (U+2014) unless the formatter names a text for it; counted words follow the language's
// plural rule; only hz_text prints a decimal (a comma in Russian).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "theme/choices.hpp"
#include "tarlumen/storage/profiles.hpp"

namespace tarlumen::app::kit {

// ---- Plural rule ----------------------------------------------------------------------------

enum class PluralForm : std::uint8_t { One = 0, Few = 1, Many = 2 };

// English: 1 is One, everything else Many. Russian: one / few / many by the last two digits.
PluralForm plural_form(Language lang, std::uint64_t n);

// The count a float stands for: |rounded value|, saturated to 64 bits (NaN gives 0).
std::uint64_t plural_count(double value);

// ---- Notes and ranges -----------------------------------------------------------------------

// Pitch-class name and octave floor(n / 12) - 1: 60 is C4 (Do4 in solfege), 0 is C-1. Only
// Solfege selects solfege names; the octave's minus is the ASCII hyphen.
std::string note_label(NoteNames names, int midi);

// Low label, U+2013, high label: C3–G5.
std::string note_range_text(NoteNames names, std::uint8_t low, std::uint8_t high);

struct NoteRange {
  std::uint8_t low = 0;
  std::uint8_t high = 0;
};

// A song row's vocal range, or "—" when it has none.
std::string song_range_text(const std::optional<NoteRange>& range, NoteNames names);

// ---- Pitch and level values -----------------------------------------------------------------

std::string signed_cents_text(Language lang, float cents);                // +12 cents, −3 cents, 0 cents
std::string cents_or_no_data(Language lang, bool present, float cents);   // 7 cents / No data
std::string bias_text(Language lang, bool present, float bias_cents);     // sharp by 12 cents / no bias
std::string hz_text(Language lang, float hz);                             // 440.0 Hz / 440,0 Гц
std::string dbfs_text(float level);                                       // −23 dBFS / — dBFS
std::string signed_int_text(float value);                                 // +5 / −5 / 0

// How a song's range compares with the singer's: counts in semitones.
struct RangeFit {
  enum class Kind : std::uint8_t { Fits, Below, Above, Both };
  Kind kind = Kind::Fits;
  std::uint8_t below = 0;
  std::uint8_t above = 0;

  static RangeFit fits() { return {}; }
  static RangeFit below_by(std::uint8_t n) { return {Kind::Below, n, 0}; }
  static RangeFit above_by(std::uint8_t n) { return {Kind::Above, 0, n}; }
  static RangeFit both(std::uint8_t below_n, std::uint8_t above_n) { return {Kind::Both, below_n, above_n}; }
};

std::string range_fit_text(Language lang, const RangeFit& fit);

// ---- Scores and records ---------------------------------------------------------------------

std::string best_score_text(Language lang, bool present, std::uint32_t score);

// From the save's is_record and previous_best: "New record!", "Best: 9120, short by 340",
// "Best: 9120", or nothing when there was no best.
std::optional<std::string> record_text(Language lang, std::uint32_t score, bool is_record,
                                       std::optional<std::uint32_t> previous_best);

std::string best_accuracy_text(Language lang, bool present, float accuracy);  // Best accuracy: 87 %

// "12 of 128" when filtered, else "128".
std::string count_of_text(Language lang, std::uint64_t shown, std::uint64_t total, bool filtered);

// ---- Level and streak -----------------------------------------------------------------------

struct ProfileProgress {
  std::uint64_t xp_total = 0;
  storage::StreakState streak;
};

// What leaving `level` costs: round(100 * level^1.5), saturating.
std::uint64_t xp_for_level(std::uint32_t level);

// Monday-based week of a day number: floor((day + 3) / 7).
std::int32_t week_of_day(std::int32_t day);
// The streak shown on `today`: its days while alive (a two-day gap only when the missed day's
// week has no freeze used yet), else 0.
std::uint32_t shown_streak(const storage::StreakState& streak, std::int32_t today);
// Whole minutes of practice: floor(max(seconds, 0) / 60), 0 when not finite.
std::uint64_t practice_minutes(double seconds);

// "level 5 · streak 3 days" on today's local date, or on a given day number; the streak is the
// one that counts that day.
std::string level_streak_text(const ProfileProgress& progress, Language lang);
std::string level_streak_text(const ProfileProgress& progress, Language lang, std::int32_t today);

// ---- History rows ---------------------------------------------------------------------------

enum class SessionMode : std::uint8_t { Song = 0, Exercise = 1 };

// The fields of one saved attempt that the history list shows.
struct HistoryRow {
  SessionMode mode = SessionMode::Song;
  std::optional<std::string> exercise_code;  // "hold", "scale_major", "scale_minor", "siren"
  std::string difficulty;                    // "easy", "medium", "hard"
  std::int64_t started_at = 0;               // Unix seconds
  std::uint32_t score = 0;                   // 0 .. 10000
  float accuracy = 0.0F;                     // 0 .. 1
  std::optional<std::string> song_title;     // none when the song left the library
  std::optional<std::string> song_artist;
};

struct HistoryRowTexts {
  std::string date;
  std::string mode;
  std::string title;
  std::string difficulty;
  std::string points;
  std::string accuracy;
  std::string grade;
};

// A length in seconds as minutes, ":" and two-digit seconds, taken to the nearest whole second
// (minutes not limited: 3600 s is "60:00"); "—" when it is not finite or negative.
std::string duration_text(double seconds);

// Local date and time "%d.%m.%Y %H:%M", or "—" for a time outside the calendar's range.
std::string local_date_time_text(std::int64_t unix_seconds);
// Local date "%d.%m.%Y", or "—" as above.
std::string local_date_text(std::int64_t unix_seconds);

// "S" from 9000, "A" from 8000, "B" from 6500, "C" from 5000, else "D".
std::string_view grade_letter(std::uint32_t score);

std::string history_title_text(Language lang, const HistoryRow& row);
HistoryRowTexts history_row_texts(Language lang, const HistoryRow& row);

// ---- Exercises ------------------------------------------------------------------------------

// "no shift", "every repeat", "every 3 repeats".
std::string shift_option_text(Language lang, std::uint32_t shift_every);

struct GlideRange {
  float from_midi = 0.0F;
  float to_midi = 0.0F;
};

// What the settings summary needs of a generated exercise.
struct ExerciseOutline {
  std::optional<NoteRange> track_range;  // lowest and highest normal or golden note
  std::vector<GlideRange> glides;        // the siren's segments
  double end_s = 0.0;                    // length in seconds
};

// "C3–G3 · Repetitions: 4 · 38 s" (no range part when neither notes nor glides give one).
std::string exercise_settings_text(Language lang, NoteNames names, const ExerciseOutline& exercise,
                                   std::uint32_t repetitions);

// "38 s • 4 repeats • Medium"; difficulty 0 easy, 1 medium, 2 hard.
std::string exercise_summary_text(Language lang, bool generated, double length_s, std::uint32_t repetitions,
                                  std::uint8_t difficulty);

}  // namespace tarlumen::app::kit
