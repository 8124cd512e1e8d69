// The song folder of an import: its name from artist and title, and reserving it by creating it.
#include <array>
#include <string>
#include <string_view>

#include "library/import.hpp"
#include "library/platform/files.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::app::library::import {
namespace {

// Names that Windows keeps for devices, in any case; a folder so named cannot be used there.
constexpr std::array<std::string_view, 22> kDeviceNames{
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

// Builds a song folder's name from artist and title, then claims it by creating the folder. One
// writer takes both texts in turn, so they share a single character budget and a long artist
// leaves less room for the title. free_dir expects the finished name and only appends numbers to
// it.
struct NameWriter {
  std::string name;
  // Counts code points, not bytes, so a name in a non-Latin script may take more bytes than
  // kDirNameMaxChars.
  std::size_t chars = 0;

  bool full() const { return chars >= kDirNameMaxChars; }
  void add(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size() && !full()) {
      const std::size_t start = i;
      const char32_t cp = text::next_char(utf8, i);
      if (text::is_alphanumeric(cp)) {
        name.append(utf8.substr(start, i - start));
        ++chars;
      } else if (!name.empty() && name.back() != '-') {
        // Reached only when the name has text and no dash at its end, so leading symbols vanish
        // and a run gives one dash.
        name += '-';
        ++chars;
      }
    }
  }
};

}  // namespace

std::string dir_name(std::string_view artist, std::string_view title) {
  NameWriter writer;
  writer.add(text::trim(artist));
  // The blank becomes the dash between the parts, or nothing when the artist is empty: "A & B" and
  // "Song (live)" give "A-B-Song-live" once the last dash is cut.
  writer.add(" ");
  writer.add(text::trim(title));
  std::string name = std::move(writer.name);
  while (!name.empty() && name.back() == '-') name.pop_back();
  if (name.empty()) return "song";
  const std::string lower = text::to_lower(name);
  for (const auto device : kDeviceNames) {
    // The whole name must match, in any case: "Aux" becomes "song-Aux", "aux-1" stays.
    if (lower == device) return "song-" + name;
  }
  return name;
}

std::expected<std::filesystem::path, FileError> free_dir(const std::filesystem::path& songs_dir,
                                                         const std::string& name) {
  // Creating the folder is itself the test for a free name, so two imports cannot both claim one.
  const auto attempt = [&](const std::string& candidate) -> std::expected<std::filesystem::path, FileError> {
    const auto path = songs_dir / candidate;
    auto created = platform::create_new_folder(path);
    if (!created) return std::unexpected(FileError{created.error().message(), created.error().already_exists()});
    return path;
  };
  auto first = attempt(name);
  // Only a taken name leads to the next candidate; any other error would recur, so it is returned
  // at once.
  if (first || !first.error().already_exists) return first;
  for (int number = kFirstNumberedName; number <= kLastNumberedName; ++number) {
    auto numbered = attempt(name + "-" + std::to_string(number));
    if (numbered || !numbered.error().already_exists) return numbered;
  }
  return std::unexpected(FileError{"no free directory name", true});
}

}  // namespace tarlumen::app::library::import
