// A MIDI import end to end inside the App: a real database thread and task pool, a data folder
// given relative to the working directory, real audio made by ffmpeg, and the completion that
// adds the songs folder as a library folder and scans it.
// g++ 12 reports a false out-of-bounds copy inside the MIDI writer's vector growth here.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app_fixture.hpp"
#include "import_fixtures.hpp"
#include "library/import.hpp"
#include "library/roots.hpp"
#include "screens/midi_import/completion.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app {
namespace {

using testing::pump_until;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the test inside `dir` and goes back afterwards.
class WorkingDirectory {
 public:
  // The old directory is stored before the body changes it. The working directory belongs to the
  // whole process, so every thread sees the change.
  explicit WorkingDirectory(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~WorkingDirectory() { fs::current_path(previous_); }
  // A copy would go back to the old directory a second time, at the end of its own life.
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path previous_;
};

// Asks the database thread for the roots and pumps the app until the reply is there. The outer
// optional says that a reply came, the inner value whether it succeeded; a failed reply also comes
// back as an empty list.
std::vector<std::string> stored_roots(App& app) {
  auto reply = library::request_roots(app.db);
  std::optional<workers::Reply<std::vector<std::string>>> result;
  EXPECT_TRUE(pump_until(app, [&] { return (result = reply.poll()).has_value(); }));
  return result && *result ? **result : std::vector<std::string>{};
}

TEST(MidiImportInTheApp, ImportsIntoARelativeDataFolderAndScansIt) {
  testing::AppHarness h;
  // Declared after the harness and so destroyed before it: the process leaves the temporary folder
  // before the harness goes away.
  const WorkingDirectory cwd(h.dir.path());
  if (std::system("ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:duration=1 "
                  "-c:a libvorbis backing.ogg") != 0) {
    GTEST_SKIP() << "ffmpeg cannot make the audio";
  }
  h.start([](AppDeps& deps, storage::Storage&) {
    // All four paths are relative and resolve against the temporary working directory set above.
    deps.paths = platform::paths::DataPaths{"data", "data/tarlumen.db", "data/songs", "data/logs"};
  });
  App& app = *h.app;
  app.library.request_songs(app.db, app.active_profile_id());
  const auto midi = testing::write_bytes("in/Queen - Bohemian Rhapsody.mid", testing::midi_bytes({{"Lead Vocal", 6}}));

  // The 1 picks "Lead Vocal": the file made by midi_bytes has another track at index 0 ahead of
  // the listed ones.
  const library::import::MidiImportRequest request{midi, "backing.ogg", "Bohemian Rhapsody", "Queen", 1,
                                                   app.paths.songs};
  auto task = app.pool.spawn(library::import::import_midi_job(request));
  std::optional<std::expected<library::import::ImportResult, workers::WorkerError>> imported;
  // The result is kept inside the condition as soon as poll delivers it. It has three layers:
  // whether it arrived, whether the worker ran the job, and whether the import itself succeeded.
  ASSERT_TRUE(pump_until(app, [&] { return (imported = task.poll()).has_value(); }));
  ASSERT_TRUE(*imported && **imported) << (*imported ? std::string(error_words((*imported)->error())) : workers::reply_text(imported->error()));

  screens::midi_import::finish_import(app);
  ASSERT_TRUE(app.library.scan_task) << "the scan restarts at once";
  // Both conditions are needed: the scan may be over while replies from the database are still
  // due, and the checks below read the results of both.
  ASSERT_TRUE(pump_until(app, [&] { return !app.library.scan_task && app.pending_replies.empty(); }));

  const fs::path folder = h.dir.path() / "data" / "songs" / "Queen-Bohemian-Rhapsody";
  // The audio is stored under a fixed name, whatever the source was called. Comparing the full
  // list of names also catches temporary files left behind.
  EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"audio.ogg", "song.tarlumen.json"}));
  EXPECT_EQ(fs::file_size(folder / "audio.ogg"), fs::file_size("backing.ogg"));
  // The data folder was given as "data/songs", yet the stored root has to start with the temporary
  // folder's path, so it still holds after the working directory changes.
  EXPECT_EQ(stored_roots(app), std::vector<std::string>{(h.dir.path() / "data" / "songs").string()})
      << "the root is stored absolute";
  ASSERT_TRUE(app.library.songs.is_loaded());
  ASSERT_EQ(app.library.songs.value()->size(), 1u) << "the first scan already sees the new root";
  EXPECT_EQ(app.library.songs.value()->front().title, "Bohemian Rhapsody");
  EXPECT_EQ(app.library.songs.value()->front().artist, "Queen");
  ASSERT_EQ(h.host->toasts.size(), 1u);
  EXPECT_EQ(h.host->toasts[0], std::pair(ToastLevel::Info, std::string(tr(app.settings.lang, Text::song_added))));

  // A second import of the same song keeps the one root and lists both.
  auto again = app.pool.spawn(library::import::import_midi_job(request));
  // The variable still holds the first import's result, but each poll overwrites it, with nothing
  // while the job runs, so the wait cannot end on the old value.
  ASSERT_TRUE(pump_until(app, [&] { return (imported = again.poll()).has_value(); }));
  ASSERT_TRUE(*imported && **imported);
  screens::midi_import::finish_import(app);
  ASSERT_TRUE(pump_until(app, [&] { return !app.library.scan_task && app.pending_replies.empty(); }));
  EXPECT_EQ(stored_roots(app).size(), 1u);
  // The second import gets a folder of its own instead of overwriting the first, so the scan finds
  // two songs under one root.
  EXPECT_EQ(app.library.songs.value()->size(), 2u);
}

TEST(MidiImportInTheApp, ASongsFolderThatIsNotUtf8IsNotStoredAndSaysSo) {
  testing::AppHarness h;
  // The byte 0xff never occurs in UTF-8, while a Linux path may contain it, so the path is valid
  // for the system but cannot be stored as text.
  h.start([&](AppDeps& deps, storage::Storage&) { deps.paths.songs = h.dir.path() / "songs\xff"; });
  App& app = *h.app;
  tarlumen::testing::LogCapture logs;
  screens::midi_import::finish_import(app);
  EXPECT_TRUE(app.library.scan_task) << "the other folders are still scanned";
  ASSERT_TRUE(pump_until(app, [&] { return !app.library.scan_task && app.pending_replies.empty(); }));
  const auto warn = logs.once("the songs directory path is not UTF-8, it cannot be scanned");
  EXPECT_EQ(warn.target, "tarlumen_app::screens::midi_import");
  EXPECT_TRUE(stored_roots(app).empty());
  // Exactly one message is shown: the error takes the place of the one about the added song.
  ASSERT_EQ(h.host->toasts.size(), 1u);
  EXPECT_EQ(h.host->toasts[0],
            std::pair(ToastLevel::Error, std::string(tr(app.settings.lang, Text::library_not_updated))));
}

}  // namespace
}  // namespace tarlumen::app
