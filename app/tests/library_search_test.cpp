// Searching and ordering song lists; and the check that turns a typed folder into a root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/error_text.hpp"
#include "library/roots.hpp"
#include "library_fixtures.hpp"
#include "screens/library/search.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::app::screens::library {
namespace {

using storage::SongRow;
using Positions = std::vector<std::size_t>;

// The defaults give every row the same difficulty, no score and the same date, so a test names
// just the fields it sorts by and the others tie.
SongRow row(std::string artist, std::string title, std::uint8_t difficulty = 3,
            std::optional<std::uint32_t> best = std::nullopt, std::int64_t added_at = 0) {
  SongRow r;
  r.artist = std::move(artist);
  r.title = std::move(title);
  r.difficulty = difficulty;
  r.best_score = best;
  r.added_at = added_at;
  return r;
}

// Results are positions in the input list, not copies of the rows. Each term must be found in the
// artist or the title of the same song, and different terms may match different fields.
TEST(SearchSongs, TermsMatchArtistOrTitleAfterFolding) {
  const std::vector<SongRow> songs = {row("ABBA", "Dancing Queen"), row("Кино", "группа крови"),
                                      row("Abba Tribute", "Waterloo")};
  struct Case {
    const char* query;
    Positions expected;
    const char* why;
  };
  // With no terms the order is 0, 2, 1: "ABBA" folds to a prefix of "Abba Tribute", and the
  // Cyrillic artist sorts after the Latin ones.
  const Case cases[] = {
      {"", {0, 2, 1}, "no terms: every song, sorted by artist"},
      {" \t\u3000", {0, 2, 1}, "white space only has no terms"},
      {"ABBA  queen", {0}, "two terms, one in each field, capitals and a double space"},
      {"abbaqueen", {}, "written together they are one term"},
      {"ГРУППА", {1}, "Cyrillic capitals fold too"},
      {"abba waterloo\u00a0tribute", {2}, "every term must match; a no-break space separates"},
      {"queen waterloo", {}, "a term never matches across songs"},
      {"ba qu", {0}, "terms match inside words"},
  };
  for (const auto& c : cases) EXPECT_EQ(search_songs(songs, c.query, LibrarySort::Artist), c.expected) << c.why;
  EXPECT_TRUE(search_songs({}, "x", LibrarySort::Title).empty());
}

// Difficulty runs from easy to hard, while best score and date run from high to low; a song
// without a score comes last. Ties fall back to the artist and then the title.
TEST(SearchSongs, EachOrderWithItsTieBreak) {
  const std::vector<SongRow> songs = {
      row("b", "Song", 2, 500, 10),  // 0
      row("A", "zeta", 4, std::nullopt, 30),
      row("a", "alpha", 4, 900, 30),
      row("c", "Alpha", 1, 500, 20),
  };
  struct Case {
    LibrarySort sort;
    Positions expected;
  };
  // Rows 1 and 2 share a folded artist, so "alpha" precedes "zeta". By title, rows 2 and 3 tie and
  // artist "a" precedes "c". By score, 900 leads, the two 500s go by artist, and row 1 has none.
  const Case cases[] = {
      {LibrarySort::Artist, {2, 1, 0, 3}},
      {LibrarySort::Title, {2, 3, 0, 1}},
      {LibrarySort::Difficulty, {3, 0, 2, 1}},
      {LibrarySort::BestScore, {2, 0, 3, 1}},
      {LibrarySort::DateAdded, {2, 1, 3, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(search_songs(songs, "", c.sort), c.expected) << sort_name(c.sort);
}

TEST(SearchSongs, WithoutScoresBestScoreIsArtistAndFullTiesKeepTheirOrder) {
  std::vector<SongRow> songs = {row("b", "x"), row("a", "y"), row("A", "X"), row("a", "x"), row("B", "X")};
  EXPECT_EQ(search_songs(songs, "", LibrarySort::BestScore), search_songs(songs, "", LibrarySort::Artist));
  // Rows 2 and 3 are equal after folding, as are 0 and 4, so each pair keeps its input order; an
  // unstable sort could swap them.
  EXPECT_EQ(search_songs(songs, "", LibrarySort::Artist), (Positions{2, 3, 1, 0, 4}));
  EXPECT_EQ(sort_name(LibrarySort::BestScore), "BestScore");
  EXPECT_EQ(sort_name(LibrarySort::DateAdded), "DateAdded");
}

// The check returns the path to store, or an error when the path does not lead to a folder. Links
// are kept where possible, so the stored text stays close to what was typed.
TEST(AddRootJob, OnlyExistingFoldersBecomeNormalisedRoots) {
  tarlumen::testing::TempDir dir;
  const testing::SongTree tree(dir.path());
  tree.folder("music/rock");
  tree.file("music/file.txt", "x");
  tree.link("music/linked", tree.at("music/rock"));
  tree.folder("elsewhere/deep");
  tree.link("music/away", tree.at("elsewhere/deep"));
  const std::string music = tree.at("music").native();
  // The expected value is canonical because this path is reached through a link, and the temporary
  // folder may itself lie behind one.
  const std::string elsewhere = std::filesystem::canonical(tree.at("elsewhere")).native();
  struct Case {
    std::string path;
    app::library::RootCheck expected;
    const char* why;
  };
  const auto missing = std::unexpected(app::library::RootError::FolderNotFound);
  // The two link cases differ in where ".." leads. "linked" points to music/rock, whose parent is
  // music, so text and disk agree. "away" points to elsewhere/deep: cutting the text would give
  // music, but the disk gives elsewhere, and that is the folder checked.
  const Case cases[] = {
      {music, music, "an absolute folder stays as it is"},
      {music + "///", music, "trailing separators are cut"},
      {music + "/./rock/../rock/", music + "/rock", "normalised without touching the disk"},
      {music + "/linked", music + "/linked", "a link to a folder is a folder; the link is kept"},
      {music + "/linked/..", music, "the link's parent on paper is the folder on the disk too"},
      {music + "/away/..", elsewhere, "the folder checked is stored: the target's parent, not the link's"},
      {"/", std::string("/"), "the file-system root keeps its separator"},
      {music + "/file.txt", missing, "a file"},
      {music + "/nothing", missing, "nothing"},
      {"", missing, "an empty path"},
  };
  tarlumen::testing::LogCapture capture;
  for (const auto& c : cases) EXPECT_EQ(app::library::add_root_job(c.path), c.expected) << c.why;
  EXPECT_TRUE(capture.records().empty()) << "the check itself logs nothing";

  const auto previous = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back afterwards for the other
  // tests. The check between is an EXPECT, so a mismatch does not skip that step.
  std::filesystem::current_path(tree.at("music"));
  EXPECT_EQ(app::library::add_root_job("rock/"), music + "/rock") << "relative to the current folder";
  std::filesystem::current_path(previous);
}

// The byte 0xff cannot occur in UTF-8. The folder does exist, but its path cannot be turned into
// text, so it gets the same error as a missing one.
TEST(AddRootJob, AFolderWhosePathIsNotUtf8IsNotFound) {
  tarlumen::testing::TempDir dir;
  const testing::SongTree tree(dir.path());
  tree.folder("bad\xff");
  EXPECT_EQ(app::library::add_root_job(tree.at("bad\xff")), std::unexpected(app::library::RootError::FolderNotFound));
  EXPECT_EQ(app::library::root_path_text(tree.at("bad\xff")), std::nullopt);
}

TEST(AddRootJob, EveryFailureShowsFolderNotFound) {
  EXPECT_EQ(app::root_error_text(app::library::RootError::FolderNotFound), Text::folder_not_found);
}

}  // namespace
}  // namespace tarlumen::app::screens::library
