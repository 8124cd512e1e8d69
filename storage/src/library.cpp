// The song index: applying a library scan, listing songs, known files, scan errors and roots.
//
// Song rows are never deleted: a file that disappears, fails or leaves the scanned folders is
// marked missing (hidden) and comes back with its old id when a later scan indexes it again.
#include <cmath>
#include <limits>
#include <string>

#include "rows.hpp"
#include "sqlite.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/storage/storage.hpp"
#include "try.hpp"

namespace tarlumen::storage {
namespace {

// Merges the result of a folder scan into the song table and reads the index back. A scan goes
// through apply_scan, which runs apply_scan_body in a transaction: it collects the reported paths
// and roots in temp tables, writes songs, then errors, and finally hides what no list or root
// covers. known_files returns the stored size, time and index version, from which a caller can
// tell which files are unchanged; those paths must still be passed to apply_scan, or their songs
// are hidden. The song queries share one column list and one row reader, whose positions must
// agree.
constexpr const char* TARGET = "tarlumen_storage::library";
// SQLite integers are signed 64-bit. A size above this limit would turn negative in the casts made
// when binding.
constexpr std::uint64_t MAX_FILE_SIZE = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// Columns 0 to 16 in the order read_song expects. The text ends in a comma, so each query must
// append one more expression as column 17, the best score, and name the songs table s.
constexpr const char* SONG_COLUMNS =
    "SELECT s.id, s.path, s.hash, s.format, s.title, s.artist, s.duration, s.range_low, s.range_high, "
    "s.difficulty, s.audio_path, s.cover_path, s.language, s.year, s.file_size, s.file_mtime, s.added_at, ";

// A path counts as seen and under a root when it is in temp.seen and some prefix p makes its
// first length(p) + 1 characters equal p followed by '/' or '\'. The scan roots are few.
constexpr const char* SEEN_UNDER_ROOT =
    "(EXISTS (SELECT 1 FROM temp.seen WHERE seen.path = {t}.path) AND EXISTS (SELECT 1 FROM temp.scan_roots r "
    "WHERE substr({t}.path, 1, length(r.prefix) + 1) IN (r.prefix || '/', r.prefix || '\\')))";

// Fills in the table name, which cannot be a bound parameter, so pass only fixed names. With root
// "/music" the prefix has 6 characters and 7 are compared: "/music/a.txt" gives "/music/" and
// matches, "/music2/a.txt" gives "/music2" and does not.
std::string seen_under_root(std::string_view table) {
  std::string sql = SEEN_UNDER_ROOT;
  for (std::size_t at = sql.find("{t}"); at != std::string::npos; at = sql.find("{t}", at)) {
    sql.replace(at, 3, table);
  }
  return sql;
}

// Expects a statement already stepped onto a row. Positions are tied to SONG_COLUMNS, so a column
// added there in the middle shifts every later index here.
std::expected<SongRow, StorageError> read_song(const sqlite::Statement& row) {
  SongRow s;
  STORAGE_TRY(s.id, row.int64(0));
  STORAGE_TRY(s.path, row.text(1));
  STORAGE_TRY(s.hash, row.text(2));
  STORAGE_TRY(s.format, row.text(3));
  STORAGE_TRY(s.title, row.text(4));
  STORAGE_TRY(s.artist, row.text(5));
  STORAGE_TRY(s.duration, row.real(6));
  STORAGE_TRY(const auto low, row.opt_int64(7));
  STORAGE_TRY(const auto high, row.opt_int64(8));
  s.range = valid_range(low, high);
  STORAGE_TRY(const std::int64_t difficulty, row.int64(9));
  s.difficulty = sat_int<std::uint8_t>(difficulty);
  STORAGE_TRY(s.audio_path, row.opt_text(10));
  STORAGE_TRY(s.cover_path, row.opt_text(11));
  STORAGE_TRY(s.language, row.opt_text(12));
  STORAGE_TRY(const auto year, row.opt_int64(13));
  // An out-of-range year is left unset, since the cast would wrap: 70000 would become 4464.
  if (year && *year >= 0 && *year <= 65535) s.year = static_cast<std::uint16_t>(*year);
  STORAGE_TRY(const std::int64_t size, row.int64(14));
  s.file_size = non_negative(size);
  STORAGE_TRY(s.file_mtime, row.int64(15));
  STORAGE_TRY(s.added_at, row.int64(16));
  // NULL for a song without a score, and in get_song by design; best_score then stays unset.
  STORAGE_TRY(const auto best, row.opt_int64(17));
  if (best) s.best_score = clamp_u32(*best);
  return s;
}

// Splits one optional range into two columns. Both calls for a song look at the same range, so the
// two ends are NULL together or set together.
std::optional<std::int64_t> note_or_null(const std::optional<NoteRange>& range, bool high) {
  if (!range) return std::nullopt;
  return high ? range->high : range->low;
}

// Runs just before a song is written; a single bad entry fails the entire scan.
std::expected<void, StorageError> check_song(const IndexedSong& song) {
  if (song.path.empty()) return std::unexpected(StorageError::invalid("song path"));
  // Negative zero compares equal to zero and passes.
  if (!std::isfinite(song.duration) || song.duration < 0) return std::unexpected(StorageError::invalid("song duration"));
  if (song.file_size > MAX_FILE_SIZE) return std::unexpected(StorageError::invalid("file size"));
  return {};
}

std::expected<void, StorageError> check_error(const ScanError& error) {
  if (error.path.empty()) return std::unexpected(StorageError::invalid("song path"));
  if (error.file_size > MAX_FILE_SIZE) return std::unexpected(StorageError::invalid("file size"));
  return {};
}

// Removes every trailing '/' and '\'; a root made only of separators becomes "".
std::string_view root_prefix(std::string_view root) {
  while (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.remove_suffix(1);
  // The root "/" becomes "", whose length plus one is 1, so any path starting with a separator
  // lies under it. "C:\" becomes "C:" and still matches "C:\a.txt".
  return root;
}

// Returns how many songs went from visible to missing. It neither begins nor commits, and an error
// can come after some rows are written, so it has to run inside a transaction. The order matters:
// seen paths and roots before the final sweep, songs before errors.
std::expected<std::uint64_t, StorageError> apply_scan_body(sqlite3* db, const std::vector<IndexedSong>& songs,
                                                           const std::vector<ScanError>& errors,
                                                           const std::vector<std::string>& unchanged,
                                                           const std::vector<std::string>& roots, std::int64_t now) {
  std::uint64_t count = 0;
  // Temp tables live as long as the connection, so a later scan finds them already there. They are
  // emptied first, or paths from an earlier scan would still count as seen.
  STORAGE_CHECK(sqlite::exec(db,
                             "CREATE TEMP TABLE IF NOT EXISTS seen (path TEXT PRIMARY KEY) WITHOUT ROWID;"
                             "CREATE TEMP TABLE IF NOT EXISTS scan_roots (prefix TEXT PRIMARY KEY) WITHOUT ROWID;"
                             "DELETE FROM temp.seen; DELETE FROM temp.scan_roots;"));

  {
    // OR IGNORE lets a path appear twice or in several lists.
    STORAGE_TRY(auto seen, sqlite::Statement::prepare(db, "INSERT OR IGNORE INTO temp.seen (path) VALUES (?1)"));
    auto add_seen = [&seen](std::string_view path) -> std::expected<void, sqlite::Failure> {
      seen.bind(1, path);
      auto done = seen.run();
      // Reset before returning, so the statement can take the next path; the outcome is already
      // held in done.
      seen.reset();
      return done;
    };
    for (const auto& path : unchanged) STORAGE_CHECK(add_seen(path));
    for (const auto& song : songs) STORAGE_CHECK(add_seen(song.path));
    // Failed files count as seen too; otherwise the prune below would delete the error rows
    // written for them in this same scan.
    for (const auto& error : errors) STORAGE_CHECK(add_seen(error.path));
  }

  {
    STORAGE_TRY(auto insert, sqlite::Statement::prepare(db, "INSERT OR IGNORE INTO temp.scan_roots (prefix) VALUES (?1)"));
    for (const auto& root : roots) {
      // An empty root would act like "/" and cover all paths that start with a separator, so it is
      // skipped.
      if (root.empty()) continue;
      // "/music" and "/music/" give the same prefix, and the second insert is ignored.
      insert.bind(1, root_prefix(root));
      STORAGE_CHECK(insert.run());
      insert.reset();
    }
  }

  {
    // id and added_at are absent from the update part, so they survive reindexing. ?17 fills both
    // times on insert: indexed first at 100 and again at 200, a song ends with added_at 100 and
    // indexed_at 200. missing = 0 brings a hidden song back.
    STORAGE_TRY(auto upsert, sqlite::Statement::prepare(
                                 db,
                                 "INSERT INTO songs (path, hash, format, title, artist, duration, range_low, range_high, "
                                 "difficulty, audio_path, cover_path, language, year, file_size, file_mtime, "
                                 "index_version, indexed_at, added_at, missing) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?17, 0) "
                                 "ON CONFLICT(path) DO UPDATE SET hash = excluded.hash, format = excluded.format, "
                                 "title = excluded.title, artist = excluded.artist, duration = excluded.duration, "
                                 "range_low = excluded.range_low, range_high = excluded.range_high, "
                                 "difficulty = excluded.difficulty, audio_path = excluded.audio_path, "
                                 "cover_path = excluded.cover_path, language = excluded.language, year = excluded.year, "
                                 "file_size = excluded.file_size, file_mtime = excluded.file_mtime, "
                                 "index_version = excluded.index_version, indexed_at = excluded.indexed_at, missing = 0"));
    // A file that now indexes well must lose its old error, or known_files would let that error
    // row override the song.
    STORAGE_TRY(auto clear_error, sqlite::Statement::prepare(db, "DELETE FROM scan_errors WHERE path = ?1"));
    for (const auto& song : songs) {
      STORAGE_CHECK(check_song(song));
      upsert.bind(1, std::string_view(song.path))
          .bind(2, std::string_view(song.hash))
          .bind(3, std::string_view(song.format))
          .bind(4, std::string_view(song.title))
          .bind(5, std::string_view(song.artist))
          .bind(6, song.duration)
          .bind(7, note_or_null(song.range, false))
          .bind(8, note_or_null(song.range, true))
          .bind(9, static_cast<std::int64_t>(song.difficulty))
          .bind(10, song.audio_path)
          .bind(11, song.cover_path)
          .bind(12, song.language)
          .bind(13, song.year ? std::optional<std::int64_t>(*song.year) : std::nullopt)
          .bind(14, static_cast<std::int64_t>(song.file_size))
          .bind(15, song.file_mtime)
          .bind(16, INDEX_VERSION)
          .bind(17, now);
      STORAGE_CHECK(upsert.run());
      upsert.reset();
      clear_error.bind(1, std::string_view(song.path));
      STORAGE_CHECK(clear_error.run());
      clear_error.reset();
    }
  }

  {
    STORAGE_TRY(auto insert, sqlite::Statement::prepare(db,
                                                        "INSERT OR REPLACE INTO scan_errors (path, file_size, file_mtime, "
                                                        "index_version, message) VALUES (?1, ?2, ?3, ?4, ?5)"));
    // The test on missing keeps already hidden songs out of the count. A path found in both songs
    // and errors ends hidden, because this pass runs second.
    STORAGE_TRY(auto mark, sqlite::Statement::prepare(db, "UPDATE songs SET missing = 1 WHERE path = ?1 AND missing = 0"));
    for (const auto& error : errors) {
      STORAGE_CHECK(check_error(error));
      insert.bind(1, std::string_view(error.path))
          .bind(2, static_cast<std::int64_t>(error.file_size))
          .bind(3, error.file_mtime)
          .bind(4, INDEX_VERSION)
          .bind(5, std::string_view(error.message));
      STORAGE_CHECK(insert.run());
      insert.reset();
      mark.bind(1, std::string_view(error.path));
      STORAGE_CHECK(mark.run());
      mark.reset();
      // Must directly follow the mark: the count is that of the latest write, and the insert above
      // would give 1 even for a file that never was a song.
      count += static_cast<std::uint64_t>(sqlite::changes(db));
    }
  }

  {
    // Hides visible songs that were not reported or lie outside the roots, including ones just
    // upserted. With no usable root nothing qualifies, so the whole library is hidden. Songs
    // hidden by the error pass are already missing and are not counted twice: one failed and two
    // vanished songs give 3.
    STORAGE_TRY(auto mark, sqlite::Statement::prepare(
                               db, "UPDATE songs SET missing = 1 WHERE missing = 0 AND NOT " + seen_under_root("songs")));
    STORAGE_CHECK(mark.run());
    count += static_cast<std::uint64_t>(sqlite::changes(db));
    // Applies the same rule to errors, so those of vanished files or removed roots disappear.
    // These deletions are not part of the returned count.
    STORAGE_TRY(auto prune,
                sqlite::Statement::prepare(db, "DELETE FROM scan_errors WHERE NOT " + seen_under_root("scan_errors")));
    STORAGE_CHECK(prune.run());
  }

  // The next scan clears the tables as well; doing it here keeps the path lists from staying
  // around until then.
  STORAGE_CHECK(sqlite::exec(db, "DELETE FROM temp.seen; DELETE FROM temp.scan_roots;"));
  return count;
}

}  // namespace

// The lists must describe the complete scan, not a change to it: a song left out of all three is
// hidden. A path given only in unchanged keeps its row as it is, so a hidden song comes back only
// through songs.
std::expected<std::uint64_t, StorageError> Storage::apply_scan(const std::vector<IndexedSong>& songs,
                                                               const std::vector<ScanError>& errors,
                                                               const std::vector<std::string>& unchanged,
                                                               const std::vector<std::string>& roots, std::int64_t now) {
  auto result = joined_transaction(
      [&](Storage& self) { return apply_scan_body(self.connection(), songs, errors, unchanged, roots, now); });
  if (result) {
    log::debug(TARGET, "scan applied",
               {{"songs", songs.size()}, {"errors", errors.size()}, {"marked_missing", *result}});
  }
  return result;
}

// The left join keeps songs that were never played. Without a profile ?1 is NULL, which equals
// nothing, so no song gets a best score. Sessions of other modes are ignored.
std::expected<std::vector<SongRow>, StorageError> Storage::list_songs(std::optional<std::int64_t> profile) {
  // The best scores come from one grouped pass over the profile's song sessions.
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(
                             connection(),
                             std::string(SONG_COLUMNS) +
                                 "b.best FROM songs s LEFT JOIN (SELECT song_id, MAX(score) AS best FROM sessions "
                                 "WHERE profile_id = ?1 AND mode = 'song' AND song_id IS NOT NULL GROUP BY song_id) b "
                                 "ON b.song_id = s.id WHERE s.missing = 0 ORDER BY s.id"));
  stmt.bind(1, profile);
  std::vector<SongRow> result;
  while (true) {
    STORAGE_TRY(const bool row, stmt.step());
    if (!row) break;
    STORAGE_TRY(auto song, read_song(stmt));
    result.push_back(std::move(song));
  }
  return result;
}

// Does not filter on missing, so a hidden song can still be looked up by its id. The literal NULL
// fills the best score column.
std::expected<SongRow, StorageError> Storage::get_song(std::int64_t id) {
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(), std::string(SONG_COLUMNS) + "NULL FROM songs s WHERE s.id = ?1"));
  stmt.bind(1, id);
  STORAGE_TRY(const bool row, stmt.step());
  if (!row) return std::unexpected(StorageError::not_found());
  return read_song(stmt);
}

// Hidden songs are left out, so a file that returns looks new to the caller and can be indexed
// again. Failed files are included with the size and time they had when they failed.
std::expected<std::unordered_map<std::string, KnownFile>, StorageError> Storage::known_files() {
  std::unordered_map<std::string, KnownFile> result;
  // Songs first, then errors: an error row replaces the song's values for the same path.
  for (const char* sql : {"SELECT path, file_size, file_mtime, index_version FROM songs WHERE missing = 0",
                          "SELECT path, file_size, file_mtime, index_version FROM scan_errors"}) {
    STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(), sql));
    while (true) {
      STORAGE_TRY(const bool row, stmt.step());
      if (!row) break;
      STORAGE_TRY(auto path, stmt.text(0));
      KnownFile known;
      STORAGE_TRY(const std::int64_t size, stmt.int64(1));
      known.file_size = non_negative(size);
      STORAGE_TRY(known.file_mtime, stmt.int64(2));
      STORAGE_TRY(known.index_version, stmt.int64(3));
      // Assigning is what lets the error row win; a plain insert would keep the song's values.
      result.insert_or_assign(std::move(path), known);
    }
  }
  return result;
}

// Sorted by path, so the list order does not depend on the order in which files failed.
std::expected<std::vector<ScanError>, StorageError> Storage::list_scan_errors() {
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(
                             connection(), "SELECT path, file_size, file_mtime, message FROM scan_errors ORDER BY path"));
  std::vector<ScanError> result;
  while (true) {
    STORAGE_TRY(const bool row, stmt.step());
    if (!row) break;
    ScanError error;
    STORAGE_TRY(error.path, stmt.text(0));
    STORAGE_TRY(const std::int64_t size, stmt.int64(1));
    error.file_size = non_negative(size);
    STORAGE_TRY(error.file_mtime, stmt.int64(2));
    STORAGE_TRY(error.message, stmt.text(3));
    result.push_back(std::move(error));
  }
  return result;
}

std::expected<std::vector<std::string>, StorageError> Storage::list_library_roots() {
  // The id settles the order of roots added at the same time.
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(), "SELECT path FROM library_roots ORDER BY added_at, id"));
  std::vector<std::string> result;
  while (true) {
    STORAGE_TRY(const bool row, stmt.step());
    if (!row) break;
    STORAGE_TRY(auto path, stmt.text(0));
    result.push_back(std::move(path));
  }
  return result;
}

// Adding a known path succeeds and keeps the first row with its added_at. The text is stored as
// given, so "/music" and "/music/" are two roots here and merge only during a scan.
std::expected<void, StorageError> Storage::add_library_root(std::string_view path, std::int64_t added_at) {
  if (path.empty()) return std::unexpected(StorageError::invalid("library root"));
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(
                             connection(), "INSERT INTO library_roots (path, added_at) VALUES (?1, ?2) "
                                           "ON CONFLICT(path) DO NOTHING"));
  stmt.bind(1, path).bind(2, added_at);
  STORAGE_CHECK(stmt.run());
  return {};
}

// Needs the exact stored text; an unknown path deletes nothing and still succeeds. Songs below the
// root stay visible until a scan is applied without it.
std::expected<void, StorageError> Storage::remove_library_root(std::string_view path) {
  STORAGE_TRY(auto stmt, sqlite::Statement::prepare(connection(), "DELETE FROM library_roots WHERE path = ?1"));
  stmt.bind(1, path);
  STORAGE_CHECK(stmt.run());
  return {};
}

}  // namespace tarlumen::storage
