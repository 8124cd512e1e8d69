// The walk of the library folders: folder order, depth and hidden-folder rules, links, the
// file limit, the unchanged test, and the log lines of one walk.
#include <algorithm>
#include <utility>

#include "library/platform/files.hpp"
#include "library/scan.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/formats/source.hpp"

namespace tarlumen::app::library::scan {
namespace {

namespace fs = std::filesystem;
using platform::EntryKind;

// For logs and error rows, where the text must be valid UTF-8. Lookups among the known files use
// the native path instead, because a repaired text could differ from the real name.
std::string path_text(const fs::path& path) { return text::to_valid_utf8(path.native()); }
std::string name_text(const fs::path& path) { return text::to_valid_utf8(path.filename().native()); }

// Only absolute folders are walked. A blank text (a damaged or hand-edited database) has no
// components and would otherwise swallow every other folder as lying inside it, and a
// relative one would walk whatever folder the program was started in.
std::vector<fs::path> usable_roots(const std::vector<fs::path>& roots) {
  std::vector<fs::path> usable;
  for (const auto& root : roots) {
    if (root.is_absolute()) {
      usable.push_back(root);
    } else {
      log::warn(kLogTarget, "library folder is not usable", {{"path", path_text(root)}});
    }
  }
  return usable;
}

// The received folders in their order, without repeats and without folders inside another.
std::vector<fs::path> walked_roots(const std::vector<fs::path>& received) {
  const std::vector<fs::path> roots = usable_roots(received);
  // Folders are compared component by component, not as strings, so "/music2" does not count as
  // lying inside "/music".
  std::vector<std::vector<fs::path>> parts;
  parts.reserve(roots.size());
  for (const auto& root : roots) parts.push_back(platform::components(root));
  std::vector<fs::path> kept;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    bool drop = false;
    for (std::size_t j = 0; j < roots.size() && !drop; ++j) {
      if (i == j) continue;
      const auto& inner = parts[i];
      const auto& outer = parts[j];
      // Skips the pair unless the outer folder's components all begin the inner one's. Given
      // "/m/a", "/m", "/m", the first is dropped as nested, the second is kept, and the third is
      // dropped as a repeat of an earlier one.
      if (inner.size() < outer.size() || !std::equal(outer.begin(), outer.end(), inner.begin())) continue;
      // Strictly inside another folder, or equal to an earlier one.
      drop = inner.size() > outer.size() || j < i;
    }
    if (!drop) kept.push_back(roots[i]);
  }
  return kept;
}

// The state of one scan across all its folders: the output and the file count carry over from root
// to root, so the limit holds for the whole scan. It keeps references to its arguments and must
// not outlive them.
class Walk {
 public:
  Walk(const KnownFiles& known, const std::atomic<bool>& cancel, ScanProgress& progress, const WalkOptions& options)
      : known_(known), cancel_(cancel), progress_(progress), options_(options) {}

  // False when the whole walk has to end (cancelled or at the limit).
  bool walk_root(const fs::path& root) {
    // An explicit stack in place of recursion. All entries of a folder are handled before any of
    // its subfolders is opened, and the subfolder pushed last is read next. The root goes in
    // directly, so the hidden-name rule does not apply to it.
    std::vector<std::pair<fs::path, std::uint32_t>> stack{{root, 0}};
    while (!stack.empty()) {
      if (cancelled()) return false;
      // Moved into locals before the pop, which destroys the element; later pushes may also
      // reallocate the stack while the folder is still in use.
      auto [folder, depth] = std::move(stack.back());
      stack.pop_back();
      auto listing = platform::list_folder(folder, [&](const platform::FileError& error) {
        log::debug(kLogTarget, "directory entry cannot be read", {{"dir", path_text(folder)}, {"error", error.message()}});
      });
      if (!listing) {
        log::debug(kLogTarget, "directory cannot be read",
                   {{"dir", path_text(folder)}, {"error", listing.error().message()}});
        // Only an unreadable library folder is reported to the user's error list; an unreadable
        // subfolder is just logged, and the walk goes on in both cases.
        if (depth == 0) {
          out.folder_errors.push_back(ScanError{
              path_text(folder), "folder cannot be read: " + std::string(listing.error().kind_text()), 0, 0});
        }
        continue;
      }
      for (const platform::FolderEntry& entry : *listing) {
        if (cancelled()) return false;
        if (!classify(entry, depth, stack)) return false;
      }
    }
    return true;
  }

  ScanOutput out;

 private:
  bool cancelled() {
    // Relaxed order is enough, as the flag guards no other data. It is checked before each folder
    // and each entry, so a file already being indexed is finished first.
    if (!cancel_.load(std::memory_order_relaxed)) return false;
    out.cancelled = true;
    return true;
  }

  // Only regular files are files: a FIFO, socket or device, also behind a link, is skipped
  // without being counted, so nothing ever opens it.
  bool classify(const platform::FolderEntry& entry, std::uint32_t depth,
                std::vector<std::pair<fs::path, std::uint32_t>>& stack) {
    std::optional<platform::EntryInfo> info = entry.info;
    if (!info) return true;
    if (info->kind == EntryKind::SymbolicLink) {
      // From here the target's kind, size and time count, while the path stays the link's own. Not
      // following folder links also keeps a link to a parent from sending the walk in circles.
      info = entry.target;  // linked folders are never entered
      if (!info || info->kind != EntryKind::RegularFile) return true;
    }
    if (info->kind == EntryKind::Directory) {
      // Entries of a root have depth 0, so a folder found at depth 7 is pushed as 8 and still
      // read, while one found at depth 8 is not.
      if (depth >= kMaxDepth) return true;
      const std::string name = name_text(entry.path);
      // Only folders are tested for a leading dot; a regular file with such a name is still
      // counted.
      if (!name.empty() && name.front() == '.') return true;
      stack.emplace_back(entry.path, depth + 1);
      return true;
    }
    if (info->kind != EntryKind::RegularFile) return true;
    return file(entry.path, info->size, info->mtime);
  }

  bool file(const fs::path& path, std::uint64_t size, std::int64_t mtime) {
    // Tested before counting, so exactly file_limit files pass without the flag; it takes one more
    // file to set it and end the walk.
    if (out.files_seen >= options_.file_limit) {
      out.stopped_at_limit = true;
      return false;
    }
    ++out.files_seen;
    progress_.files_seen.fetch_add(1, std::memory_order_relaxed);
    // Files that are not songs have already been counted, so they use up the limit too.
    if (!formats::source::detect_format(path)) return true;
    // Must come before the lookup and the indexer, since from here on the native path serves as
    // the text of rows and keys.
    if (!text::is_valid_utf8(path.native())) {
      const std::string name = name_text(path);
      log::debug(kLogTarget, "song file path is not UTF-8", {{"file", name}});
      out.errors.push_back(ScanError{path_text(path), name + ": path is not valid UTF-8", size, mtime});
      return true;
    }
    const std::string& text = path.native();
    if (const auto found = known_.find(text); found != known_.end()) {
      const KnownFile& k = found->second;
      // All three must match. A raised INDEX_VERSION therefore has every known song file it meets
      // read again, even when the file itself has not changed.
      if (k.file_size == size && k.file_mtime == mtime && k.index_version == storage::INDEX_VERSION) {
        out.unchanged.push_back(text);
        ++out.skipped_unchanged;
        return true;
      }
    }
    auto indexed = options_.index ? options_.index(path, size, mtime) : index_song_file(path, size, mtime);
    if (indexed) {
      out.songs.push_back(std::move(*indexed));
      progress_.parsed.fetch_add(1, std::memory_order_relaxed);
    } else {
      const std::string name = name_text(path);
      log::debug(kLogTarget, "song file skipped", {{"file", name}, {"reason", indexed.error()}});
      // A failed file keeps its size and time in the error row and does not end the walk.
      out.errors.push_back(ScanError{text, name + ": " + indexed.error(), size, mtime});
    }
    return true;
  }

  const KnownFiles& known_;
  const std::atomic<bool>& cancel_;
  ScanProgress& progress_;
  const WalkOptions& options_;
};

}  // namespace

std::uint64_t elapsed_ms_since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // A zero or negative difference gives 0, so the unsigned cast cannot wrap; the rest is cut down
  // to whole milliseconds, 1999 microseconds giving 1.
  if (elapsed.count() <= 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

ScanOutput scan_library(const std::vector<fs::path>& roots, const KnownFiles& known, const std::atomic<bool>& cancel,
                        ScanProgress& progress, const WalkOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  log::debug(kLogTarget, "library scan started", {{"roots", roots.size()}, {"known", known.size()}});
  Walk walk(known, cancel, progress, options);
  for (const fs::path& root : walked_roots(roots)) {
    // False means cancelled or at the limit, so the remaining folders are left unread as well.
    // What was gathered so far is still returned.
    if (!walk.walk_root(root)) break;
  }
  ScanOutput out = std::move(walk.out);
  out.elapsed_ms = elapsed_ms_since(start);
  const std::uint64_t parsed = out.songs.size();
  log::info(kLogTarget, "library scan finished",
            {{"files_seen", out.files_seen},
             {"parsed", parsed},
             {"skipped_unchanged", out.skipped_unchanged},
             {"errors", out.errors.size()},
             {"elapsed_ms", out.elapsed_ms},
             {"cancelled", out.cancelled}});
  if (out.stopped_at_limit) log::warn(kLogTarget, "library scan stopped at the file limit", {{"limit", options.file_limit}});
  // Skipped files count as songs here, so the slowness warning also covers a scan that finds
  // little new. At 1000 songs and 5001 ms it is logged, at 1001 songs it is not.
  const std::uint64_t songs = parsed + out.skipped_unchanged;
  if (songs <= 1000 && out.elapsed_ms > 5000) {
    log::warn(kLogTarget, "library scan is slower than expected", {{"elapsed_ms", out.elapsed_ms}, {"songs", songs}});
  }
  return out;
}

}  // namespace tarlumen::app::library::scan
