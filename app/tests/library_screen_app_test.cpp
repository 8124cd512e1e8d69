// The library screen end to end: real screens, database, task pool and a small song folder.
// A query and Down x 3 then Enter open the pre-start screen with that song; the folders
// dialog adds a typed path (listed last, the scan restarted); Escape closes the dialog and a
// second Escape leaves the screen. While a folder check runs only the chooser starts another,
// and closing the dialog abandons it.
#include <gtest/gtest.h>

#include <imgui.h>

#include <atomic>
#include <memory>
#include <thread>

#include "kit/widgets/access.hpp"
#include "library_fixtures.hpp"
#include "platform/pickers.hpp"
#include "screens/library/screen.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::app {
namespace {

using screens::library::LibraryScreen;
using testing::ScreenHarness;

// Frames until `done` holds (each frame pumps the App).
template <typename F>
::testing::AssertionResult frames_until(ScreenHarness& h, F done) {
  h.frame();
  return tarlumen::testing::wait_until("the library's background work", done, [&] { h.frame(); });
}

// Opens the folders dialog on the library screen and waits for its list of folders; null (with
// the failure added) when it does not open or its list never comes.
screens::library::FoldersDialog* open_folders_dialog(ScreenHarness& h, LibraryScreen& screen) {
  screen.open_folders(*h.app);
  h.frames(3);
  auto* dialog = std::get_if<screens::library::FoldersDialog>(&screen.modal);
  if (dialog == nullptr) {
    ADD_FAILURE() << "the folders dialog did not open";
    return nullptr;
  }
  if (const auto listed = frames_until(h, [&] { return dialog->roots.value() != nullptr; }); !listed) {
    ADD_FAILURE() << listed.message();
    return nullptr;
  }
  return dialog;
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
  EXPECT_EQ(h.app->current.payload, NavPayload{want});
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
      << (dialog->roots.value() ? dialog->roots.value()->size() : 99) << " " << (dialog->roots.error() ? workers::reply_text(*dialog->roots.error()) : "");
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

// The open button inside a song row takes its own click: it opens that song at once (a click
// on the rest of the row only selects it).
TEST(LibraryScreenApp, TheRowsOpenButtonOpensTheSong) {
  kit::AccessRecorder access;
  ScreenHarness h;
  const testing::SongTree tree(h.dir.path() / "music");
  tree.song("a/song.txt", "Alpha", "Band");
  tree.song("b/song.txt", "Beta", "Band");
  h.start([&](AppDeps&, storage::Storage& storage) { ASSERT_TRUE(storage.add_library_root(tree.root().string(), 1)); });
  h.set_language(Language::En);
  h.app->library.request_songs(h.app->db, h.app->active_profile_id());
  h.app->restart_library_scan();
  h.open(ScreenId::MainMenu);
  h.app->navigate(Navigation::open(ScreenId::Library));
  ASSERT_TRUE(frames_until(h, [&] {
    const auto* rows = h.app->library.songs.value();
    return !h.app->library.scan_task && rows != nullptr && rows->size() == 2;
  }));
  h.frames(2);
  std::int64_t beta = 0;
  for (const auto& row : *h.app->library.songs.value()) {
    if (row.title == "Beta") beta = row.id;
  }
  const kit::AccessInfo* open = access.find("Open song: Beta");
  ASSERT_NE(open, nullptr);
  const ui::Rect box = open->rect;
  h.click(box.center());
  ASSERT_EQ(h.app->current_id(), ScreenId::PreStart);
  EXPECT_EQ(h.app->current.payload, NavPayload{beta});
}

// A folder chooser that answers with one path and counts its calls.
struct FixedFolderPicker final : platform::Pickers {
  std::string folder;
  int calls = 0;
  platform::PickResult pick_file(std::span<const std::string>) override { return platform::PickResult::cancelled(); }
  platform::PickResult pick_folder() override {
    ++calls;
    return platform::PickResult::chosen(folder);
  }
};

// Every pool thread waits until released, so a check posted meanwhile stays queued.
struct PoolGate {
  std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(false);
  explicit PoolGate(workers::TaskPool& pool) {
    for (std::size_t i = 0; i < pool.thread_count(); ++i) {
      (void)pool.spawn([open = open] {
        while (!*open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
    }
  }
  ~PoolGate() { *open = true; }
  PoolGate(const PoolGate&) = delete;
  PoolGate& operator=(const PoolGate&) = delete;
};

TEST(LibraryScreenApp, WhileACheckRunsOnlyTheChooserStartsAnotherAndClosingAbandonsIt) {
  kit::AccessRecorder access;
  ScreenHarness h;
  const testing::SongTree first(h.dir.path() / "first");
  first.song("a/song.txt", "One", "Band");
  const testing::SongTree typed(h.dir.path() / "typed");
  typed.song("b/song.txt", "Two", "Band");
  const testing::SongTree picked(h.dir.path() / "picked");
  picked.song("c/song.txt", "Three", "Band");
  auto picker = std::make_shared<FixedFolderPicker>();
  picker->folder = picked.root().string();
  h.start([&](AppDeps& deps, storage::Storage& storage) {
    deps.pickers = picker;
    ASSERT_TRUE(storage.add_library_root(first.root().string(), 1));
  });
  h.set_language(Language::En);
  h.open(ScreenId::Library);
  auto& screen = dynamic_cast<LibraryScreen&>(*h.app->current.screen);
  auto* dialog = open_folders_dialog(h, screen);
  ASSERT_NE(dialog, nullptr);

  {
    PoolGate gate(h.app->pool);
    type_text(h, typed.root().string());
    h.frame({}, {ui::Key::Enter});
    ASSERT_TRUE(dialog->add_task.has_value());
    access.clear();
    h.frame({}, {ui::Key::Enter});
    ASSERT_NE(access.find("Add path"), nullptr);
    EXPECT_FALSE(access.find("Add path")->enabled) << "no second add while a check runs";
    EXPECT_EQ(dialog->path_text, typed.root().string());

    const ui::Shape* choose = h.find_text("Choose a folder…");
    ASSERT_NE(choose, nullptr);
    h.click(choose->rect.center());
    EXPECT_EQ(picker->calls, 1);
    ASSERT_TRUE(dialog->add_task.has_value());
  }
  // Only the chosen folder's check is seen: the typed one was replaced unread.
  ASSERT_TRUE(frames_until(h, [&] {
    const auto* roots = dialog->roots.value();
    return !dialog->add_task && roots != nullptr && roots->size() == 2;
  }));
  EXPECT_EQ(dialog->roots.value()->back(), picked.root().string());
  EXPECT_EQ(dialog->path_text, "") << "a successful check empties the field";

  // Closing while a check runs abandons it: the folder is not added, a new dialog has no status.
  {
    PoolGate gate(h.app->pool);
    dialog->path_text = typed.root().string() + "/missing";
    dialog->status = Text::folder_not_found;
    h.frames(2);  // the taller dialog settles in its new place
    const ui::Shape* add = h.find_text("Add path");
    ASSERT_NE(add, nullptr);
    h.click(add->rect.center());
    ASSERT_TRUE(dialog->add_task.has_value());
    EXPECT_FALSE(dialog->status.has_value()) << "a new check clears the notice";
    dialog->path_text = typed.root().string();
    h.frame({}, {ui::Key::Escape});
    EXPECT_EQ(screen.modal.index(), 0U);
  }
  // A job behind the abandoned check tells when the pool has passed it.
  auto after = h.app->pool.spawn([] {});
  ASSERT_TRUE(frames_until(h, [&] { return after.poll().has_value(); }));
  h.frames(3);
  dialog = open_folders_dialog(h, screen);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(*dialog->roots.value(), (std::vector<std::string>{first.root().string(), picked.root().string()}));
  EXPECT_FALSE(dialog->status.has_value());
}

// A check that succeeds while the path field is being edited again still empties the field:
// the field's own copy of the text goes too, so it cannot write the path back.
TEST(LibraryScreenApp, ASuccessfulCheckEmptiesTheFieldBeingEdited) {
  kit::AccessRecorder access;
  ScreenHarness h;
  const testing::SongTree typed(h.dir.path() / "typed");
  typed.song("b/song.txt", "Two", "Band");
  h.start();
  h.set_language(Language::En);
  h.open(ScreenId::Library);
  auto& screen = dynamic_cast<LibraryScreen&>(*h.app->current.screen);
  auto* dialog = open_folders_dialog(h, screen);
  ASSERT_NE(dialog, nullptr);
  {
    PoolGate gate(h.app->pool);
    type_text(h, typed.root().string());
    h.frame({}, {ui::Key::Enter});
    ASSERT_TRUE(dialog->add_task.has_value());
    // Back into the field while the check runs.
    const kit::AccessInfo* field = access.find("Folder path");
    ASSERT_NE(field, nullptr);
    h.click(field->rect.center());
  }
  ASSERT_TRUE(frames_until(h, [&] {
    const auto* roots = dialog->roots.value();
    return !dialog->add_task && roots != nullptr && roots->size() == 1;
  }));
  access.clear();
  h.frames(3);
  EXPECT_EQ(dialog->path_text, "");
  ASSERT_NE(access.find("Add path"), nullptr);
  EXPECT_FALSE(access.find("Add path")->enabled);
  // What is typed next starts from the empty field.
  type_text(h, "x");
  EXPECT_EQ(dialog->path_text, "x");
}

}  // namespace
}  // namespace tarlumen::app
