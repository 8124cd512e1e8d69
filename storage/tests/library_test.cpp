// The song index: scan apply lifecycle, root prefixes, listing with best scores, read repairs.
#include <cmath>
#include <functional>
#include <limits>

#include "support.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::storage {
namespace {

using testing::song;
using Library = testing::StorageTest;

std::vector<std::string> listed_paths(Storage& db) {
  std::vector<std::string> paths;
  const auto rows = db.list_songs(std::nullopt).value();
  for (const auto& row : rows) paths.push_back(row.path);
  return paths;
}

std::vector<std::string> error_paths(Storage& db) {
  std::vector<std::string> paths;
  const auto errors = db.list_scan_errors().value();
  for (const auto& error : errors) paths.push_back(error.path);
  return paths;
}

ScanError failed(std::string path) { return {std::move(path), "ошибка разбора", 77, 1700000001}; }

// The steps share one database and build on each other, so their order matters. For each, marked
// is the count apply_scan returns, while listed and errored are the songs and scan errors visible
// afterwards.
TEST_F(Library, ScanApplyLifecycle) {
  auto retitled = song("/m/a.txt", "New title");
  auto broken = song("/m/d.txt");
  broken.duration = std::nan("");
  struct Step {
    const char* what;
    std::vector<IndexedSong> songs;
    std::vector<ScanError> errors;
    std::vector<std::string> unchanged;
    std::vector<std::string> roots;
    std::int64_t now;
    std::uint64_t marked;
    std::vector<std::string> listed;
    std::vector<std::string> errored;
  };
  // A song that is neither indexed nor unchanged goes missing. In "failing file" a.txt moves from
  // the list to the errors, so 1 is marked. In "no roots" a.txt is passed in but lies under no
  // root: it counts as 1 missing, b.txt was missing already and is not counted again, and the
  // error for c.txt is not kept.
  const std::vector<Step> steps = {
      {"new files", {song("/m/a.txt"), song("/m/b.txt")}, {}, {}, {"/m"}, 100, 0, {"/m/a.txt", "/m/b.txt"}, {}},
      {"reindexed, other unchanged", {retitled}, {}, {"/m/b.txt"}, {"/m"}, 200, 0, {"/m/a.txt", "/m/b.txt"}, {}},
      {"failing file", {}, {failed("/m/a.txt")}, {"/m/b.txt"}, {"/m"}, 300, 1, {"/m/b.txt"}, {"/m/a.txt"}},
      {"recovered", {song("/m/a.txt")}, {}, {"/m/b.txt"}, {"/m"}, 400, 0, {"/m/a.txt", "/m/b.txt"}, {}},
      {"deleted from disk", {}, {}, {"/m/a.txt"}, {"/m"}, 500, 1, {"/m/a.txt"}, {}},
      {"no roots", {song("/m/a.txt")}, {failed("/m/c.txt")}, {}, {}, 600, 1, {}, {}},
  };
  std::optional<std::int64_t> id_of_a;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    auto count = db().apply_scan(step.songs, step.errors, step.unchanged, step.roots, step.now);
    ASSERT_TRUE(count) << count.error().message();
    EXPECT_EQ(*count, step.marked);
    EXPECT_EQ(listed_paths(db()), step.listed);
    EXPECT_EQ(error_paths(db()), step.errored);
    const auto id = sql_int("SELECT id FROM songs WHERE path = '/m/a.txt'");
    // The first step sets the id; the later ones compare with it, also after a.txt has failed and
    // recovered.
    if (!id_of_a) id_of_a = id;
    EXPECT_EQ(id, id_of_a) << "a song keeps its id for the life of its row";
    // The time of the first step stays although later steps index the file again.
    EXPECT_EQ(sql_int("SELECT added_at FROM songs WHERE path = '/m/a.txt'"), 100);
  }
  EXPECT_EQ(sql_int("SELECT indexed_at FROM songs WHERE path = '/m/b.txt'"), 100) << "unchanged files are not upserted";
  // The last step hands a.txt in at 600, and its row is updated even though the song ends up
  // missing.
  EXPECT_EQ(sql_int("SELECT indexed_at FROM songs WHERE path = '/m/a.txt'"), 600);
  EXPECT_EQ(sql_int("SELECT index_version FROM songs WHERE path = '/m/a.txt'"), INDEX_VERSION);

  // A bad duration aborts the whole apply, including the good song before it.
  auto aborted = db().apply_scan({song("/m/e.txt"), broken}, {}, {}, {"/m"}, 700);
  EXPECT_EQ(testing::error_of(aborted), StorageError::invalid("song duration"));
  // e.txt came before the broken song in the same call, so its absence shows that the whole apply
  // was rolled back.
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM songs WHERE path = '/m/e.txt'"), 0);
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(Library, ScanApplyLogsItsTotals) {
  tarlumen::testing::LogCapture capture;
  ASSERT_TRUE(db().apply_scan({song("/m/a.txt")}, {failed("/m/b.txt")}, {}, {"/m"}, 1));
  const auto applied = capture.once("scan applied");
  EXPECT_EQ(applied.target, "tarlumen_storage::library");
  EXPECT_EQ(applied.field("songs"), "1");
  EXPECT_EQ(applied.field("errors"), "1");
  EXPECT_EQ(applied.field("marked_missing"), "0");
}

TEST_F(Library, RootPrefixes) {
  struct Case {
    const char* root;
    const char* path;
    bool under;
  };
  // A root matches up to a separator, and both slash and backslash count as one. Trailing
  // separators don't matter: "/music//" covers "/music/e.txt". Comparing bare prefixes would
  // wrongly put C:\Musical under C:\Music. The root "/" covers whatever starts with a separator,
  // unlike the empty root, which covers nothing.
  const Case cases[] = {
      {R"(C:\Music\)", R"(C:\Music\a.txt)", true},
      {R"(C:\Music\)", R"(C:\Music/b.txt)", true},
      {R"(C:\Music\)", R"(C:\Musical\c.txt)", false},
      {R"(C:\Music\)", R"(c:\music\d.txt)", false},
      {R"(C:\Music\)", R"(C:\Music)", false},  // a root is not under itself
      {"/", "/home/x.txt", true},
      {"/", R"(\share\y.txt)", true},
      {"/", "relative.txt", false},
      {"", "/z.txt", false},  // an empty root is skipped
      {"/music//", "/music/e.txt", true},
      {"/музыка", "/музыка/песня.txt", true},  // characters, not bytes
  };
  // The cases share one database but use different paths, so each looks at the row it has just
  // added.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.root) + " vs " + c.path);
    auto count = db().apply_scan({song(c.path)}, {}, {}, {c.root}, 1);
    ASSERT_TRUE(count) << count.error().message();
    // A song outside the roots is still stored, with missing set to 1, so the query finds a row in
    // both outcomes.
    EXPECT_EQ(sql_int("SELECT missing FROM songs WHERE path = '" + std::string(c.path) + "'"), c.under ? 0 : 1);
  }
}

TEST_F(Library, ScanApplyRefusesBadValues) {
  auto empty_path = song("");
  auto negative = song("/m/n.txt");
  negative.duration = -1.0;
  auto negative_zero = song("/m/z.txt");
  // Negative zero equals zero in a comparison, so it passes a "less than 0" check; a test of the
  // sign bit would refuse it.
  negative_zero.duration = -0.0;
  auto huge = song("/m/h.txt");
  // One past the largest signed 64-bit value, 9223372036854775808. It fits the unsigned field but
  // not a SQLite integer.
  huge.file_size = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
  auto huge_error = failed("/m/e.txt");
  huge_error.file_size = huge.file_size;

  EXPECT_EQ(testing::error_of(db().apply_scan({empty_path}, {}, {}, {"/m"}, 1)), StorageError::invalid("song path"));
  EXPECT_EQ(testing::error_of(db().apply_scan({negative}, {}, {}, {"/m"}, 1)), StorageError::invalid("song duration"));
  EXPECT_EQ(testing::error_of(db().apply_scan({huge}, {}, {}, {"/m"}, 1)), StorageError::invalid("file size"));
  EXPECT_EQ(testing::error_of(db().apply_scan({}, {failed("")}, {}, {"/m"}, 1)), StorageError::invalid("song path"));
  EXPECT_EQ(testing::error_of(db().apply_scan({}, {huge_error}, {}, {"/m"}, 1)), StorageError::invalid("file size"));
  // Has to come before the negative-zero apply, which does store a song.
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM songs"), 0);
  EXPECT_TRUE(db().apply_scan({negative_zero}, {}, {}, {"/m"}, 1));
}

TEST_F(Library, SongRowsRoundTripAndAreRepairedOnReading) {
  auto full = song("/m/full.txt");
  full.audio_path = "/m/full.mp3";
  full.cover_path = "/m/full.jpg";
  full.language = "Russian";
  full.year = 1999;
  full.range = std::nullopt;
  ASSERT_TRUE(db().apply_scan({full, song("/m/odd.txt")}, {}, {}, {"/m"}, 5));
  const auto rows = db().list_songs(std::nullopt).value();
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].audio_path, "/m/full.mp3");
  EXPECT_EQ(rows[0].cover_path, "/m/full.jpg");
  EXPECT_EQ(rows[0].language, "Russian");
  EXPECT_EQ(rows[0].year, 1999);
  EXPECT_FALSE(rows[0].range);
  // odd.txt was stored just as the song() helper made it, so these values are the helper's
  // defaults.
  EXPECT_EQ(rows[1].range, (NoteRange{48, 72}));
  EXPECT_EQ(rows[1].added_at, 5);
  EXPECT_EQ(rows[1].file_size, 1234U);

  struct Case {
    const char* set;
    std::function<void(const SongRow&)> check;
  };
  // Bad stored values are repaired in different ways: a year out of range or a reversed or
  // half-empty range is dropped, while difficulty and file size are moved to the nearest limit,
  // such as 300 to 255 and -4 to 0.
  const Case cases[] = {
      {"year = 70000", [](const SongRow& r) { EXPECT_FALSE(r.year); }},
      {"year = -1", [](const SongRow& r) { EXPECT_FALSE(r.year); }},
      {"difficulty = 300", [](const SongRow& r) { EXPECT_EQ(r.difficulty, 255); }},
      {"difficulty = -4", [](const SongRow& r) { EXPECT_EQ(r.difficulty, 0); }},
      {"file_size = -1", [](const SongRow& r) { EXPECT_EQ(r.file_size, 0U); }},
      {"range_low = 60, range_high = 55", [](const SongRow& r) { EXPECT_FALSE(r.range); }},
      {"range_low = NULL", [](const SongRow& r) { EXPECT_FALSE(r.range); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    // Raw SQL gets round the checks made on saving. The changes pile up in the same row, so a case
    // checks just the field it has set.
    sql(std::string("UPDATE songs SET ") + c.set + " WHERE path = '/m/odd.txt'");
    c.check(db().get_song(rows[1].id).value());
  }
  // x'41' is a blob, and the typed text read accepts nothing but TEXT. This is an error and not a
  // repair, and it also takes the healthy full.txt out of reach of the list.
  sql("UPDATE songs SET title = x'41' WHERE path = '/m/odd.txt'");
  const auto broken = db().list_songs(std::nullopt);
  ASSERT_FALSE(broken) << "one unreadable row fails the whole list";
  EXPECT_EQ(broken.error().kind, StorageError::Kind::Db);
}

TEST_F(Library, BestScoresInTheListAndGetSong) {
  ASSERT_TRUE(db().apply_scan({song("/m/a.txt"), song("/m/b.txt")}, {}, {}, {"/m"}, 1));
  const auto songs = db().list_songs(std::nullopt).value();
  const auto singer = profile("Singer");
  const auto other = profile("Other");
  ASSERT_TRUE(db().insert_session(testing::song_session(singer, songs[0].id, 7000, 10, "hard")));
  ASSERT_TRUE(db().insert_session(testing::song_session(singer, songs[0].id, 4000, 11, "easy")));
  ASSERT_TRUE(db().insert_session(testing::song_session(other, songs[1].id, 9000, 12)));
  // An exercise session has no song, so it must not show up in any song's best score.
  ASSERT_TRUE(db().insert_session(testing::exercise_session(singer, "sirens", 1.0F)));

  const auto anonymous = db().list_songs(std::nullopt).value();
  // Without a profile there is nobody whose best score could be shown.
  for (const auto& row : anonymous) EXPECT_FALSE(row.best_score);
  const auto mine = db().list_songs(singer).value();
  EXPECT_EQ(mine[0].best_score, 7000U) << "best at any difficulty";
  // The second song has a score of 9000, but it belongs to the other profile.
  EXPECT_FALSE(mine[1].best_score);

  // A missing song is hidden from the list but still found by id, without a best score.
  ASSERT_TRUE(db().apply_scan({}, {}, {"/m/b.txt"}, {"/m"}, 2));
  // The scan named b.txt as unchanged and said nothing of a.txt, which marks a.txt missing.
  EXPECT_EQ(listed_paths(db()), std::vector<std::string>{"/m/b.txt"});
  const auto hidden = db().get_song(songs[0].id);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->path, "/m/a.txt");
  // get_song takes no profile, so the best score stays empty although the singer has 7000 on this
  // song.
  EXPECT_FALSE(hidden->best_score);
  EXPECT_EQ(testing::error_of(db().get_song(999)), StorageError::not_found());
  // Its sessions stay, with the song's title.
  EXPECT_EQ(db().list_sessions(singer, 10, 0).value().back().song_title, "Title");
}

// Files known from songs and from scan errors are merged by path. a.txt is in both tables, so four
// rows give three entries.
TEST_F(Library, KnownFilesPreferTheErrorRow) {
  ASSERT_TRUE(db().apply_scan({song("/m/a.txt"), song("/m/b.txt")}, {}, {}, {"/m"}, 1));
  sql("INSERT INTO scan_errors (path, file_size, file_mtime, index_version, message) "
      "VALUES ('/m/a.txt', 9, 99, 0, 'x'), ('/m/only-error.txt', -1, 5, 1, 'y')");
  const auto known = db().known_files().value();
  ASSERT_EQ(known.size(), 3U);
  // The size 9 and time 99 come from the error row; the song row for the same path says 1234.
  EXPECT_EQ(known.at("/m/a.txt"), (KnownFile{9, 99, 0}));
  EXPECT_EQ(known.at("/m/b.txt"), (KnownFile{1234, 1700000000, INDEX_VERSION}));
  // The stored -1 reads as 0, the same repair as for song rows.
  EXPECT_EQ(known.at("/m/only-error.txt").file_size, 0U);
}

TEST_F(Library, Roots) {
  EXPECT_EQ(testing::error_of(db().add_library_root("", 1)), StorageError::invalid("library root"));
  ASSERT_TRUE(db().add_library_root("/b", 20));
  ASSERT_TRUE(db().add_library_root("/a", 10));
  ASSERT_TRUE(db().add_library_root("/c", 20));
  // Adding a known root again succeeds without changing it, so the earlier time 5 does not replace
  // 20.
  ASSERT_TRUE(db().add_library_root("/b", 5));
  EXPECT_EQ(db().list_library_roots().value(), (std::vector<std::string>{"/a", "/b", "/c"}));
  EXPECT_EQ(sql_int("SELECT added_at FROM library_roots WHERE path = '/b'"), 20) << "the first time stays";
  // Removing a root that isn't there counts as success, not as "not found".
  EXPECT_TRUE(db().remove_library_root("/unknown"));
  ASSERT_TRUE(db().remove_library_root("/b"));
  EXPECT_EQ(db().list_library_roots().value(), (std::vector<std::string>{"/a", "/c"}));
}

}  // namespace
}  // namespace tarlumen::storage
