// MIDI import fixtures: small Standard MIDI files written in code and a folder to import from.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "../../formats/tests/fixtures.hpp"

namespace tarlumen::app::testing {

using formats::testing::MidiWriter;

// A format-1 file: a conductor track with the tempo (and, when given, a text event as notation
// programs write it), then one track per entry of `tracks`: its name and its number of notes,
// each note a lyric "la" when `lyrics` is set.
struct MidiTrackSpec {
  std::string name;
  int notes = 4;
  bool lyrics = true;
};

inline std::vector<std::uint8_t> midi_bytes(const std::vector<MidiTrackSpec>& tracks, bool conductor_text = false) {
  MidiWriter w;
  w.track().tempo(0, 500000);  // 120 bpm
  if (conductor_text) w.text(0, "Engraved by hand");
  w.end(0);
  for (const auto& spec : tracks) {
    w.track();
    if (!spec.name.empty()) w.name(0, spec.name);
    std::uint32_t tick = 0;
    for (int i = 0; i < spec.notes; ++i, tick += 480) {
      const auto key = static_cast<std::uint8_t>(60 + i % 12);
      if (spec.lyrics) w.lyric(tick, "la");
      w.on(tick, key).off(tick + 400, key);
    }
    w.end(tick);
  }
  return w.bytes();
}

// The bytes padded with an unknown chunk to exactly `size` bytes.
inline std::vector<std::uint8_t> padded_to(std::vector<std::uint8_t> bytes, std::size_t size) {
  const std::size_t pad = size - bytes.size() - 8;
  bytes.insert(bytes.end(), {'X', 'X', 'X', 'X', static_cast<std::uint8_t>(pad >> 24), static_cast<std::uint8_t>(pad >> 16),
                             static_cast<std::uint8_t>(pad >> 8), static_cast<std::uint8_t>(pad)});
  bytes.resize(size, 0);
  return bytes;
}

inline std::filesystem::path write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A sparse file of `size` bytes: its metadata says the size, the disk holds nothing.
inline std::filesystem::path sized_file(const std::filesystem::path& path, std::uintmax_t size) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).put('a');
  std::filesystem::resize_file(path, size);
  return path;
}

// The names inside a folder, sorted; empty when it does not exist.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tarlumen::app::testing
