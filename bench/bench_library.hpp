// The song library the storage and database-worker benchmarks share: a quiet database and
// 10,000 songs with 100,000 sessions seeded into it (in a testing::TempDir of the benchmark).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tarlumen/storage/storage.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::bench {

inline constexpr int SONGS = 10000;
inline constexpr int SESSIONS = 100000;
inline constexpr int PROFILES = 8;

// Opens (creates) the database with logging switched off; throws on failure.
storage::Storage open_quiet(const std::filesystem::path& path);

// `count` indexed songs by 500 artists.
std::vector<storage::IndexedSong> library(int count);

// The i-th finished attempt of `profile` on `song`.
storage::NewSession attempt(std::int64_t profile, std::int64_t song, int i);

struct SeededLibrary {
  std::vector<std::int64_t> profiles;  // heavy singers, about 12,400 sessions each
  std::int64_t regular = 0;            // 1,000 sessions
  std::vector<std::int64_t> songs;
};

// Fills an empty database with SONGS songs and SESSIONS sessions of PROFILES + 1 profiles.
SeededLibrary seed_library(storage::Storage& db);

}  // namespace tarlumen::bench
