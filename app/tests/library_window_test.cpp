// Pictures of the library screen under a real window: rows with covers and all columns,
// loading, an empty library, nothing found, the scanning footer, the folders dialog after a
// failed check and the errors dialog, in each theme, both languages and two window sizes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/app.hpp"
#include "cover_images.hpp"
#include "app_window_support.hpp"
#include "gallery_support.hpp"
#include "screens/library/screen.hpp"
#include "app/app_window.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::app {
namespace {

namespace lib = screens::library;

// Draws the library screen offscreen in a set of prepared states and writes each picture to a PNG
// file. The test at the end walks every theme, language, window size and scene, and calls render
// for each one, which opens its own app window. There the start-up scan must end first, because it
// would replace the lists that the scene then puts into app.library. The screen is created over
// that state, adjusted for the scene (a query, a running scan, a dialog), drawn for a few frames,
// and the last image is checked and saved.
enum class Scene { Rows, Loading, Empty, NothingFound, Scanning, FoldersFailed, Errors };

// The result becomes the first part of the PNG's file name, so two scenes with the same name would
// overwrite each other's pictures. The switch has no default, which lets compiler warnings point
// at a scene added without a name.
const char* scene_name(Scene s) {
  switch (s) {
    case Scene::Rows: return "rows";
    case Scene::Loading: return "loading";
    case Scene::Empty: return "empty";
    case Scene::NothingFound: return "nothing_found";
    case Scene::Scanning: return "scanning";
    case Scene::FoldersFailed: return "folders_failed";
    case Scene::Errors: return "errors";
  }
  return "";
}

// Gives eight rows whose optional fields drop out at different steps of i, so one picture shows
// many mixes of filled and blank cells. Row 2 has a score and a cover but no range, row 3 has a
// range but neither score nor cover.
std::vector<storage::SongRow> rows_with_covers(const std::filesystem::path& dir) {
  const char* titles[][2] = {{"Northern Lights", "Aurora Vale"}, {"Paper Boats", "The Quiet Harbour"},
                             {"Слёзы солнца", "Ирина Белова"},   {"Midnight Train to Somewhere Far Away", "Long Names Orchestra"},
                             {"Glass Garden", "Mira"},          {"Echo", "Sundial"},
                             {"Wild Horses Running", "Blue Ridge"}, {"Lantern", "Fjell"}};
  std::vector<storage::SongRow> out;
  for (int i = 0; i < 8; ++i) {
    storage::SongRow r;
    r.id = i + 1;
    r.title = titles[i][0];
    r.artist = titles[i][1];
    r.duration = 95.4 + 31.0 * i;
    r.difficulty = static_cast<std::uint8_t>(i % 6);
    // Rows 2 and 5 stay without a range. The others move up by one note per row, from 52–72 for
    // row 0 to 59–79 for row 7.
    if (i % 3 != 2) r.range = storage::NoteRange{static_cast<std::uint8_t>(52 + i), static_cast<std::uint8_t>(72 + i)};
    // Even rows get 9800, 8000, 6200 and 4400. The value stays above zero for all eight rows, so
    // the cast to unsigned does not wrap.
    if (i % 2 == 0) r.best_score = static_cast<std::uint32_t>(9800 - 900 * i);
    r.path = (dir / ("song" + std::to_string(i)) / "song.txt").string();
    if (i % 4 != 3) {
      const auto cover = dir / ("cover" + std::to_string(i) + ".png");
      const auto picture = cover_test::picture(96, 96, [i](int x, int y) {
        // Every channel fits in a byte: with i at most 6 red reaches 190, green reaches 190 at x =
        // 95, and blue falls from 200 to 105. Red differs per row, so a cover shown in the wrong
        // row can be seen.
        return cover_test::Rgba{static_cast<std::uint8_t>(40 + 25 * i), static_cast<std::uint8_t>(x * 2),
                                static_cast<std::uint8_t>(200 - y), 255};
      });
      // The temporary stream closes at the end of this statement, so the PNG is complete on disk
      // before a row points to it.
      std::ofstream(cover, std::ios::binary) << cover_test::png(picture);
      r.cover_path = cover.string();
    }
    out.push_back(std::move(r));
  }
  return out;
}

shell::RgbaImage render(Scene scene, Theme theme, Language lang, const gallery_test::PictureSize& size,
                        const std::string& png) {
  const int width = size.width;
  const int height = size.height;
  // The settings are joined by hand, so ui_scale_json has to supply a whole member without a
  // trailing comma; the closing brace follows it directly.
  const std::string json = std::string(R"({"wizard_done": true, "lang": ")") + (lang == Language::En ? "en" : "ru") +
                           R"(", "theme": ")" + std::string(code(theme)) + "\", " +
                           gallery_test::ui_scale_json(size.ui_scale) + "}";
  auto opened = gallery_test::open_app_window(
      [&](storage::Storage& storage) {
        gallery_test::add_profile_with_settings(storage, json);
        EXPECT_TRUE(storage.add_library_root("/home/anna/Music/UltraStar", 1).has_value());
        EXPECT_TRUE(storage.add_library_root("/media/anna/external-disk/karaoke/a very long folder name that does not fit in one row of the dialog", 2).has_value());
      },
      {.styled = true});
  if (!opened) return {};
  const auto& window = opened->window;
  AppFrameHandler& handler = *opened->handler;
  App& app = opened->app();
  app.audio_status.restart_requested = false;
  // The start-up scan has nothing to walk; wait for it so it does not replace the lists below.
  EXPECT_TRUE(tarlumen::testing::wait_until("the start-up scan", [&] { return !app.library.scan_task; }, [&] { app.pump(); }));
  auto& state = app.library;
  // EXPECT_TRUE above does not stop the function, so after a wait that timed out a task may still
  // be held here. Dropping it keeps the scenes without a scan free of one.
  state.scan_task.reset();
  state.scan_errors.set_loaded({});
  // Loading means no list at all, while Empty is a loaded list with no rows. NothingFound takes
  // the default branch, because it needs songs that a query can miss.
  switch (scene) {
    case Scene::Loading: state.songs.reset(); break;
    case Scene::Empty: state.songs.set_loaded({}); break;
    default: state.songs.set_loaded(rows_with_covers(opened->dir.path())); break;
  }
  // The song list was replaced directly, so its generation number is moved on by hand as well.
  ++state.generation;
  app.current = ScreenEntry{ScreenId::Library, 0, create_screen(ScreenId::Library, 0, app)};
  // A cast to a reference throws std::bad_cast if the created screen has another type, so the test
  // fails here instead of working on the wrong object.
  auto& screen = dynamic_cast<lib::LibraryScreen&>(*app.current.screen);
  // Entering asks for an idle list; the loading picture keeps it idle, which shows the same.
  if (scene != Scene::Loading) screen.on_enter(app);
  if (scene == Scene::NothingFound) screen.query = "zzz";
  if (scene == Scene::Scanning) {
    // This body replaces a real scan: it sets two fixed counters and then holds its worker until
    // the cancel flag is set, so the scan is still running while the frames are drawn. The flag is
    // its only way out.
    app::library::ScanBody body = [](app::library::ScanRequest& request) -> app::library::ScanReply {
      request.progress->files_seen = 1342;
      request.progress->parsed = 871;
      while (!request.cancel->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return std::unexpected(workers::job_error("cancelled"));
    };
    state.scan_task = app::library::start_scan(app.pool, app.db.client(), std::nullopt, body);
  }
  // Rows and Scanning get the two errors as well, so the screen is also pictured with errors
  // present and no dialog open over it.
  if (scene == Scene::Errors || scene == Scene::Scanning || scene == Scene::Rows) {
    state.scan_errors.set_loaded({{"/home/anna/Music/UltraStar/Broken Song/song.txt", "missing #BPM header", 0, 0},
                                  {"/home/anna/Music/UltraStar/Another one with a very long folder name/and a long file name.txt",
                                   "the note at line 12 has a length of zero beats, which no song can sing", 0, 0}});
  }
  if (scene == Scene::Errors) screen.modal = lib::ErrorsModal{};
  if (scene == Scene::FoldersFailed) {
    screen.open_folders(app);
    // std::get throws if open_folders left another dialog in the variant. The failed check is then
    // written straight into the open dialog, without typing or clicking.
    auto& dialog = std::get<lib::FoldersDialog>(screen.modal);
    dialog.path_text = "/home/anna/Desktop/no such folder";
    dialog.status = Text::folder_not_found;
    dialog.focus_request = false;
  }
  // Covers decode on the task pool: frames until every drawn row's cover has loaded or failed.
  std::expected<shell::RgbaImage, shell::ShellError> image = window->render_offscreen(handler, width, height, 4);
  if (scene == Scene::Rows) {
    // The wait ends once no row is Pending or Loading. Rows 3 and 7 have no cover path but are
    // checked too, so they must not rest in either state. Each round draws one more frame.
    EXPECT_TRUE(tarlumen::testing::wait_until("the drawn rows' covers", [&] {
      for (const storage::SongRow& row : *state.songs.value()) {
        const auto cover = app.covers.state(row.id);
        if (cover == app::library::CoverState::Pending || cover == app::library::CoverState::Loading) return false;
      }
      return true;
    }, [&] { (void)window->render_offscreen(handler, width, height, 1); }));
  }
  // This image replaces the one drawn earlier, which only served to bring the screen to rest.
  image = gallery_test::render_checked(*window, handler, width, height, scene == Scene::Rows ? 3 : 1,
                                       std::filesystem::path(png).filename().string());
  // Cancelling after the last frame keeps the footer in the picture, and doing it before the early
  // return below releases the worker even when drawing failed.
  if (scene == Scene::Scanning && state.scan_task) state.scan_task->cancel->store(true);
  EXPECT_TRUE(image.has_value());
  if (!image) return {};
  EXPECT_TRUE(shell::write_png(png, *image));
  // The move hands the pixels over; returning the dereferenced value alone would copy them.
  return std::move(*image);
}

TEST(LibraryWindow, PicturesInEveryThemeLanguageAndSize) {
  ASSERT_TRUE(gallery_test::has_display());
  const std::filesystem::path out = std::filesystem::path(TARLUMEN_APP_PNG_DIR) / "library";
  std::filesystem::create_directories(out);
  // Each size gives 3 × 2 × 7 = 42 pictures, or 36 at scale 2 and above, where one scene is left
  // out for each theme and language.
  for (const Theme theme : {Theme::Dark, Theme::Light, Theme::HighContrast}) {
    for (const Language lang : {Language::En, Language::Ru}) {
      for (const gallery_test::PictureSize& size : gallery_test::kPictureSizes) {
        for (const Scene scene : {Scene::Rows, Scene::Loading, Scene::Empty, Scene::NothingFound, Scene::Scanning,
                                  Scene::FoldersFailed, Scene::Errors}) {
          // At scale 2 the window is 270 points high: the folders dialog with its error line,
          // path field and buttons is taller than that, and dialogs do not scroll.
          if (scene == Scene::FoldersFailed && size.ui_scale >= 2.0F) continue;
          const std::string name = std::string(scene_name(scene)) + "_" + std::string(code(theme)) + "_" +
                                   (lang == Language::En ? "en" : "ru") + "_" + size.name + ".png";
          const auto image = render(scene, theme, lang, size, (out / name).string());
          EXPECT_EQ(image.width, size.width) << name;
        }
      }
    }
  }
  std::cout << "written to " << out << "\n";
}

}  // namespace
}  // namespace tarlumen::app
