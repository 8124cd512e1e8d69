// Finished attempts: inserting sessions and the bests, totals, leaderboard and history read
// from them.
#include <cmath>
#include <string>

#include "rows.hpp"
#include "sqlite.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/storage/storage.hpp"
#include "try.hpp"

namespace tarlumen::storage {
namespace {

// Stores finished attempts and derives every statistic from those rows at query time, so there are
// no separate totals to keep in step. An attempt is checked before it is written; the readers
// repair integers that do not fit instead of refusing them. Song and exercise attempts share one
// table, and the mode text separates them in each query. Position links each SELECT list to the
// code that reads it, so columns and indexes have to change together.
constexpr const char* TARGET = "tarlumen_storage::sessions";
// Enforced on insert only. Readers clamp to 32 bits, not to this limit.
constexpr std::uint32_t MAX_SCORE = 10000;
// The single-precision 0.95 widened to double, so an attempt saved from 0.95f passes.
constexpr double PASS_ACCURACY = 0.949999988079071;

bool unit_interval(float value) { return value >= 0.0F && value <= 1.0F; }  // NaN fails

// Checks only what can be judged without the database. Whether the profile and song exist is left
// to the foreign keys during the insert.
std::expected<void, StorageError> check_session(const NewSession& s) {
  // The target has to match the mode: a song attempt with only an exercise code is refused, and so
  // is an exercise whose code is present but empty.
  const bool has_target = s.mode == SessionMode::Song ? s.song_id.has_value()
                                                      : s.exercise_code.has_value() && !s.exercise_code->empty();
  if (!has_target) return std::unexpected(StorageError::invalid("session target"));
  if (s.score > MAX_SCORE) return std::unexpected(StorageError::invalid("session score"));
  if (!unit_interval(s.accuracy) || !unit_interval(s.best_phrase_accuracy)) {
    return std::unexpected(StorageError::invalid("session accuracy"));
  }
  // The finite test is needed beside the sign test, since NaN and positive infinity are both not
  // less than 0.
  if (!std::isfinite(s.duration_s) || s.duration_s < 0) return std::unexpected(StorageError::invalid("session duration"));
  // Difficulty is matched as exact text by the score queries, so an empty one would form a group
  // of its own.
  if (s.difficulty.empty()) return std::unexpected(StorageError::invalid("session difficulty"));
  return {};
}

// Indexes follow the SELECT list in list_sessions. Column 2 is left out because the caller has
// already turned it into the mode argument.
std::expected<SessionRow, StorageError> read_session(const sqlite::Statement& row, SessionMode mode) {
  SessionRow s;
  s.mode = mode;
  STORAGE_TRY(s.id, row.int64(0));
  STORAGE_TRY(s.profile_id, row.int64(1));
  STORAGE_TRY(s.song_id, row.opt_int64(3));
  STORAGE_TRY(s.exercise_code, row.opt_text(4));
  STORAGE_TRY(s.difficulty, row.text(5));
  STORAGE_TRY(s.started_at, row.int64(6));
  STORAGE_TRY(s.duration_s, row.real(7));
  STORAGE_TRY(const std::int64_t score, row.int64(8));
  s.score = clamp_u32(score);
  STORAGE_TRY(const double accuracy, row.real(9));
  // Narrowing undoes the widening done on insert: 0.95f is stored as 0.949999988079071 and comes
  // back as the same float.
  s.accuracy = static_cast<float>(accuracy);
  STORAGE_TRY(const std::int64_t combo, row.int64(10));
  s.max_combo = clamp_u32(combo);
  STORAGE_TRY(const double phrase, row.real(11));
  s.best_phrase_accuracy = static_cast<float>(phrase);
  STORAGE_TRY(const std::int64_t xp, row.int64(12));
  s.xp = clamp_u32(xp);
  STORAGE_TRY(s.details_json, row.text(13));
  // Title and artist come from an outer join, so they are absent for attempts without a song.
  STORAGE_TRY(s.song_title, row.opt_text(14));
  STORAGE_TRY(s.song_artist, row.opt_text(15));
  return s;
}

}  // namespace

// These words are stored in rows and repeated as literals in the queries here, so changing one
// would hide existing sessions. A mode other than Song is written as an exercise.
std::string_view session_mode_text(SessionMode mode) { return mode == SessionMode::Song ? "song" : "exercise"; }

// Returns the new row's id. Nothing is written when a check fails, and no profile or song is
// looked up beforehand.
std::expected<std::int64_t, StorageError> Storage::insert_session(const NewSession& s) {
  STORAGE_CHECK(check_session(s));
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(
                             connection(),
                             "INSERT INTO sessions (profile_id, mode, song_id, exercise_code, difficulty, started_at, "
                             "duration_s, score, accuracy, max_combo, best_phrase_accuracy, xp, details_json) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"));
  // The order follows the thirteen placeholders above. An absent song or exercise code is stored
  // as NULL, and a NULL song_id is exempt from the foreign key check.
  stmt.bind(1, s.profile)
      .bind(2, session_mode_text(s.mode))
      .bind(3, s.song_id)
      .bind(4, s.exercise_code)
      .bind(5, std::string_view(s.difficulty))
      .bind(6, s.started_at)
      .bind(7, s.duration_s)
      .bind(8, static_cast<std::int64_t>(s.score))
      .bind(9, static_cast<double>(s.accuracy))
      .bind(10, static_cast<std::int64_t>(s.max_combo))
      .bind(11, static_cast<double>(s.best_phrase_accuracy))
      .bind(12, static_cast<std::int64_t>(s.xp))
      .bind(13, std::string_view(s.details_json));
  if (auto done = stmt.run(); !done) {
    // A foreign key failed: the profile or the song does not exist.
    return std::unexpected(done.error().is_constraint() ? StorageError::not_found() : done.error().to_error());
  }
  // Must come before any other insert on this connection, which would replace the value.
  const std::int64_t id = sqlite::last_insert_rowid(connection());
  log::debug(TARGET, "session inserted", {{"id", id}, {"mode", session_mode_text(s.mode)}, {"score", s.score}});
  return id;
}

// An empty result means the song was never sung at this difficulty, which differs from a best
// score of 0.
std::expected<std::optional<std::uint32_t>, StorageError> Storage::best_score(std::int64_t profile, std::int64_t song_id,
                                                                              std::string_view difficulty) {
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(),
                                                    "SELECT MAX(score) FROM sessions WHERE profile_id = ?1 AND "
                                                    "song_id = ?2 AND difficulty = ?3 AND mode = 'song'"));
  stmt.bind(1, profile).bind(2, song_id).bind(3, difficulty);
  STORAGE_TRY(const bool row, stmt.step());
  if (!row) return std::optional<std::uint32_t>();
  STORAGE_TRY(const auto best, stmt.opt_int64(0));
  // MAX over no rows still produces one row, holding NULL, so this is the usual path for a song
  // without attempts.
  if (!best) return std::optional<std::uint32_t>();
  return std::optional<std::uint32_t>(clamp_u32(*best));
}

// Each maximum is taken on its own, so the best combo and the best score may come from different
// attempts. Attempts at songs 7, 7 and 9 give a session count of 3 and a song count of 2.
std::expected<SongStats, StorageError> Storage::song_stats(std::int64_t profile) {
  // COALESCE replaces the NULL that MAX gives for a profile without attempts; the reads below
  // expect plain numbers.
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(
                             connection(),
                             "SELECT COUNT(*), COUNT(DISTINCT song_id), COALESCE(MAX(max_combo), 0), "
                             "COALESCE(MAX(score), 0), COALESCE(MAX(best_phrase_accuracy), 0.0) "
                             "FROM sessions WHERE profile_id = ?1 AND mode = 'song'"));
  stmt.bind(1, profile);
  STORAGE_TRY(const bool row, stmt.step());
  // An aggregate without GROUP BY yields one row even for an empty table, so a missing row is a
  // database error and not a profile without attempts.
  if (!row) return std::unexpected(StorageError::db("song statistics returned no row"));
  SongStats stats;
  STORAGE_TRY(const std::int64_t sessions, stmt.int64(0));
  STORAGE_TRY(const std::int64_t songs, stmt.int64(1));
  STORAGE_TRY(const std::int64_t combo, stmt.int64(2));
  STORAGE_TRY(const std::int64_t score, stmt.int64(3));
  STORAGE_TRY(const double phrase, stmt.real(4));
  stats.session_count = clamp_u32(sessions);
  stats.song_count = clamp_u32(songs);
  stats.max_combo = clamp_u32(combo);
  stats.best_score = clamp_u32(score);
  stats.best_phrase_accuracy = static_cast<float>(phrase);
  return stats;
}

// Gives one entry per profile: the inner query finds its best score, then the subquery finds when
// that score was first reached. Attempts of 8000 at time 10, 9000 at time 50 and 9000 at time 30
// give 9000 achieved at 30. Between equal scores the earlier one ranks higher, and the name
// settles what is left.
std::expected<std::vector<LeaderboardEntry>, StorageError> Storage::leaderboard(std::int64_t song_id,
                                                                                std::string_view difficulty) {
  // The unary + keeps the planner on sessions_song (song, difficulty, score) for the earliest
  // time instead of walking every session of the profile.
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(
                             connection(),
                             "WITH best AS (SELECT profile_id, MAX(score) AS score FROM sessions "
                             "WHERE song_id = ?1 AND difficulty = ?2 AND mode = 'song' GROUP BY profile_id) "
                             "SELECT p.name, b.score, (SELECT MIN(s.started_at) FROM sessions s WHERE "
                             "+s.profile_id = b.profile_id AND s.song_id = ?1 AND s.difficulty = ?2 AND "
                             "s.mode = 'song' AND s.score = b.score) AS achieved_at "
                             "FROM best b JOIN profiles p ON p.id = b.profile_id "
                             "ORDER BY b.score DESC, achieved_at ASC, p.name ASC"));
  // The numbered parameters occur several times in the SQL but are bound once each.
  stmt.bind(1, song_id).bind(2, difficulty);
  std::vector<LeaderboardEntry> result;
  while (true) {
    STORAGE_TRY(const bool row, stmt.step());
    if (!row) break;
    LeaderboardEntry entry;
    STORAGE_TRY(entry.name, stmt.text(0));
    STORAGE_TRY(const std::int64_t score, stmt.int64(1));
    entry.score = clamp_u32(score);
    // The time cannot be NULL: the best score was taken from rows with the same filters, so at
    // least one session matches it.
    STORAGE_TRY(entry.achieved_at, stmt.int64(2));
    result.push_back(std::move(entry));
  }
  return result;
}

// Returns one page, newest first. Pages are cut by position, so a session saved between two calls
// shifts later pages and can repeat a row.
std::expected<std::vector<SessionRow>, StorageError> Storage::list_sessions(std::int64_t profile, std::uint32_t limit,
                                                                            std::uint32_t offset) {
  // The outer join keeps exercise attempts, which need no song; an inner join would drop them. The
  // id makes the order of attempts started in the same second definite, so paging does not shuffle
  // them.
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(
                             connection(),
                             "SELECT s.id, s.profile_id, s.mode, s.song_id, s.exercise_code, s.difficulty, s.started_at, "
                             "s.duration_s, s.score, s.accuracy, s.max_combo, s.best_phrase_accuracy, s.xp, "
                             "s.details_json, g.title, g.artist FROM sessions s LEFT JOIN songs g ON g.id = s.song_id "
                             "WHERE s.profile_id = ?1 AND s.mode IN ('song', 'exercise') "
                             "ORDER BY s.started_at DESC, s.id DESC LIMIT ?2 OFFSET ?3"));
  // SQLite treats a negative LIMIT as no limit. Widening the unsigned values keeps them positive,
  // so 4294967295 stays a real limit, and 0 returns nothing.
  stmt.bind(1, profile).bind(2, static_cast<std::int64_t>(limit)).bind(3, static_cast<std::int64_t>(offset));
  std::vector<SessionRow> result;
  while (true) {
    STORAGE_TRY(const bool row, stmt.step());
    if (!row) break;
    STORAGE_TRY(const std::string mode, stmt.text(2));
    // The query keeps only the two known modes; anything else would be skipped here.
    if (mode != "song" && mode != "exercise") continue;
    STORAGE_TRY(auto session, read_session(stmt, mode == "song" ? SessionMode::Song : SessionMode::Exercise));
    result.push_back(std::move(session));
  }
  return result;
}

// Exercises never attempted have no entry, so absence has to be read as not tried and not as an
// accuracy of 0. Difficulty is ignored: the best is taken across all of them.
std::expected<std::vector<ExerciseBest>, StorageError> Storage::exercise_bests(std::int64_t profile) {
  // Grouping gives one row per code, and ordering by code makes the result independent of
  // insertion order.
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(),
                                                    "SELECT exercise_code, MAX(accuracy) FROM sessions WHERE "
                                                    "profile_id = ?1 AND mode = 'exercise' AND exercise_code IS NOT "
                                                    "NULL GROUP BY exercise_code ORDER BY exercise_code"));
  stmt.bind(1, profile);
  std::vector<ExerciseBest> result;
  while (true) {
    STORAGE_TRY(const bool row, stmt.step());
    if (!row) break;
    ExerciseBest best;
    STORAGE_TRY(best.code, stmt.text(0));
    STORAGE_TRY(const double accuracy, stmt.real(1));
    best.accuracy = static_cast<float>(accuracy);
    result.push_back(std::move(best));
  }
  return result;
}

// One passing attempt is enough, and later weaker attempts do not take it back, because any
// matching row qualifies the code.
std::expected<std::vector<std::string>, StorageError> Storage::passed_exercises(std::int64_t profile) {
  // DISTINCT reports an exercise passed three times once.
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(),
                                                    "SELECT DISTINCT exercise_code FROM sessions WHERE profile_id = ?1 "
                                                    "AND mode = 'exercise' AND exercise_code IS NOT NULL AND "
                                                    "accuracy >= ?2 ORDER BY exercise_code"));
  // The comparison is inclusive and made in double precision. An attempt saved from 0.95f holds
  // 0.949999988079071 and just passes; against a plain 0.95 it would fail.
  stmt.bind(1, profile).bind(2, PASS_ACCURACY);
  std::vector<std::string> result;
  while (true) {
    STORAGE_TRY(const bool row, stmt.step());
    if (!row) break;
    STORAGE_TRY(auto code, stmt.text(0));
    result.push_back(std::move(code));
  }
  return result;
}

}  // namespace tarlumen::storage
