// The pre-start screen in the real App on a hidden window: loaded (a cover, a best score, a
// range that fits and one that does not, the records), loading, failed and without a profile,
// in every theme and language at 1280 x 720, at 960 x 540 (stacked body) and, for the loaded
// states, in a tall window 720 wide (stacked body, compact chip, every block at once). The
// pictures go to the build folder for a look; probes check the theme's background and that the
// body was drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cover_images.hpp"
#include "gallery_support.hpp"
#include "library_fixtures.hpp"
#include "results_fixtures.hpp"
#include "screens/prestart/prestart.hpp"
#include "app/app_window.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "tarlumen/testing/wait.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app {
namespace {

using gallery_test::inked;

// Parsing: the song file still being read, without a microphone (two status lines, Start
// disabled). Unreadable: the song file gone and no audio service (the song and audio lines).
enum class State { Fits, DoesNotFit, Loading, Failed, NoProfile, Parsing, Unreadable };

constexpr std::pair<State, const char*> kStates[] = {
    {State::Fits, "fits"},       {State::DoesNotFit, "does_not_fit"}, {State::Loading, "loading"},
    {State::Failed, "failed"},   {State::NoProfile, "no_profile"},    {State::Parsing, "parsing"},
    {State::Unreadable, "unreadable"}};

struct Library {
  std::int64_t fits = 0;      // C4–G4 with a cover, inside Anna's range
  std::int64_t too_wide = 0;  // one semitone too low and two too high for her
};

Library fill(storage::Storage& db, const std::filesystem::path& root, bool profile) {
  testing::SongTree tree(root);
  const auto cover = cover_test::picture(256, 256, [](int x, int y) {
    const int dx = x - 128, dy = y - 128;
    if (dx * dx + dy * dy < 60 * 60) return cover_test::Rgba{250, 200, 60, 255};
    return cover_test::Rgba{static_cast<std::uint8_t>(40 + x / 4), 60, static_cast<std::uint8_t>(120 + y / 3), 255};
  });
  tree.file("one/cover.png", cover_test::png(cover));
  tree.file("one/song.mp3", "x");
  tree.file("two/song.mp3", "x");
  const auto first = tree.file("one/song.txt", testing::ultrastar_song("Northern Lights Over the Bay", "Maria Stone", 24,
                                                                       "song.mp3", "cover.png"));
  const auto second = tree.file("two/song.txt", testing::ultrastar_song("Wide Open", "The Echoes", 24, "song.mp3", ""));
  const auto row = [](const std::filesystem::path& path, std::string title, std::string artist, std::uint8_t low,
                      std::uint8_t high, std::optional<std::string> cover_path) {
    storage::IndexedSong s;
    s.path = path.string();
    s.hash = title;
    s.format = "ultrastar";
    s.title = std::move(title);
    s.artist = std::move(artist);
    s.duration = 215.4;
    s.range = storage::NoteRange{low, high};
    s.difficulty = 3;
    s.cover_path = std::move(cover_path);
    s.file_size = 1;
    return s;
  };
  EXPECT_TRUE(db.apply_scan({row(first, "Northern Lights Over the Bay", "Maria Stone", 60, 67,
                                 (root / "one/cover.png").string()),
                             row(second, "Wide Open", "The Echoes", 54, 74, std::nullopt)},
                            {}, {}, {root.string()}, 1)
                  .has_value());
  const auto songs = db.list_songs(std::nullopt).value();
  Library lib{songs[0].id, songs[1].id};
  const auto add = [&](std::int64_t who, std::int64_t song, std::uint32_t score) {
    storage::NewSession s;
    s.profile = who;
    s.song_id = song;
    s.difficulty = "medium";
    s.started_at = 1000 + score;
    s.duration_s = 60.0;
    s.score = score;
    EXPECT_TRUE(db.insert_session(s).has_value());
  };
  const char* names[] = {"Kate", "Oleg", "Sam"};
  for (int i = 0; i < 3; ++i) {
    const auto other = db.create_profile(names[i], 1)->id;
    add(other, lib.fits, 9100 - static_cast<std::uint32_t>(i) * 700);
    add(other, lib.too_wide, 6000 + static_cast<std::uint32_t>(i) * 300);
  }
  if (profile) {
    const auto anna = db.create_profile("Anna", 1)->id;
    EXPECT_TRUE(db.set_profile_settings(anna, R"({"wizard_done": true})").has_value());
    EXPECT_TRUE(db.set_app_state("active_profile_id", std::to_string(anna)).has_value());
    EXPECT_TRUE(db.record_range(anna, 55, 72, 1).has_value());
    add(anna, lib.fits, 8420);
    add(anna, lib.too_wide, 5120);
  }
  return lib;
}

struct Shot {
  State state = State::Fits;
  Theme theme = Theme::Dark;
  Language lang = Language::En;
  int width = 1280;
  int height = 720;
  float ui_scale = 1.0F;
};

shell::RgbaImage render(const Shot& shot, const std::string& png) {
  tarlumen::testing::TempDir dir;
  auto storage = storage::Storage::open(dir.path() / "tarlumen.db");
  EXPECT_TRUE(storage.has_value());
  if (!storage) return {};
  const Library lib = fill(*storage, dir.path() / "songs", shot.state != State::NoProfile);
  auto window = gallery_test::open_hidden_shell();
  if (!window) return {};
  ExitCodeCell cell;
  if (shot.state == State::Unreadable) std::filesystem::remove(dir.path() / "songs/one/song.txt");
  const bool input = shot.state != State::Parsing;
  const AudioStarter microphone = [input](const ProfileSettings&, Repaint) -> std::expected<std::unique_ptr<AudioPort>, std::string> {
    // A running output with or without an input, and no saved latency: the Start bar shows its notice.
    auto audio = testing::still_audio_port();
    audio->state().has_analysis = input;
    return audio;
  };
  AppFrameHandler handler(create_app(*window,
                                     StartupState{platform::paths::DataPaths{dir.path(), dir.path() / "tarlumen.db",
                                                                   dir.path() / "songs", dir.path() / "logs"},
                                                  std::move(*storage), std::chrono::steady_clock::now(), platform::RunOptions{},
                                                  std::nullopt, cell},
                                     microphone));
  App& app = handler.app();
  app.settings.theme = shot.theme;
  app.settings.lang = shot.lang;
  app.settings.ui_scale = shot.ui_scale;
  if (shot.state == State::Unreadable) {
    // No audio service, without the toast of a failed start over the Start bar.
    app.audio_status.restart_requested = false;
    app.audio.reset();
    app.audio_status.error = "no devices";  // the chip's failed state
  }
  const std::int64_t song = shot.state == State::DoesNotFit ? lib.too_wide
                            : shot.state == State::Failed   ? lib.too_wide + 100
                                                            : lib.fits;
  app.navigate(Navigation::reset(ScreenId::PreStart, song));
  auto* screen = dynamic_cast<screens::prestart::PrestartScreen*>(app.current.screen.get());
  EXPECT_NE(screen, nullptr);
  if (screen == nullptr) return {};
  // Loading: a database reply that never comes while the picture is taken.
  auto [hold, never] = workers::make_reply<workers::Reply<workers::PrestartData>>();
  if (shot.state == State::Loading) screen->data.start(workers::DbReply<workers::PrestartData>(std::move(never)));
  // Parsing: the song slot waits on a reply that never comes, so no parse is sent.
  auto [hold_song, never_song] = workers::make_reply<workers::Reply<core::Song>>();
  if (shot.state == State::Parsing) screen->song.start(workers::DbReply<core::Song>(std::move(never_song)));

  // Frames until the requests have answered (the held replies never come: those slots count as
  // settled while they wait), then until the cover drawn with them has loaded or failed.
  const auto frame = [&] { (void)window->render_offscreen(handler, shot.width, shot.height, 1); };
  frame();
  EXPECT_TRUE(tarlumen::testing::wait_until("the screen's requests", [&] {
    return (!screen->data.is_waiting() || shot.state == State::Loading) &&
           (!screen->song.is_waiting() || shot.state == State::Parsing);
  }, frame));
  frame();
  EXPECT_TRUE(tarlumen::testing::wait_until("the song's cover", [&] {
    const auto cover = app.covers.state(song);
    return !cover || *cover == library::CoverState::Loaded || *cover == library::CoverState::Failed;
  }, frame));
  // The song that does not fit is shown scrolled to the end: its fit line and the records.
  if (shot.state == State::DoesNotFit) {
    window->context().make_current();
    EXPECT_TRUE(ui::inject_scroll(window->context(), ui::child_window_name("central", "prestart-body"), 1.0e5F));
  }
  return gallery_test::render_png(*window, handler, shot.width, shot.height, 3, png);
}

// Every picture of one state: three themes, two languages and the sizes the state is drawn at
// (the Start bar's states only at the full size, the empty ones not in the tall window). One
// test per state, so that they render side by side.
void shoot(State state) {
  ASSERT_TRUE(gallery_test::has_display());
  tarlumen::testing::LogCapture capture;
  const char* state_name = "";
  for (const auto& [s, name] : kStates) {
    if (s == state) state_name = name;
  }
  const std::pair<Theme, const char*> themes[] = {
      {Theme::Dark, "dark"}, {Theme::Light, "light"}, {Theme::HighContrast, "contrast"}};
  const std::pair<Language, const char*> langs[] = {{Language::En, "en"}, {Language::Ru, "ru"}};
  struct Size {
    int width, height;
    float ui_scale;
    const char* name;
    bool empty_states;  // loading and failed drawn at this size
  };
  // The small window at a larger interface scale is 768 points wide, so the body is stacked;
  // the tall one is 720 wide, so the chip is compact as well.
  const Size sizes[] = {{1280, 720, 1.0F, "1280", true},
                        {960, 540, 1.25F, "960", true},
                        {960, 540, 1.0F, "960_x1", false},
                        {960, 540, 2.0F, "960_x2", false},
                        {720, 1100, 1.0F, "720_tall", false}};
  const bool bar_state = state == State::Parsing || state == State::Unreadable;
  const bool empty = state == State::Loading || state == State::Failed;
  std::size_t pictures = 0;
  for (const auto& [theme, theme_name] : themes) {
    for (const auto& [lang, lang_name] : langs) {
      for (const Size& size : sizes) {
        if (bar_state && size.width != 1280) continue;
        if (empty && !size.empty_states) continue;
        ++pictures;
        const int w = size.width;
        const int h = size.height;
        const std::string png = std::string(TARLUMEN_APP_PNG_DIR "/prestart_") + state_name + "_" + theme_name + "_" +
                                lang_name + "_" + size.name + ".png";
        const auto image = render({state, theme, lang, w, h, size.ui_scale}, png);
        ASSERT_EQ(image.width, w) << png;
        if (size.ui_scale >= 2.0F) continue;  // the probes below are placed for the smaller scales
        const theme::Palette p = theme::Palette::for_theme(theme);
        EXPECT_EQ(inked(image, w - 10, h - 10, w, h, p.bg), 0) << png;  // the background
        EXPECT_GT(inked(image, 24, 24, w / 2, 68, p.bg), 200) << png;   // the title
        // The song row's cover below the header (scrolled away for the song that does not fit);
        // a notice only in the middle otherwise.
        if (state == State::DoesNotFit) continue;
        if (!empty) {
          EXPECT_GT(inked(image, 24, 100, 24 + 128, 228, p.bg), 4000) << png;
        } else {
          EXPECT_EQ(inked(image, 24, 100, 24 + 128, 160, p.bg), 0) << png;
        }
      }
    }
  }
  EXPECT_EQ(capture.count("cannot parse the song before the start"), state == State::Unreadable ? pictures : 0u);
}

TEST(PrestartWindow, SongThatFits) { shoot(State::Fits); }
TEST(PrestartWindow, SongThatDoesNotFitScrolledToTheRecords) { shoot(State::DoesNotFit); }
TEST(PrestartWindow, Loading) { shoot(State::Loading); }
TEST(PrestartWindow, FailedWithTheNotFoundText) { shoot(State::Failed); }
TEST(PrestartWindow, NoProfile) { shoot(State::NoProfile); }
TEST(PrestartWindow, ParsingWithoutMicrophone) { shoot(State::Parsing); }
TEST(PrestartWindow, UnreadableSongWithoutAudio) { shoot(State::Unreadable); }

}  // namespace
}  // namespace tarlumen::app
