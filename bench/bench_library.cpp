// Seeding of the shared benchmark library.
#include "bench_library.hpp"

#include <expected>
#include <stdexcept>
#include <string>

#include "tarlumen/core/log.hpp"

namespace tarlumen::bench {

using namespace tarlumen::storage;

// Builds the data the storage benchmarks measure against: a database opened with no log sinks, and
// synthetic songs and sessions derived from a running index, so repeated runs seed the same
// values. seed_library creates the profiles first, stores the output of library() through
// apply_scan, reads the song ids back, and only then inserts sessions, because a session needs
// both a profile id and a song id. The caller owns the Storage and gets the created ids in
// SeededLibrary.
Storage open_quiet(const std::filesystem::path& path) {
  tarlumen::log::set_sinks({});
  auto db = Storage::open(path);
  if (!db) throw std::runtime_error(db.error().message());
  return std::move(*db);
}

std::vector<IndexedSong> library(int count) {
  std::vector<IndexedSong> songs;
  songs.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    IndexedSong s;
    s.path = "/music/artist " + std::to_string(i % 500) + "/song " + std::to_string(i) + ".txt";
    s.hash = "sha256:" + std::to_string(i * 7919);
    s.format = "ultrastar";
    s.title = "Song " + std::to_string(i);
    s.artist = "Artist " + std::to_string(i % 500);
    s.duration = 180.0 + i % 60;
    s.range = NoteRange{static_cast<std::uint8_t>(45 + i % 10), static_cast<std::uint8_t>(70 + i % 10)};
    s.difficulty = static_cast<std::uint8_t>(i % 10);
    s.audio_path = "/music/song " + std::to_string(i) + ".mp3";
    s.language = "English";
    s.year = static_cast<std::uint16_t>(1960 + i % 60);
    s.file_size = 4000 + static_cast<std::uint64_t>(i);
    s.file_mtime = 1700000000 + i;
    songs.push_back(std::move(s));
  }
  return songs;
}

NewSession attempt(std::int64_t profile, std::int64_t song, int i) {
  NewSession s;
  s.profile = profile;
  s.song_id = song;
  s.difficulty = i % 3 == 0 ? "easy" : i % 3 == 1 ? "medium" : "hard";
  s.started_at = 1700000000 + i;
  s.duration_s = 200.0;
  // Keeps the score within 0 to 10000 while spreading it: i = 300 gives 11100 % 10001 = 1099.
  s.score = static_cast<std::uint32_t>((i * 37) % 10001);
  s.accuracy = 0.75F;
  s.max_combo = static_cast<std::uint32_t>(i % 90);
  s.best_phrase_accuracy = 0.8F;
  s.xp = 40;
  s.details_json = R"({"phrases":[0.8,0.9,0.7]})";
  return s;
}

SeededLibrary seed_library(Storage& db) {
  SeededLibrary seeded;
  for (int p = 0; p < PROFILES; ++p) {
    seeded.profiles.push_back(db.create_profile("Singer " + std::to_string(p), p).value().id);
  }
  seeded.regular = db.create_profile("Regular", 99).value().id;
  (void)db.apply_scan(library(SONGS), {}, {}, {"/music"}, 1);
  // Ids come from the listing rather than from library(), so songs follows the listing's order and
  // songs[k] need not be "Song k".
  const auto rows = db.list_songs(std::nullopt).value();
  for (const auto& row : rows) seeded.songs.push_back(row.id);
  (void)db.transaction([&](Storage& s) -> std::expected<void, StorageError> {
    for (int i = 0; i < SESSIONS; ++i) {
      // 7 shares no factor with 10,000, so 10,000 consecutive sessions touch each song once and
      // the full run gives each song ten. Changing SONGS to a multiple of 7 would leave songs
      // without sessions.
      const auto song = seeded.songs[static_cast<std::size_t>((i * 7) % SONGS)];
      // The first 1,000 go to the regular singer; the other 99,000 split evenly, 12,375 per heavy
      // profile.
      const auto who = i < 1000 ? seeded.regular : seeded.profiles[static_cast<std::size_t>(i % PROFILES)];
      if (auto id = s.insert_session(attempt(who, song, i)); !id) {
        return std::unexpected(id.error());
      }
    }
    return {};
  });
  return seeded;
}

}  // namespace tarlumen::bench
