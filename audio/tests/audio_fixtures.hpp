// Audio files for the decoder, feeder and transport tests, generated on first use with the
// ffmpeg command-line tool into one temporary folder per test binary (removed at exit).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::audio::fixtures {

namespace fs = std::filesystem;

inline const fs::path& folder() {
  static const tarlumen::testing::TempDir dir;
  return dir.path();
}

inline bool run_ffmpeg(const std::string& args, const fs::path& out) {
  const std::string cmd = "ffmpeg -nostdin -v error -y " + args + " '" + out.string() + "'";
  return std::system(cmd.c_str()) == 0;
}

inline std::vector<char> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_all(const fs::path& p, const std::vector<char>& bytes) {
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A 10.5 s stereo chirp at 44.1 kHz (each instant differs, so positions can be compared).
inline const char* chirp_source =
    "-f lavfi -i \"aevalsrc=0.4*sin(2*PI*(200+40*t)*t)|0.3*sin(2*PI*(330+25*t)*t):s=44100:d=10.5\"";

// WAV with `seconds` declared in its header; the file is extended sparsely to that size so
// the container believes it (8 kHz mono 16-bit).
inline bool make_declared_wav(const fs::path& out, double seconds) {
  if (!run_ffmpeg("-f lavfi -i \"sine=frequency=440:sample_rate=8000:duration=0.2\" -bitexact", out)) return false;
  std::vector<char> d = read_all(out);
  const std::string data = "data";
  auto it = std::search(d.begin(), d.end(), data.begin(), data.end());
  if (it == d.end()) return false;
  const std::size_t at = static_cast<std::size_t>(it - d.begin());
  const auto bytes = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds * 8000) * 2);
  const std::uint32_t riff = bytes + static_cast<std::uint32_t>(at + 8 - 8);
  std::memcpy(&d[at + 4], &bytes, 4);
  std::memcpy(&d[4], &riff, 4);
  write_all(out, d);
  fs::resize_file(out, at + 8 + bytes);
  return true;
}

// A CBR MP3 without tags whose frames 10, 20 and 30 (or all frames) have their side
// information overwritten, so that exactly those packets fail to decode.
inline bool make_corrupt_mp3(const fs::path& out, bool all) {
  if (!run_ffmpeg("-f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=2\" -ac 2 -b:a 128k "
                  "-write_xing 0 -id3v2_version 0 -f mp3",
                  out)) {
    return false;
  }
  std::vector<char> d = read_all(out);
  std::size_t pos = 0;
  int index = 0;
  while (pos + 4 <= d.size()) {
    const auto* h = reinterpret_cast<const unsigned char*>(&d[pos]);
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    const int bitrate_kbps = 128;  // MPEG-1 layer III, 44.1 kHz
    const std::size_t len = 144 * bitrate_kbps * 1000 / 44100 + ((h[2] >> 1) & 1);
    if (all || index == 10 || index == 20 || index == 30) {
      for (std::size_t i = 4; i < 36 && pos + i < d.size(); ++i) d[pos + i] = static_cast<char>(0xFF);
    }
    pos += len;
    ++index;
  }
  write_all(out, d);
  return true;
}

inline bool make(const std::string& name, const fs::path& out) {
  const std::string ext = fs::path(name).extension().string();
  if (name.starts_with("chirp.")) return run_ffmpeg(std::string(chirp_source), out);
  if (name == "short.wav") {
    return run_ffmpeg("-f lavfi -i \"sine=frequency=1000:sample_rate=48000:duration=0.5\" -ac 2", out);
  }
  if (name == "truncated.wav") {
    const fs::path full = folder() / "truncated-full.wav";
    if (!run_ffmpeg("-f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=1\" -ac 2 -bitexact", full)) return false;
    std::vector<char> d = read_all(full);
    d.resize(44 + 4 * 30000 + 3);  // cut inside a packet and inside a frame
    write_all(out, d);
    return true;
  }
  if (name == "corrupt.mp3") return make_corrupt_mp3(out, false);
  if (name == "all_corrupt.mp3") return make_corrupt_mp3(out, true);
  if (name == "six.wav") {
    return run_ffmpeg("-f lavfi -i \"aevalsrc=0.1|0.2|0.3|0.4|0.5|0.6:s=48000:d=0.5:c=5.1\"", out);
  }
  if (name == "iec61937.spdif") {  // AC-3 wrapped for a digital link: its container cannot seek
    return run_ffmpeg("-f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=2\" -ac 2 -c:a ac3 -f spdif", out);
  }
  if (name == "too_long.wav") return make_declared_wav(out, 1800.5);
  if (name == "too_long.mka") {  // silence compresses to almost nothing
    return run_ffmpeg("-f lavfi -i \"anullsrc=r=8000:cl=mono\" -t 1800.5 -c:a flac", out);
  }
  if (name == "exactly_1800.wav") return make_declared_wav(out, 1800.0);
  if (name == "not_audio.mp3") {
    std::ofstream(out) << "this is a text file, not audio\n";
    return true;
  }
  if (name == "video_only.mkv") {
    return run_ffmpeg("-f lavfi -i \"color=c=red:s=16x16:d=0.2\" -c:v mjpeg", out);
  }
  if (name == "layout_change.mp3") {
    const fs::path mono = folder() / "part-mono.mp3", stereo = folder() / "part-stereo.mp3";
    const std::string opts = " -write_xing 0 -id3v2_version 0 -f mp3";
    if (!run_ffmpeg("-f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=0.5\" -ac 1" + opts, mono) ||
        !run_ffmpeg("-f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=0.5\" -ac 2" + opts, stereo)) {
      return false;
    }
    std::vector<char> a = read_all(mono), b = read_all(stereo);
    a.insert(a.end(), b.begin(), b.end());
    write_all(out, a);
    return true;
  }
  (void)ext;
  return false;
}

// The path of a fixture, made on first use; fails the test when it cannot be made.
inline fs::path path(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, bool> made;
  std::lock_guard lock(mutex);
  const fs::path out = folder() / name;
  auto [it, inserted] = made.try_emplace(name, false);
  if (inserted) it->second = make(name, out);
  EXPECT_TRUE(it->second) << "cannot make fixture " << name;
  return out;
}

}  // namespace tarlumen::audio::fixtures
