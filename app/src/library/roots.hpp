// Library folders as the user adds them: a typed or picked folder is checked on a task-pool
// thread and becomes the normalised root text that the library_roots table keeps.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/root_error.hpp"
#include "workers/db.hpp"
#include "workers/pool.hpp"

namespace tarlumen::app::library {

inline constexpr const char* kRootsLogTarget = "tarlumen_app::screens::library";

// The normalised root text, or why there is none.
using RootCheck = std::expected<std::string, RootError>;

// A folder path as a root text: absolute (relative paths join the current folder, normalised
// without resolving links), valid UTF-8, and without trailing separators unless nothing but
// separators is left ("/" stays "/"). None when the path cannot be made absolute (logged at
// DEBUG) or is not valid UTF-8. Shared by every place that stores a library folder.
std::optional<std::string> root_path_text(const std::filesystem::path& path);

// The check of a new library folder: it must exist (links followed) and be a folder; the result
// is its root_path_text. Reads the file system only.
RootCheck add_root_job(const std::filesystem::path& path);

// The dialogs' requests: the stored roots from the database thread, and the check of a new
// folder on the task pool (a failure is logged as "task failed").
workers::DbReply<std::vector<std::string>> request_roots(workers::DbWorker& db);
workers::TaskHandle<RootCheck> spawn_add_root(workers::TaskPool& pool, std::filesystem::path path);

}  // namespace tarlumen::app::library
