// A profile with saved attempts, achievements and range measurements for the progress screen's
// tests and pictures, seeded through the Storage API.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/time.hpp"
#include "tarlumen/storage/storage.hpp"

namespace tarlumen::app::testing {

struct ProgressSeed {
  int sessions = 0;
  std::vector<std::string> achievements;  // codes, unlocked a day apart
  std::vector<std::array<std::uint8_t, 2>> ranges;  // low, high; oldest first
  std::string lang = "en";
  std::string extra_settings;  // more JSON members, each with a leading comma
};

inline ProgressSeed seed_of(int sessions, std::vector<std::string> achievements = {},
                            std::vector<std::array<std::uint8_t, 2>> ranges = {}, std::string lang = "en") {
  ProgressSeed seed;
  seed.sessions = sessions;
  seed.achievements = std::move(achievements);
  seed.ranges = std::move(ranges);
  seed.lang = std::move(lang);
  return seed;
}

inline constexpr std::int64_t kSeedTime = 1'700'000'000;  // 14.11.2023

// Creates the active profile "Anna" (1450 XP, a streak of 5 that counts today), a song and
// what `seed` asks for. Returns the profile id.
inline std::int64_t seed_progress(storage::Storage& db, const ProgressSeed& seed) {
  const auto profile = db.create_profile("Anna", 1000).value();
  (void)db.set_app_state("active_profile_id", std::to_string(profile.id)).value();
  (void)db.set_profile_settings(profile.id, R"({"wizard_done": true, "lang": ")" + seed.lang + "\"" +
                                                seed.extra_settings + "}")
      .value();
  const std::int32_t today = platform::time::day_number(platform::time::today());
  (void)db.update_profile_progress(profile.id, 1450, storage::StreakState{5, today, std::nullopt}).value();
  storage::IndexedSong s;
  s.path = "/music/blue.txt";
  s.hash = "h1";
  s.format = "ultrastar";
  s.title = "Blue Morning";
  s.artist = "The Lanterns";
  s.duration = 60.0;
  storage::IndexedSong gone = s;
  gone.path = "/music/gone.txt";
  gone.hash = "h2";
  gone.title = "Gone";
  (void)db.apply_scan({s, gone}, {}, {}, {"/music"}, 500).value();
  std::int64_t song_id = 0;
  std::int64_t gone_id = 0;
  const std::vector<storage::SongRow> songs = db.list_songs(std::nullopt).value();
  for (const storage::SongRow& row : songs) (row.title == "Gone" ? gone_id : song_id) = row.id;
  static constexpr std::array<std::string_view, 5> kCodes = {"hold", "scale_major", "siren", "scale_minor", "vibrato"};
  static constexpr std::array<std::string_view, 3> kDifficulties = {"easy", "medium", "hard"};
  for (int i = 0; i < seed.sessions; ++i) {
    storage::NewSession n;
    n.profile = profile.id;
    if (i % 4 == 3) {
      n.mode = storage::SessionMode::Exercise;
      n.exercise_code = std::string(kCodes[static_cast<std::size_t>(i / 4) % kCodes.size()]);
    } else {
      n.song_id = i % 11 == 5 ? gone_id : song_id;
    }
    n.difficulty = std::string(kDifficulties[static_cast<std::size_t>(i) % kDifficulties.size()]);
    n.started_at = kSeedTime + static_cast<std::int64_t>(i) * 3600;
    n.duration_s = 60.0;
    n.score = static_cast<std::uint32_t>((i * 937 + 4200) % 10001);
    n.accuracy = static_cast<float>(n.score) / 10000.0F;
    if (auto id = db.insert_session(n); !id) throw std::runtime_error("insert_session " + std::to_string(i) + ": " + id.error().message());
  }
  // The second song leaves the library; its attempts stay.
  (void)db.apply_scan({s}, {}, {}, {"/music"}, 600).value();
  std::int64_t at = kSeedTime;
  for (const std::string& code : seed.achievements) {
    (void)db.unlock_achievement(profile.id, code, at).value();
    at += 86400;
  }
  at = kSeedTime;
  for (const auto& [low, high] : seed.ranges) {
    (void)db.record_range(profile.id, low, high, at).value();
    at += 7 * 86400;
  }
  return profile.id;
}

}  // namespace tarlumen::app::testing
