/*
 * Queues changes to the stored song folders and starts the checks that precede an insert. Adding
 * and removing both request the write first, then the list, then a new scan; a list requested
 * earlier could lack the change. The write replies are kept by the App, so closing the dialog does
 * not lose them.
 */
#include "screens/library/folders.hpp"

#include <ctime>
#include <utility>

#include "app.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app::screens::library {
namespace {

void reread_roots(RootsLoad& roots, App& app) { roots.start(app::library::request_roots(app.db)); }

}  // namespace

FoldersDialog FoldersDialog::open(App& app) {
  FoldersDialog dialog;
  reread_roots(dialog.roots, app);
  return dialog;
}

void FoldersDialog::start_add(std::string path, App& app) {
  // Drops the old handle before the new check is spawned; emplace alone would spawn first.
  add_task.reset();
  add_task.emplace(app::library::spawn_add_root(app.pool, std::move(path)));
}

void FoldersDialog::apply_added_root(std::string root, RootsLoad& roots, App& app) {
  const auto added_at = static_cast<std::int64_t>(std::time(nullptr));
  app.pending_replies.push_back(app.db.request(db::add_library_root_job(std::move(root), added_at)));
  reread_roots(roots, app);
  app.restart_library_scan();
}

void FoldersDialog::remove_root(std::string root, RootsLoad& roots, App& app) {
  app.pending_replies.push_back(app.db.request(db::remove_library_root_job(std::move(root))));
  reread_roots(roots, app);
  app.restart_library_scan();
}

}  // namespace tarlumen::app::screens::library
