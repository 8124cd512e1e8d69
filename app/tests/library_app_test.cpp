// The library end to end inside the App: a real database thread and task pool, the folders
// dialog's add and remove, scans restarted by them, and the lists the App keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app_fixture.hpp"
#include "library_fixtures.hpp"
#include "screens/library/folders.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app {
namespace {

using testing::pump_until;

using namespace std::chrono_literals;
using screens::library::FoldersDialog;

TEST(LibraryInTheApp, AddTouchRescanAndRemoveAFolder) {
  testing::AppHarness h;
  h.start();
  App& app = *h.app;
  const testing::SongTree tree(h.dir.path() / "music");
  tree.song("a/one.txt", "One"), tree.song("b/two.txt", "Two");
  tree.fifo("x.txt");  // must never block the scan

  app.library.request_songs(app.db, app.active_profile_id());
  app.restart_library_scan();
  ASSERT_TRUE(pump_until(app, [&] { return app.library.songs.is_loaded() && !app.library.scan_task; }));
  EXPECT_TRUE(app.library.songs.value()->empty()) << "no folder yet";
  const auto before = app.library.generation;

  FoldersDialog dialog = FoldersDialog::open(app);
  // The dialog is a local here, so pumping the App does not poll its root list; the condition has
  // to do it.
  ASSERT_TRUE(pump_until(app, [&] {
    dialog.roots.poll();
    return dialog.roots.is_loaded();
  }));
  EXPECT_TRUE(dialog.roots.value()->empty());
  dialog.start_add(tree.root().native() + "/", app);
  // Three layers: the optional is empty until the task has answered, the outer expected fails when
  // the worker did, and the inner RootCheck holds the root's path or the reason it was refused.
  std::optional<std::expected<library::RootCheck, workers::WorkerError>> checked;
  ASSERT_TRUE(pump_until(app, [&] { return (checked = dialog.add_task->poll()).has_value(); }));
  ASSERT_TRUE(*checked);
  ASSERT_TRUE(**checked) << error_words((*checked)->error());
  // The slash added to the typed path is gone from the checked one, so the same folder gets one
  // spelling.
  EXPECT_EQ(***checked, tree.root().native());

  FoldersDialog::apply_added_root(***checked, dialog.roots, app);
  // Adding a root restarts the scan, and the App still has replies to take in after it, so both
  // must be finished before the songs are counted.
  ASSERT_TRUE(pump_until(app, [&] {
    dialog.roots.poll();
    return dialog.roots.is_loaded() && !app.library.scan_task && app.pending_replies.empty();
  }));
  EXPECT_EQ(*dialog.roots.value(), std::vector<std::string>{tree.root().native()});
  // Two and not three: the FIFO has a .txt name but is no song.
  ASSERT_EQ(app.library.songs.value()->size(), 2u);
  EXPECT_GT(app.library.generation, before);
  ASSERT_TRUE(app.library.last_scan);
  EXPECT_EQ(app.library.last_scan->parsed, 2u);

  const auto one = tree.at("a/one.txt");
  // Only the last-write time changes, and the next scan parses that one file again while the
  // untouched one is kept without parsing.
  tree.set_mtime(one, tree.mtime(one) + 2);
  app.restart_library_scan();
  ASSERT_TRUE(pump_until(app, [&] { return !app.library.scan_task; }));
  EXPECT_EQ(app.library.last_scan->parsed, 1u);
  EXPECT_EQ(app.library.songs.value()->size(), 2u);

  FoldersDialog::remove_root(tree.root().native(), dialog.roots, app);
  ASSERT_TRUE(pump_until(app, [&] {
    dialog.roots.poll();
    return dialog.roots.is_loaded() && !app.library.scan_task && app.pending_replies.empty();
  }));
  EXPECT_TRUE(dialog.roots.value()->empty());
  EXPECT_TRUE(app.library.songs.value()->empty()) << "the removed folder's songs are missing after the scan";
  EXPECT_TRUE(h.host->toasts.empty());
}

TEST(LibraryInTheApp, AnotherProfileReloadsALoadedListAndAFailedCheckIsFolderNotFound) {
  testing::AppHarness h;
  h.start();
  App& app = *h.app;
  app.apply_profile(std::nullopt);
  EXPECT_FALSE(app.library.reload) << "a list never asked for is not loaded for a profile";
  app.library.request_songs(app.db, std::nullopt);
  ASSERT_TRUE(pump_until(app, [&] { return app.library.songs.is_loaded(); }));
  storage::Profile profile;
  profile.id = 5;
  // The reload must be set within the call; nothing is pumped before it is checked.
  app.apply_profile(profile);
  ASSERT_TRUE(app.library.reload);
  EXPECT_EQ(app.library.reload->profile, 5);

  tarlumen::testing::LogCapture capture;
  // Built without open, so no root list is requested; start_add needs none to check a path.
  FoldersDialog dialog;
  dialog.start_add((h.dir.path() / "nothing").native(), app);
  std::optional<std::expected<library::RootCheck, workers::WorkerError>> checked;
  ASSERT_TRUE(pump_until(app, [&] { return (checked = dialog.add_task->poll()).has_value(); }));
  // The job itself ran, so the outer expected has a value and the refusal is in the inner one.
  EXPECT_EQ(**checked, std::unexpected(library::RootError::FolderNotFound));
  EXPECT_EQ(capture.once("task failed").field("error"), "folder not found");
}

}  // namespace
}  // namespace tarlumen::app
