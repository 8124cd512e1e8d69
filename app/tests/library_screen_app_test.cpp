// The library screen end to end: real screens, database, task pool and a small song folder.
// A query and Down x 3 then Enter open the pre-start screen with that song; the folders
// dialog adds a typed path (listed last, the scan restarted); Escape closes the dialog and a
// second Escape leaves the screen.
#include <gtest/gtest.h>

#include <imgui.h>

#include <thread>

#include "library_fixtures.hpp"
#include "screens/library/screen.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"

namespace tarlumen::app {
namespace {

using screens::library::LibraryScreen;
using testing::ScreenHarness;

// Frames until `done` holds (each frame pumps the App), at most about 10 s.
template <typename F>
bool frames_until(ScreenHarness& h, F done) {
  for (int i = 0; i < 1000; ++i) {
    h.frame();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Types into the focused text field, as the window's text input would.
void type_text(ScreenHarness& h, const std::string& text) {
  h.context.make_current();
  ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
  h.frame();
}

TEST(LibraryScreenApp, QueryKeysOpenAndTheFoldersDialog) {
  ScreenHarness h;
  const testing::SongTree tree(h.dir.path() / "music");
  for (int i = 0; i < 6; ++i) tree.song("s" + std::to_string(i) + "/song.txt", "Blue " + std::to_string(i), "Band " + std::to_string(i));
  tree.song("other/song.txt", "Red", "Zed");
  const testing::SongTree extra(h.dir.path() / "extra");
  extra.song("x/song.txt", "Green", "Yard");
  h.start([&](AppDeps&, storage::Storage& storage) { ASSERT_TRUE(storage.add_library_root(tree.root().string(), 1)); });
  h.set_language(Language::En);
  h.app->library.request_songs(h.app->db, h.app->active_profile_id());
  h.app->restart_library_scan();
  // A screen below, so that leaving the library has somewhere to go.
  h.open(ScreenId::MainMenu);
  h.app->navigate(Navigation::open(ScreenId::Library));
  auto screen = [&] { return dynamic_cast<LibraryScreen*>(h.app->current.screen.get()); };
  ASSERT_NE(screen(), nullptr);
  ASSERT_TRUE(frames_until(h, [&] {
    const auto* rows = h.app->library.songs.value();
    return !h.app->library.scan_task && rows != nullptr && rows->size() == 7;
  }));

  screen()->query = "blue";
  h.frames(2);
  ASSERT_EQ(screen()->view.size(), 6U);
  h.frame({}, {ui::Key::Down, ui::Key::Down, ui::Key::Down});
  const auto& rows = *h.app->library.songs.value();
  const std::int64_t want = rows[screen()->view[3]].id;
  EXPECT_EQ(rows[screen()->view[3]].title, "Blue 3");
  h.frame({}, {ui::Key::Enter});
  ASSERT_EQ(h.app->current_id(), ScreenId::PreStart);
  EXPECT_EQ(h.app->current.argument, want);
  h.app->navigate(Navigation::close());
  ASSERT_EQ(h.app->current_id(), ScreenId::Library);

  // The folders dialog: a typed path and Enter start the check; the new root comes last.
  h.app->library.last_scan.reset();
  screen()->open_folders(*h.app);
  h.frames(3);  // the path field takes the focus
  auto* dialog = std::get_if<screens::library::FoldersDialog>(&screen()->modal);
  ASSERT_NE(dialog, nullptr);
  type_text(h, "  " + extra.root().string() + " ");
  h.frame({}, {ui::Key::Enter});
  EXPECT_TRUE(dialog->add_task.has_value());
  ASSERT_TRUE(frames_until(h, [&] {
    const auto* roots = dialog->roots.value();
    return roots != nullptr && roots->size() == 2;
  })) << dialog->status.has_value() << " " << int(dialog->roots.kind()) << " " << dialog->add_task.has_value() << " "
      << (dialog->roots.value() ? dialog->roots.value()->size() : 99) << " " << (dialog->roots.error() ? *dialog->roots.error() : "");
  ASSERT_NE(dialog->roots.value(), nullptr);
  EXPECT_EQ(dialog->roots.value()->back(), extra.root().string());
  EXPECT_TRUE(dialog->path_text.empty());
  EXPECT_FALSE(dialog->status.has_value());
  ASSERT_TRUE(frames_until(h, [&] { return h.app->library.last_scan.has_value() && !h.app->library.scan_task; }));
  EXPECT_EQ(h.app->library.songs.value()->size(), 8U);

  // A path that does not exist: "Folder not found", the text stays.
  dialog->focus_request = true;
  h.frames(2);
  type_text(h, (h.dir.path() / "nowhere").string());
  h.frame({}, {ui::Key::Enter});
  ASSERT_TRUE(frames_until(h, [&] { return dialog->status.has_value(); }));
  EXPECT_TRUE(h.find_text("Folder not found") != nullptr || (h.frame(), h.find_text("Folder not found") != nullptr));
  EXPECT_EQ(dialog->path_text, (h.dir.path() / "nowhere").string());

  h.frame({}, {ui::Key::Escape});
  EXPECT_EQ(screen()->modal.index(), 0U);
  EXPECT_EQ(h.app->current_id(), ScreenId::Library);
  h.frame();
  h.frame({}, {ui::Key::Escape});
  EXPECT_EQ(h.app->current_id(), ScreenId::MainMenu);
}

}  // namespace
}  // namespace tarlumen::app
