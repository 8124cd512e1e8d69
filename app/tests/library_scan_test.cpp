// The library walk and the indexing of one file, on small trees built in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "library/media_path.hpp"
#include "library/scan.hpp"
#include "library_fixtures.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::app::library {
namespace {

namespace fs = std::filesystem;
using testing::SongTree;

// What a walk found, in a form that is easy to compare. The sets make the result independent of
// the order in which folders are read; a path reported twice would appear once.
struct WalkSeen {
  std::set<std::string> songs;   // relative paths
  std::set<std::string> errors;  // "relative path | message"
  std::uint64_t files_seen = 0;
};

WalkSeen relative(const scan::ScanOutput& out, const fs::path& root) {
  const std::string prefix = root.native() + "/";
  // Cuts the root and its slash, so with root /t/music the path /t/music/a/b.txt becomes a/b.txt.
  // The slash in the prefix keeps a sibling such as /t/music2 whole, and a path outside the root
  // is returned unchanged.
  const auto cut = [&](const std::string& path) { return path.starts_with(prefix) ? path.substr(prefix.size()) : path; };
  WalkSeen seen;
  for (const auto& song : out.songs) seen.songs.insert(cut(song.path));
  for (const auto& error : out.errors) seen.errors.insert(cut(error.path) + " | " + error.message);
  seen.files_seen = out.files_seen;
  return seen;
}

// Runs a scan that is never cancelled and checks that the live counters end at the same numbers as
// the result. Tests that need to set the cancel flag call scan_library themselves.
scan::ScanOutput walk(const std::vector<fs::path>& roots, const scan::KnownFiles& known = {},
                      const scan::WalkOptions& options = {}) {
  std::atomic<bool> cancel{false};
  ScanProgress progress;
  auto out = scan::scan_library(roots, known, cancel, progress, options);
  EXPECT_EQ(progress.files_seen.load(), out.files_seen);
  // parsed counts songs only: a file that was read but gave an error row is in files_seen, not
  // here.
  EXPECT_EQ(progress.parsed.load(), out.songs.size());
  return out;
}

TEST(LibraryWalk, WhichFilesAreSongsAndWhichFoldersAreRead) {
  struct Case {
    const char* why;
    // A std::function rather than a plain function pointer, because the case with eight levels
    // captures deep8.
    std::function<void(const SongTree&)> build;
    std::set<std::string> songs;
    std::set<std::string> errors;
    // Regular files of any kind count, so a cover and a JSON file beside one song make 3. Files in
    // folders that are not entered do not count, and neither do FIFOs.
    std::uint64_t files_seen;
  };
  const std::string deep8 = "1/2/3/4/5/6/7/8/";
  const Case cases[] = {
      {"a hidden folder is not entered, a hidden song file is a song",
       [](const SongTree& t) { t.song(".git/a.txt"), t.song(".song.txt"); }, {".song.txt"}, {}, 1},
      {"eight folder levels are read, the ninth is not",
       [&](const SongTree& t) { t.song(deep8 + "a.txt"), t.song(deep8 + "9/b.txt"); }, {deep8 + "a.txt"}, {}, 1},
      {"the name decides, without letter case; song.json is not a song",
       [](const SongTree& t) { t.song("Song.TXT"), t.file("song.json", "{}"), t.file("cover.jpg", "x"); },
       {"Song.TXT"}, {}, 3},
      {"a header without note lines is an error row",
       [](const SongTree& t) { t.file("empty.txt", "#TITLE:x\n#ARTIST:y\n#BPM:300\nE\n"); }, {},
       {"empty.txt | empty.txt: song has no notes"}, 1},
      {"a link to a song is indexed under the link's path; a linked folder is not entered",
       [](const SongTree& t) {
         // Beside the walked root but still inside the temporary directory, which is why the loop
         // below puts the tree in a music subfolder. The link's target can then be found only
         // through the link.
         const auto outside = t.at("../outside");
         fs::create_directories(outside);
         SongTree(outside).song("real.txt"), SongTree(outside).song("sub/inner.txt");
         t.link("linked.txt", outside / "real.txt"), t.link("folder", outside / "sub");
       },
       {"linked.txt"}, {}, 1},
      {"a FIFO, also behind a link, is neither counted nor opened",
       [](const SongTree& t) { t.fifo("x.txt"), t.link("y.txt", t.at("x.txt")), t.song("ok.txt"); }, {"ok.txt"}, {}, 1},
      {"a folder name that is not UTF-8 makes an error row with U+FFFD; such a file name is no song",
       [](const SongTree& t) { t.song("bad\xff/song.txt"), t.song("\xfe.txt"); }, {},
       {"bad\uFFFD/song.txt | song.txt: path is not valid UTF-8"}, 2},
  };
  for (const auto& c : cases) {
    // A new directory for every case, so files from one case cannot be counted in the next.
    tarlumen::testing::TempDir dir;
    const SongTree tree(dir.path() / "music");
    tree.folder("");
    c.build(tree);
    const auto seen = relative(walk({tree.root()}), tree.root());
    EXPECT_EQ(seen.songs, c.songs) << c.why;
    EXPECT_EQ(seen.errors, c.errors) << c.why;
    EXPECT_EQ(seen.files_seen, c.files_seen) << c.why;
  }
}

TEST(LibraryWalk, LinkedSongTakesTheTargetsSizeAndTime) {
  tarlumen::testing::TempDir dir;
  const SongTree tree(dir.path());
  const auto target = tree.song("store/real.txt");
  // The link is created afterwards and has a recent time of its own, so finding 1'600'000'000 in
  // the row shows that the time was taken from the target.
  tree.set_mtime(target, 1'600'000'000);
  tree.link("music/linked.txt", target);
  const auto out = walk({tree.at("music")});
  ASSERT_EQ(out.songs.size(), 1u);
  EXPECT_EQ(out.songs[0].file_size, fs::file_size(target));
  EXPECT_EQ(out.songs[0].file_mtime, 1'600'000'000);
}

TEST(LibraryWalk, MissingNestedAndRepeatedRoots) {
  tarlumen::testing::TempDir dir;
  const SongTree tree(dir.path());
  tree.song("music/a.txt"), tree.song("music/inner/b.txt");
  tarlumen::testing::LogCapture capture;
  // The inner folder comes before the outer one, so merging must not depend on the order of the
  // roots. With and without the trailing slash, music is the same folder.
  const auto out = walk({tree.at("music/inner"), tree.at("gone"), tree.at("music/"), tree.at("music")});
  EXPECT_EQ(out.songs.size(), 2u) << "the inner folder and the repeat are walked once, as the outer folder";
  ASSERT_EQ(out.folder_errors.size(), 1u);
  EXPECT_EQ(out.folder_errors[0].path, tree.at("gone").native());
  EXPECT_EQ(out.folder_errors[0].message, "folder cannot be read: entity not found");
  EXPECT_EQ(capture.once("directory cannot be read").field("dir"), tree.at("gone").native());
  const auto finished = capture.once("library scan finished");
  EXPECT_EQ(finished.field("files_seen"), "2");
  // A folder that cannot be read goes to folder_errors and is not part of this number, which stays
  // 0 although one root is missing. The roots field counts the roots as given, 4, before nested
  // and repeated ones are merged.
  EXPECT_EQ(finished.field("errors"), "0");
  EXPECT_EQ(capture.once("library scan started").field("roots"), "4");
}

TEST(LibraryWalk, UnchangedFilesAreNeitherOpenedNorHashed) {
  tarlumen::testing::TempDir dir;
  const SongTree tree(dir.path());
  const auto same = tree.song("same.txt");
  const auto moved = tree.song("moved.txt");
  const auto old_rules = tree.song("old_rules.txt");
  const auto failed = tree.file("failed.txt", "not a song");
  // All four files get the same time, so any difference from the known entries comes from the
  // table below and not from when the files were written.
  for (const auto& p : {same, moved, old_rules, failed}) tree.set_mtime(p, 1'700'000'000);
  scan::KnownFiles known;
  const auto size_of = [](const fs::path& p) { return static_cast<std::uint64_t>(fs::file_size(p)); };
  // A file is skipped only if size, time and index version all match its entry. Here same matches
  // fully, moved is known with a time one second earlier, and old_rules differs only in its
  // version.
  known[same.native()] = {size_of(same), 1'700'000'000, storage::INDEX_VERSION};
  known[moved.native()] = {size_of(moved), 1'699'999'999, storage::INDEX_VERSION};
  // One above the current version, so any other version leads to a new read, not just a lower one.
  known[old_rules.native()] = {size_of(old_rules), 1'700'000'000, storage::INDEX_VERSION + 1};
  known[failed.native()] = {size_of(failed), 1'700'000'000, storage::INDEX_VERSION};  // its error row stays
  std::vector<std::string> indexed;
  scan::WalkOptions options;
  // Notes the file name and then calls the real indexer, so the list shows exactly which files
  // were opened while the scan's result stays genuine. The list has no lock and relies on the
  // calls not overlapping.
  options.index = [&](const fs::path& path, std::uint64_t size, std::int64_t mtime) {
    indexed.push_back(path.filename().native());
    return scan::index_song_file(path, size, mtime);
  };
  const auto out = walk({tree.root()}, known, options);
  std::sort(indexed.begin(), indexed.end());
  EXPECT_EQ(indexed, (std::vector<std::string>{"moved.txt", "old_rules.txt"}));
  std::vector<std::string> unchanged = out.unchanged;
  std::sort(unchanged.begin(), unchanged.end());
  EXPECT_EQ(unchanged, (std::vector<std::string>{failed.native(), same.native()}));
  EXPECT_EQ(out.skipped_unchanged, 2u);
  // failed.txt would give an error if it were read again. The walk only lists it as unchanged, and
  // whoever uses the result has to keep the error row already stored.
  EXPECT_TRUE(out.errors.empty());
}

TEST(LibraryWalk, StopsAtTheFileLimitAndWhenCancelled) {
  // Pins the default, since the tests that set a limit use a tiny one.
  EXPECT_EQ(scan::WalkOptions{}.file_limit, 200000u);
  tarlumen::testing::TempDir dir;
  const SongTree tree(dir.path());
  // The limit is on files, not on songs, so these six are enough to reach it; with g.txt the
  // folder holds seven.
  for (int i = 0; i < 6; ++i) tree.file("f" + std::to_string(i) + ".bin", "x");
  tree.song("g.txt");
  {
    tarlumen::testing::LogCapture capture;
    scan::WalkOptions options;
    options.file_limit = 6;  // the seventh file is not counted
    const auto out = walk({tree.root()}, {}, options);
    EXPECT_TRUE(out.stopped_at_limit);
    EXPECT_EQ(out.files_seen, 6u);
    EXPECT_TRUE(out.songs.empty());
    EXPECT_EQ(capture.once("library scan stopped at the file limit").field("limit"), "6");
  }
  std::atomic<bool> cancel{false};
  ScanProgress progress;
  scan::WalkOptions options;
  int calls = 0;
  // A second song beside g.txt, so there is still one to read when the first sets the flag. One
  // call in total shows that the flag is checked before the next file is indexed.
  tree.song("h.txt");
  options.index = [&](const fs::path& path, std::uint64_t size, std::int64_t mtime) {
    ++calls;
    cancel = true;  // the owner stops the scan while the first song is read
    return scan::index_song_file(path, size, mtime);
  };
  const auto out = scan::scan_library({tree.root()}, {}, cancel, progress, options);
  EXPECT_TRUE(out.cancelled);
  EXPECT_EQ(calls, 1);
}

TEST(IndexSongFile, RowFromTheSongAndItsMediaFiles) {
  tarlumen::testing::TempDir dir;
  const SongTree tree(dir.path());
  const auto path = tree.file("a/song.txt", testing::ultrastar_song("Title", "Artist", 4, "song.mp3", "cover.jpg"));
  tree.file("a/song.mp3", "ID3");
  // 11 and 22 are deliberately not the file's real size and time. They come back unchanged in the
  // row, so the caller's values are used and the file is not asked again.
  const auto indexed = scan::index_song_file(path, 11, 22);
  ASSERT_TRUE(indexed) << indexed.error();
  EXPECT_EQ(indexed->title, "Title");
  EXPECT_EQ(indexed->artist, "Artist");
  EXPECT_EQ(indexed->format, "ultrastar");
  EXPECT_DOUBLE_EQ(indexed->duration, 0.75);  // no end time: the last note ends at beat 15, 0.05 s a beat
  ASSERT_TRUE(indexed->range);
  EXPECT_EQ(indexed->range->low, 60);
  EXPECT_EQ(indexed->range->high, 63);
  EXPECT_EQ(indexed->audio_path, tree.at("a/song.mp3").native());
  EXPECT_FALSE(indexed->cover_path) << "a cover that does not exist gives none; the song is still indexed";
  EXPECT_EQ(indexed->language, "English");
  EXPECT_EQ(indexed->year, 1999);
  EXPECT_EQ(indexed->file_size, 11u);
  EXPECT_EQ(indexed->file_mtime, 22);
  // The same arguments build the same text as the file on disk, so the expected hash covers the
  // complete file contents, header and notes alike.
  const std::string bytes = testing::ultrastar_song("Title", "Artist", 4, "song.mp3", "cover.jpg");
  EXPECT_EQ(indexed->hash, scan::fnv1a_hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
}

// Known answers for the hash. FNV-1a xors each byte in before it multiplies; the reverse order,
// FNV-1, would give other values for "a" and "foobar". The text form is lower case hex without a
// prefix.
TEST(IndexSongFile, FnvOneA64) {
  const auto hex = [](std::string_view s) {
    return scan::fnv1a_hex({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
  };
  EXPECT_EQ(hex(""), "cbf29ce484222325");
  EXPECT_EQ(hex("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(hex("foobar"), "85944171f73967e8");
}

TEST(ExistingFile, OnlyRegularFilesThatStayInTheSongFolder) {
  tarlumen::testing::TempDir dir;
  const SongTree tree(dir.path());
  const auto folder = tree.folder("song");
  tree.file("song/cover.jpg", "x");
  tree.file("song/art/back.jpg", "x");
  tree.file("secret.txt", "x");
  tree.link("song/linked.jpg", tree.at("song/cover.jpg"));
  // Points at the directory above the song folder, so escape/secret.txt names a regular file that
  // does exist. It has to be refused for where it lies, not because it is missing.
  tree.link("song/escape", dir.path());
  tree.fifo("song/pipe.jpg");
  struct Case {
    std::optional<fs::path> media;
    bool found;
    const char* why;
  };
  const Case cases[] = {
      {std::nullopt, false, "no path"},
      {folder / "cover.jpg", true, "a regular file beside the song"},
      {folder / "art/back.jpg", true, "a regular file in a subfolder"},
      {folder / "missing.jpg", false, "nothing there"},
      {folder / "art", false, "a folder"},
      {folder / "pipe.jpg", false, "a FIFO is no file"},
      {folder / "linked.jpg", false, "the name is a link, even to a file beside it"},
      {folder / "escape/secret.txt", false, "a folder link leads outside the song folder"},
  };
  for (const auto& c : cases) {
    const auto found = scan::existing_file(c.media, folder);
    EXPECT_EQ(found.has_value(), c.found) << c.why;
    if (found) {
      // The path comes back as it was given. The nullopt case never gets here, because it expects
      // no result.
      EXPECT_EQ(*found, c.media->native()) << c.why;
    }
  }
  // A relative path is made absolute against the current folder.
  const auto previous = fs::current_path();
  // The current folder is shared by the whole process. The check that follows is an EXPECT, so the
  // old folder is restored even if it fails.
  fs::current_path(folder);
  EXPECT_EQ(scan::existing_file(fs::path("cover.jpg"), fs::path()), (folder / "cover.jpg").native());
  fs::current_path(previous);
}

}  // namespace
}  // namespace tarlumen::app::library
