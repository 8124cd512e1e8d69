// Song folders built in code for the library tests and the scan benchmark: UltraStar texts of
// a chosen size, and a tree helper that makes files, folders, links and FIFOs under one root
// and moves last-write times by whole seconds.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarlumen::app::testing {

// An UltraStar song with `notes` sung notes in phrases of eight (BPM 300, a beat of 0.05 s).
// Media headers are left out when empty.
inline std::string ultrastar_song(std::string_view title, std::string_view artist, int notes = 4,
                                  std::string_view audio = "song.mp3", std::string_view cover = "cover.jpg") {
  std::string text = "#TITLE:" + std::string(title) + "\n#ARTIST:" + std::string(artist) + "\n";
  if (!audio.empty()) text += "#MP3:" + std::string(audio) + "\n";
  if (!cover.empty()) text += "#COVER:" + std::string(cover) + "\n";
  text += "#LANGUAGE:English\n#YEAR:1999\n#BPM:300\n#GAP:0\n";
  for (int i = 0; i < notes; ++i) {
    const int beat = i * 4;
    text += ": " + std::to_string(beat) + " 3 " + std::to_string(60 + i % 12) + " la\n";
    if (i % 8 == 7 && i + 1 < notes) text += "- " + std::to_string(beat + 3) + "\n";
  }
  text += "E\n";
  return text;
}

// Files under one root folder, named by paths relative to it.
class SongTree {
 public:
  explicit SongTree(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path at(const std::string& relative) const { return root_ / relative; }

  std::filesystem::path file(const std::string& relative, std::string_view content) const {
    const auto path = at(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    return path;
  }
  std::filesystem::path song(const std::string& relative, std::string_view title = "Song",
                             std::string_view artist = "Artist") const {
    return file(relative, ultrastar_song(title, artist));
  }
  std::filesystem::path folder(const std::string& relative) const {
    const auto path = at(relative);
    std::filesystem::create_directories(path);
    return path;
  }
  std::filesystem::path link(const std::string& relative, const std::filesystem::path& target) const {
    const auto path = at(relative);
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::create_symlink(target, path);
    return path;
  }
  std::filesystem::path fifo(const std::string& relative) const {
    const auto path = at(relative);
    std::filesystem::create_directories(path.parent_path());
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    return path;
  }
  // Sets the last-write time to whole Unix seconds (links are not followed).
  void set_mtime(const std::filesystem::path& path, std::int64_t unix_seconds) const {
    const struct timespec times[2] = {{static_cast<time_t>(unix_seconds), 0}, {static_cast<time_t>(unix_seconds), 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) throw std::runtime_error("utimensat failed");
  }
  std::int64_t mtime(const std::filesystem::path& path) const {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("lstat failed");
    return static_cast<std::int64_t>(st.st_mtim.tv_sec);
  }

 private:
  std::filesystem::path root_;
};

}  // namespace tarlumen::app::testing
