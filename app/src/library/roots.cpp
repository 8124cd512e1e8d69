#include "library/roots.hpp"

#include <utility>

#include "library/platform/files.hpp"
#include "library/task_failure.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app::library {

std::optional<std::string> root_path_text(const std::filesystem::path& path) {
  auto absolute = platform::absolute_path(path);
  if (!absolute) {
    log::debug(kRootsLogTarget, "library root cannot be made absolute", {{"error", absolute.error().message()}});
    return std::nullopt;
  }
  std::string text = absolute->native();
  if (!text::is_valid_utf8(text)) return std::nullopt;
  std::size_t end = text.size();
  while (end > 0 && platform::is_separator(text[end - 1])) --end;
  if (end > 0) text.resize(end);  // only separators: the file-system root stays as it is
  return text;
}

RootCheck add_root_job(const std::filesystem::path& path) {
  const auto info = path.empty() ? std::nullopt : platform::target_info(path);
  if (!info || info->kind != platform::EntryKind::Directory) return std::unexpected(RootError::FolderNotFound);
  auto text = root_path_text(path);
  // The lexical form can name another folder than the one just checked ("link/.." is the
  // target's parent on the disk, the link's own parent on paper): then the folder checked is
  // stored, with its links resolved.
  std::error_code ec;
  if (text && !std::filesystem::equivalent(path, *text, ec)) {
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    text = ec ? std::nullopt : root_path_text(resolved);
  }
  if (!text) return std::unexpected(RootError::FolderNotFound);
  return std::move(*text);
}

workers::DbReply<std::vector<std::string>> request_roots(workers::DbWorker& db) {
  return db.request(workers::library_roots_job());
}

workers::TaskHandle<RootCheck> spawn_add_root(workers::TaskPool& pool, std::filesystem::path path) {
  return pool.spawn([path = std::move(path)]() -> RootCheck {
    RootCheck checked = add_root_job(path);
    if (!checked) log_task_failure(error_words(checked.error()));
    return checked;
  });
}

}  // namespace tarlumen::app::library
