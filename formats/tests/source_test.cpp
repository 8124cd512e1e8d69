// Song file loading: format from the name, size limits at the boundary, what may be read from
// a song folder, and the reader dispatch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures.hpp"
#include "tarlumen/formats/json.hpp"
#include "tarlumen/formats/source.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::formats {
namespace {

using testing::TempDir;
using testing::UltraStarText;

TEST(DetectFormat, ByFileName) {
  const std::vector<std::pair<std::filesystem::path, std::optional<SongFormat>>> cases = {
      {"/a/Song.TXT", SongFormat::UltraStar},
      {"a.b.txt", SongFormat::UltraStar},
      {"..txt", SongFormat::UltraStar},
      {"/a/SONG.TARLUMEN.JSON", SongFormat::Json},
      {".tarlumen.json", SongFormat::Json},
      {"ПЕСНЯ.TXT", SongFormat::UltraStar},
      {"song.json", std::nullopt},
      {"song.mid", std::nullopt},
      {".txt", std::nullopt},
      {"txt", std::nullopt},
      {"song.txt.bak", std::nullopt},
      {"/a/", std::nullopt},
      {"..", std::nullopt},
      {"", std::nullopt},
      {"bad\xFF.txt", std::nullopt},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(source::detect_format(path), format) << path;
  EXPECT_EQ(format_name(SongFormat::UltraStar), "ultrastar");
  EXPECT_EQ(format_name(SongFormat::Json), "tarlumen_json");
}

TEST(LoadSong, UnsupportedTypeAndMissingFile) {
  EXPECT_EQ(source::load_song("/songs/song.json").error().message(), "unsupported file type: song.json");
  EXPECT_EQ(source::load_song("/songs/").error().message(), "unsupported file type: ");
  const TempDir dir;
  const auto missing = source::load_song(dir.path() / "gone.txt");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message().starts_with("file cannot be read: gone.txt: ")) << missing.error().message();
}

TEST(LoadSong, UltraStarSizeLimitAtTheBoundary) {
  const TempDir dir;
  std::string text = UltraStarText::song().note(':', 0, 4, 0).line("E").str() + "\n";
  text.resize(source::kUltraStarLimit, ' ');
  const auto path = dir.write("song.txt", text);
  const auto loaded = source::load_song_file(path, SongFormat::UltraStar);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->bytes.size(), source::kUltraStarLimit);
  EXPECT_EQ(loaded->format, SongFormat::UltraStar);
  EXPECT_EQ(loaded->song.audio(), dir.path() / "song.mp3");

  text.push_back(' ');
  dir.write("song.txt", text);
  EXPECT_EQ(source::load_song_file(path, SongFormat::UltraStar).error().message(),
            "file is too large: 2097153 bytes, limit 2097152");
  // The same file is well within the JSON limit, where it fails as JSON instead.
  EXPECT_TRUE(source::load_song_file(path, SongFormat::Json).error().is<FormatError::InvalidJson>());
}

TEST(LoadSong, JsonSizeLimitAtTheBoundary) {
  const TempDir dir;
  std::string text(R"({"format": "tarlumen", "version": 1, "meta": {"title": "t", "artist": "a"},
    "tracks": [{"phrases": [{"notes": [[1, 1, 60, "normal"]]}]}]})");
  text.resize(source::kJsonLimit, '\n');  // trailing white space is allowed
  const auto path = dir.write("big.tarlumen.json", text);
  const auto loaded = source::load_song_file(path, SongFormat::Json);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_TRUE(loaded->warnings.empty());
  text.push_back('\n');
  dir.write("big.tarlumen.json", text);
  EXPECT_EQ(source::load_song(path).error().message(), "file is too large: 20971521 bytes, limit 20971520");
}

TEST(LoadSong, ReadsJsonAndKeepsWarningsOfUltraStar) {
  tarlumen::testing::LogCapture capture;
  const TempDir dir;
  const auto us = dir.write("a.txt", UltraStarText().header("BPM", "100").note(':', 0, 4, 0).line("junk").str());
  const auto loaded = source::load_song_file(us, SongFormat::UltraStar);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->warnings.size(), 4u);  // junk line, no audio, no title, no artist
  const auto log = capture.once("song loaded");
  EXPECT_EQ(log.field("format"), "ultrastar");
  EXPECT_EQ(log.field("file"), "a.txt");
  EXPECT_EQ(log.field("notes"), "1");
  EXPECT_EQ(log.field("warnings"), "4");

  const auto text = json::write_song(loaded->song, dir.path());
  ASSERT_TRUE(text) << text.error().message();
  const auto js = dir.write("song.tarlumen.json", *text);
  const auto song = source::load_song(js);
  ASSERT_TRUE(song) << song.error().message();
  EXPECT_EQ(song->note_count(), 1u);
}

TEST(ReadFile, OnlyRegularFilesAndNeverPastTheLimit) {
  const TempDir dir;
  // A FIFO named like a song: opening it for reading would wait for a writer.
  const auto fifo = dir.path() / "fifo.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(source::load_song_file(fifo, SongFormat::UltraStar).error().message(),
            "file cannot be read: fifo.txt: not a regular file");
  EXPECT_EQ(source::read_file("/dev/zero", 10).error().message(), "file cannot be read: zero: not a regular file");
  // A link to an endless device named like a song is followed and refused the same way.
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.txt");
  EXPECT_EQ(source::load_song(dir.path() / "zero.txt").error().message(),
            "file cannot be read: zero.txt: not a regular file");
  std::filesystem::create_directory(dir.path() / "folder.txt");
  EXPECT_EQ(source::read_file(dir.path() / "folder.txt", 10).error().message(),
            "file cannot be read: folder.txt: Is a directory");

  // A file that says it is empty but delivers more (it grows while being read) still stops at
  // the limit: /proc files report size 0.
  if (std::filesystem::exists("/proc/self/maps")) {
    const auto grown = source::read_file("/proc/self/maps", 10);
    ASSERT_FALSE(grown);
    const auto* too_large = grown.error().get<FormatError::TooLarge>();
    ASSERT_NE(too_large, nullptr);
    EXPECT_EQ(too_large->limit, 10u);
    EXPECT_EQ(too_large->size, 11u);
  }
  const auto exact = dir.write("ten.txt", "0123456789");
  EXPECT_EQ(source::read_file(exact, 10)->size(), 10u);
  EXPECT_TRUE(source::read_file(exact, 9).error().is<FormatError::TooLarge>());
}

}  // namespace
}  // namespace tarlumen::formats
