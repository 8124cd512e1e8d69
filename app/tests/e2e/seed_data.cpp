// seed_data DATA_DIR [options]: fills a data folder for the end-to-end runs through the
// storage API alone (the same calls the program makes), or reports its table counts as JSON.
//   --no-profile        no profile (songs are still written unless --no-songs)
//   --no-songs          an empty library
//   --lang ru|en        the profile's language (ru)
//   --theme CODE        the profile's theme (dark)
//   --report            only print {"profiles": n, "sessions": n, ...} and change nothing
//   -h, --help          print the usage and change nothing
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "library/scan.hpp"
#include "settings.hpp"
#include "tarlumen/core/song.hpp"
#include "tarlumen/formats/json.hpp"
#include "tarlumen/storage/storage.hpp"

namespace {

using namespace tarlumen;

// Seconds, like the other timestamps here. Whole division by kDay gives a day number: kNow / kDay
// is 20451, with 33,600 s of that day gone, so adding an hour to kNow stays within the same day.
constexpr std::int64_t kNow = 1'767'000'000;  // a fixed moment, so every seeded folder is alike
constexpr std::int64_t kDay = 86'400;

struct Options {
  std::filesystem::path dir;
  bool profile = true;
  bool songs = true;
  bool report = false;
  app::Language lang = app::Language::Ru;
  app::Theme theme = app::Theme::Dark;
};

constexpr const char* kUsage =
    "usage: seed_data DATA_DIR [--no-profile] [--no-songs] [--lang ru|en] [--theme CODE] [--report]\n";

// The returned 2 becomes the exit status for a bad command line or a folder that can't be created;
// failures after that point exit with 1.
int usage(const std::string& problem) {
  std::cerr << "seed_data: " << problem << "\n" << kUsage;
  return 2;
}

// Unwraps a storage result or ends the program with status 1, so callers can use the value
// directly. std::exit does not unwind the stack, so locals such as main's db are not destroyed on
// that path.
template <typename T>
T need(std::expected<T, storage::StorageError> result, const char* what) {
  if (!result) {
    std::cerr << "seed_data: " << what << ": " << result.error().message() << "\n";
    std::exit(1);
  }
  return std::move(*result);
}
// Calls that yield no value need their own overload, since the template's return statement cannot
// move out of a void result. Being a non-template, it is preferred when both would match.
void need(std::expected<void, storage::StorageError> result, const char* what) {
  if (!result) {
    std::cerr << "seed_data: " << what << ": " << result.error().message() << "\n";
    std::exit(1);
  }
}

// base is the lowest MIDI note of the song; make_song reaches at most four semitones above it.
struct SeedSong {
  const char* title;
  const char* artist;
  std::uint8_t base;
};

// Builds four phrases of four notes from fixed arithmetic, so the same seed gives the same song. A
// phrase starts every 5 s from 2.0 s and its notes a second apart: the last note (p = 3, n = 3)
// starts at 20.0 s and ends at 20.8 s.
core::Song make_song(const SeedSong& seed) {
  std::vector<core::Phrase> phrases;
  const char* syllables[] = {"La ", "la ", "lu ", "li"};
  for (int p = 0; p < 4; ++p) {
    std::vector<core::Note> notes;
    for (int n = 0; n < 4; ++n) {
      core::Note note;
      note.syllable = syllables[n];
      note.start = 2.0 + p * 5.0 + n * 1.0;
      note.duration = 0.8;
      // The pattern shifts by one step per phrase and wraps after five: with base 60, the first
      // phrase is 60, 61, 62, 63 and the last is 63, 64, 60, 61.
      note.midi = static_cast<std::uint8_t>(seed.base + (p + n) % 5);
      notes.push_back(note);
    }
    phrases.push_back(*core::Phrase::create(std::move(notes)));
  }
  core::SongMeta meta;
  meta.title = seed.title;
  meta.artist = seed.artist;
  meta.language = "en";
  meta.year = 2020;
  return *core::Song::create(std::move(meta), std::nullopt, {*core::Track::create(std::move(phrases))});
}

// Each song is written to disk first and then indexed from that file, so its row describes what is
// really there. The database is touched only after all the songs have been indexed.
void seed_songs(storage::Storage& db, const std::filesystem::path& root) {
  const SeedSong seeds[] = {{"Morning Light", "Nadia Vale", 60}, {"Paper Boats", "Aurora Fields", 57},
                            {"Slow River", "The Quiet Hours", 55}, {"Северный ветер", "Белая река", 59}};
  std::vector<storage::IndexedSong> indexed;
  int i = 0;
  for (const SeedSong& seed : seeds) {
    const std::filesystem::path folder = root / std::string("song").append(std::to_string(i++));
    std::filesystem::create_directories(folder);
    const core::Song song = make_song(seed);
    auto text = formats::json::write_song(song, folder);
    if (!text) {
      std::cerr << "seed_data: write_song: " << text.error().message() << "\n";
      std::exit(1);
    }
    const std::filesystem::path file = folder / "song.tarlumen.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file. A named stream still open here could leave file_size below with too small a number.
    std::ofstream(file, std::ios::binary) << *text;
    const auto size = std::filesystem::file_size(file);
    auto row = app::library::scan::index_song_file(file, size, kNow);
    if (!row) {
      std::cerr << "seed_data: index " << file << ": " << row.error() << "\n";
      std::exit(1);
    }
    indexed.push_back(std::move(*row));
  }
  need(db.add_library_root(root.string(), kNow), "add_library_root");
  // The root is passed as the same string that was registered just above; keep the two identical.
  need(db.apply_scan(indexed, {}, {}, {root.string()}, kNow), "apply_scan");
}

// Creates the profile first because its id keys the settings, ranges, sessions and achievements
// that follow. All times count back from kNow, so the history looks the same in every folder.
void seed_profile(storage::Storage& db, const Options& options) {
  const storage::Profile profile = need(db.create_profile(options.lang == app::Language::En ? "Alex" : "Саша", kNow - 40 * kDay), "create_profile");
  app::ProfileSettings settings;
  settings.lang = options.lang;
  settings.theme = options.theme;
  settings.wizard_done = true;
  need(db.set_profile_settings(profile.id, app::settings::to_json(settings)), "set_profile_settings");
  need(db.set_app_state("active_profile_id", std::to_string(profile.id)), "set_app_state");
  need(db.record_range(profile.id, 50, 69, kNow - 30 * kDay), "record_range");
  need(db.record_range(profile.id, 48, 72, kNow - 3 * kDay), "record_range");

  const std::vector<storage::SongRow> songs = need(db.list_songs(profile.id), "list_songs");
  for (int s = 0; s < 12; ++s) {
    storage::NewSession session;
    session.profile = profile.id;
    // Every third session (s = 2, 5, 8, 11) is an exercise, which gives eight songs and four
    // exercises. With an empty library all twelve are exercises, and the modulo by songs.size()
    // below is never reached.
    const bool song = !songs.empty() && s % 3 != 2;
    session.mode = song ? storage::SessionMode::Song : storage::SessionMode::Exercise;
    if (song) session.song_id = songs[static_cast<std::size_t>(s) % songs.size()].id;
    if (!song) session.exercise_code = "scale_major";
    session.difficulty = s % 2 == 0 ? "medium" : "easy";
    // One session a day, oldest first: s = 0 falls twelve days before kNow and s = 11 one day
    // before, each shifted an hour later.
    session.started_at = kNow - (12 - s) * kDay + 3600;
    session.duration_s = 95.0;
    session.score = static_cast<std::uint32_t>(5200 + s * 310);
    // Rises from 0.55 to 0.88 over the twelve sessions, staying below the fixed best phrase
    // accuracy of 0.9.
    session.accuracy = 0.55F + 0.03F * static_cast<float>(s);
    session.max_combo = static_cast<std::uint32_t>(8 + s);
    session.best_phrase_accuracy = 0.9F;
    session.xp = 120;
    need(db.insert_session(session), "insert_session");
    // The day number comes from the session's own start, so practice time lands on the day it was
    // sung.
    need(db.add_practice_seconds(profile.id, static_cast<std::int32_t>(session.started_at / kDay), 95.0),
         "add_practice_seconds");
  }
  // The total of 1440 is twelve sessions of 120 xp, so change it together with the loop. The
  // streak's day, 20450, is the day of the last session (s = 11).
  need(db.update_profile_progress(profile.id, 12 * 120, storage::StreakState{5, static_cast<std::int32_t>(kNow / kDay) - 1, std::nullopt}),
       "update_profile_progress");
  need(db.unlock_achievement(profile.id, "first_song", kNow - 11 * kDay), "unlock_achievement");
  need(db.unlock_achievement(profile.id, "combo_50", kNow - 4 * kDay), "unlock_achievement");
}

// Sessions, achievements and ranges are listed per profile, so their counts are summed over the
// profiles. Everything is fetched before printing starts: a failed query exits with nothing on
// standard output.
int report(storage::Storage& db) {
  const auto profiles = need(db.list_profiles(), "list_profiles");
  std::size_t sessions = 0, achievements = 0, ranges = 0;
  for (const auto& profile : profiles) {
    sessions += need(db.list_sessions(profile.id, 1'000'000, 0), "list_sessions").size();
    achievements += need(db.list_achievements(profile.id), "list_achievements").size();
    ranges += need(db.range_history(profile.id), "range_history").size();
  }
  const auto songs = need(db.list_songs(std::nullopt), "list_songs");
  const auto roots = need(db.list_library_roots(), "list_library_roots");
  std::cout << "{\"profiles\": " << profiles.size() << ", \"sessions\": " << sessions << ", \"songs\": " << songs.size()
            << ", \"library_roots\": " << roots.size() << ", \"achievements\": " << achievements
            << ", \"range_history\": " << ranges << "}\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Help is looked for among all the arguments before anything else is judged, so it wins even
  // beside an unknown option and returns before a folder is created.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage;
      return 0;
    }
  }
  if (argc < 2) return usage("a data folder is needed");
  // An option in the folder's place is a mistake, not a folder to create ("./-x" names one).
  if (argv[1][0] == '-') return usage(std::string("unknown option ").append(argv[1]));
  options.dir = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-profile") {
      options.profile = false;
    } else if (arg == "--no-songs") {
      options.songs = false;
    } else if (arg == "--report") {
      options.report = true;
    } else if (arg == "--lang" && i + 1 < argc) {
      // ++i consumes the code, so the loop does not read it as an option. A trailing --lang with
      // no code fails the condition above and is reported as an unknown option.
      const auto lang = app::settings::language_from_code(argv[++i]);
      if (!lang) return usage("unknown language");
      options.lang = *lang;
    } else if (arg == "--theme" && i + 1 < argc) {
      const auto theme = app::settings::theme_from_code(argv[++i]);
      if (!theme) return usage("unknown theme");
      options.theme = *theme;
    } else {
      return usage(std::string("unknown option ").append(arg));
    }
  }
  // With an error_code the call reports failure instead of throwing; a folder that already exists
  // is no error.
  std::error_code ec;
  std::filesystem::create_directories(options.dir, ec);
  if (ec) return usage(std::string("cannot create ").append(options.dir.string()).append(": ").append(ec.message()));
  storage::Storage db = need(storage::Storage::open(options.dir / "tarlumen.db"), "open");
  // Returns before either seeding step, so the seeding options have no effect together with
  // --report.
  if (options.report) return report(db);
  // Songs go in before the profile, because seed_profile lists the library to attach its sessions
  // to songs.
  if (options.songs) seed_songs(db, options.dir / "seed_songs");
  if (options.profile) seed_profile(db, options);
  return 0;
}
