#include "library/media_path.hpp"

#include <algorithm>
#include <vector>

#include "library/platform/files.hpp"

namespace tarlumen::app::library {
namespace {

bool strictly_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto inner = platform::components(path);
  const auto outer = platform::components(folder);
  return inner.size() > outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

}  // namespace

bool usable_media_file(const std::filesystem::path& media, const std::filesystem::path& song_folder) {
  const auto itself = platform::entry_info(media);
  if (!itself || itself->kind != platform::EntryKind::RegularFile) return false;  // links end here too
  // A plain name directly in the song folder cannot lead elsewhere: its only link could be the
  // final component, refused above.
  const auto name = media.filename();
  if (media.parent_path() == song_folder && !name.empty() && name != "." && name != "..") return true;
  const auto folder = platform::resolved_path(song_folder);
  const auto resolved = platform::resolved_path(media);
  return folder && resolved && strictly_inside(*resolved, *folder);
}

}  // namespace tarlumen::app::library
