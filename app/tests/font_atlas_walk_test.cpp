// The font atlas is baked once, before the first frame, at the start's interface scale: walking
// every screen and its main states in both languages and two window sizes, with the toasts and
// the performance overlay on top, never rebuilds it, at every interface scale the settings offer,
// and no text asks for a size or a glyph outside the plan.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app_window_support.hpp"
#include "gallery_support.hpp"
#include "results_fixtures.hpp"
#include "screens/calibration/pieces.hpp"
#include "screens/game/game_screen.hpp"
#include "screens/library/screen.hpp"
#include "screens/results/results.hpp"
#include "screens/wizard/wizard_screen.hpp"
#include "seam_audio_port.hpp"
#include "app/app_window.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"
#include "ui/font_atlas.hpp"

namespace tarlumen::app {
namespace {

// The name appears in the failure messages. open changes the App in place, and a scene may build
// on the one before it, so the order of the list matters.
struct Scene {
  std::string name;
  std::function<void(App&)> open;
};

// Puts the screen in place directly instead of going through the App's navigation, so a scene can
// be opened from any state. The new screen is created before the assignment destroys the old one,
// and on_enter runs once it is the current screen.
void open_screen(App& app, ScreenId id, NavPayload payload = {}) {
  app.current = ScreenEntry{id, payload, create_screen(id, payload, app)};
  app.current.screen->on_enter(app);
}

std::vector<storage::SongRow> songs() {
  // The titles mix plain Latin, Cyrillic and accented letters, so the library asks for glyphs from
  // each of these ranges whatever the interface language is.
  const char* titles[][2] = {{"Northern Lights", "Aurora Vale"}, {"Слёзы солнца", "Ирина Белова"},
                             {"Café Müller", "Björk & Señor"}, {"Midnight Train", "Long Names Orchestra"}};
  std::vector<storage::SongRow> out;
  for (int i = 0; i < 4; ++i) {
    storage::SongRow r;
    r.id = i + 1;
    r.title = titles[i][0];
    r.artist = titles[i][1];
    r.duration = 95.4 + 31.0 * i;
    r.difficulty = static_cast<std::uint8_t>(i % 6);
    r.range = storage::NoteRange{static_cast<std::uint8_t>(52 + i), static_cast<std::uint8_t>(72 + i)};
    // Rows 0 and 2 get a best score, 9800 and 8000; the other two have none, so both forms of a
    // row are drawn.
    if (i % 2 == 0) r.best_score = static_cast<std::uint32_t>(9800 - 900 * i);
    r.path = "/songs/song" + std::to_string(i) + "/song.txt";
    out.push_back(std::move(r));
  }
  return out;
}

std::shared_ptr<const core::Song> lyric_song() {
  const char* words[] = {"Жили", " у ба", "бу", "сi", " два", " ве", "сё", "лых"};
  std::vector<core::Note> notes;
  // A note starts every half second and lasts 0.45 s, with pitches rising from 57 to 64. At the
  // 1.2 s used by the game scene the third note, from 1.0 to 1.45 s, is being sung.
  for (int i = 0; i < 8; ++i) notes.push_back({words[i], i * 0.5, 0.45, core::NoteKind::Normal, static_cast<std::uint8_t>(57 + i)});
  std::vector<core::Phrase> phrases;
  phrases.push_back(core::Phrase::create(std::move(notes)).value());
  std::vector<core::Track> tracks;
  tracks.push_back(core::Track::create(std::move(phrases)).value());
  core::SongMeta meta;
  meta.title = "Два весёлых гуся";
  meta.artist = "Народная";
  return std::make_shared<const core::Song>(core::Song::create(std::move(meta), {}, std::move(tracks)).value());
}

// Builds the list of states to walk. The scenes capture the audio seam as a shared pointer, so the
// fake stays alive as long as a scene can still use it.
std::vector<Scene> scenes(const std::shared_ptr<testing::FakeSessionAudio>& seam) {
  std::vector<Scene> out;
  out.push_back({"profiles", [](App& app) { open_screen(app, ScreenId::Profiles); }});
  for (int i = 0; i <= 5; ++i) {
    out.push_back({"wizard " + std::to_string(i), [i](App& app) {
                     // Each step gets a new wizard, so no step depends on what the one before it
                     // left behind. on_enter is called by hand because this scene does not use
                     // open_screen, and it has to come before the change of step.
                     auto wizard = std::make_unique<screens::wizard::WizardScreen>(screens::calibration::make_calibration_pieces());
                     wizard->on_enter(app);
                     if (i > 0) wizard->change_step(static_cast<screens::wizard::WizardStep>(i), app);
                     app.current = ScreenEntry{ScreenId::Wizard, 0, std::move(wizard)};
                   }});
  }
  out.push_back({"main menu", [](App& app) { open_screen(app, ScreenId::MainMenu); }});
  const auto library = [](const std::string& query, bool empty) {
    // Captures by value, since the query and the flag are gone once the outer lambda has returned.
    return [query, empty](App& app) {
      app.library.songs.set_loaded(empty ? std::vector<storage::SongRow>{} : songs());
      // The rows are put in directly, without a scan, so the generation that goes with them is
      // raised here by hand.
      ++app.library.generation;
      open_screen(app, ScreenId::Library);
      // The query can be set only once the screen exists. The cast to a reference throws if
      // another screen is current, so a wrong scene cannot pass unnoticed.
      dynamic_cast<screens::library::LibraryScreen&>(*app.current.screen).query = query;
    };
  };
  out.push_back({"library", library("", false)});
  out.push_back({"library, nothing found", library("zzz", false)});
  out.push_back({"library, empty", library("", true)});
  out.push_back({"pre-start", [](App& app) { open_screen(app, ScreenId::PreStart, 1); }});
  out.push_back({"game", [seam](App& app) {
                   game::GameSession s = game::GameSession::create(
                       {game::SessionTarget::song(lyric_song(), 1), 40.0, false, core::Difficulty::Medium}, 1000);
                   (void)s.load_source(*seam);
                   // Sets the state directly, so the scene shows a running game without waiting
                   // for the session to get there.
                   s.state = game::SessionState::Running;
                   // The fake's clock and the session's last song time are set to the same 1.2 s,
                   // so the first frame sees no jump in the song.
                   seam->now = 1.2;
                   s.last_song_time_s = 1.2;
                   app.current = ScreenEntry{ScreenId::Game, 0, screens::game::GameScreen::create(std::move(s), 1.0)};
                 }});
  out.push_back({"game, paused", [](App& app) {
                   // Needs the game scene just before it, whose screen it pauses. With any other
                   // screen current it would change nothing and draw that screen again.
                   if (auto* screen = dynamic_cast<screens::game::GameScreen*>(app.current.screen.get())) {
                     screen->pause_menu(screens::game::PauseAction::Pause, app);
                     screen->pause_menu(screens::game::PauseAction::OpenLatency, app);
                   }
                 }});
  out.push_back({"results", [](App& app) {
                   screens::results::ResultsState s;
                   s.spec = testing::song_spec(1);
                   s.result = testing::results_result(9120);
                   s.duration_s = 62.0;
                   s.active_s = 48.0;
                   s.started_at = 1'700'000'000;
                   // The result counts as saved from the beginning and carries a full outcome, so
                   // the parts of the screen that depend on it are drawn without a real save.
                   s.save_state.value = screens::results::SaveState::Saved{testing::rich_outcome()};
                   s.outcome_applied = true;
                   s.xp_anim_start = -1000.0;
                   app.current = ScreenEntry{ScreenId::Results, 0, std::make_unique<screens::results::ResultsScreen>(std::move(s))};
                 }});
  // These screens need no prepared data, so opening them by their id is enough.
  for (const ScreenId id : {ScreenId::Exercises, ScreenId::Tuner, ScreenId::RangeTest, ScreenId::Progress}) {
    out.push_back({std::string(screen_name(id)), [id](App& app) { open_screen(app, id); }});
  }
  for (const SettingsSection s : {SettingsSection::Audio, SettingsSection::Calibration, SettingsSection::Display,
                                  SettingsSection::Game, SettingsSection::Profile, SettingsSection::About}) {
    out.push_back({"settings " + std::string(settings_section_name(s)), [s](App& app) {
                     open_screen(app, ScreenId::Settings, s);
                   }});
  }
  out.push_back({"toasts and overlay", [](App& app) {
                   // No scene switches this off again. The App is reused for the second language,
                   // so the whole Russian walk runs with it on.
                   app.window.perf_visible = true;
                   app.host().toast(ToastLevel::Error, "The audio device is unavailable");
                   app.host().toast(ToastLevel::Info, "Сохранённое аудиоустройство не найдено");
                   open_screen(app, ScreenId::MainMenu);
                 }});
  return out;
}

TEST(FontAtlasWalk, NoScreenStateLanguageOrScaleRebuildsTheAtlasAfterStart) {
  ASSERT_TRUE(gallery_test::has_display());
  // Counts in whole tenths, from 1.0 to 2.0. Adding 0.1 to a float again and again would drift,
  // and the zoom is compared for exact equality below.
  for (int step = 10; step <= 20; ++step) {
    const float scale = static_cast<float>(step) / 10.0F;
    SCOPED_TRACE("scale " + std::to_string(scale));
    // A new capture for each scale, made before the window opens, so the records of the start
    // belong to the right scale too.
    tarlumen::testing::LogCapture capture;
    auto seam = std::make_shared<testing::FakeSessionAudio>();
    // The scale is in the profile before the window opens, so the first bake already uses it and
    // no later change of scale is involved.
    const std::string json = R"({"wizard_done": true, "ui_scale": )" + std::to_string(scale) + "}";
    auto opened = gallery_test::open_app_window(
        [&](storage::Storage& storage) { gallery_test::add_profile_with_settings(storage, json); },
        {.styled = true, .start_audio = testing::seam_audio_starter(seam)});
    ASSERT_NE(opened, nullptr);
    App& app = opened->app();
    // Cleared before the fake port goes in, so no earlier request for a restart is left to act on
    // it.
    app.audio_status.restart_requested = false;
    app.audio = testing::seam_audio_port(seam);
    // The scenes put their own rows into the library, so the start-up scan has to be over first;
    // its result could otherwise arrive in the middle of the walk. Pumping the App between the
    // checks lets the scan's result be taken in.
    ASSERT_TRUE(tarlumen::testing::wait_until("the start-up library scan", [&] { return !app.library.scan_task; },
                                              [&] { app.pump(); }));
    ui::FontAtlas& atlas = opened->window->context().atlas();
    ASSERT_TRUE(opened->window->render_offscreen(*opened->handler, 1280, 720, 1).has_value());
    // The baseline is read after the first rendering, so the bake at the start is not counted
    // against the screens.
    const std::uint64_t at_start = atlas.builds();
    EXPECT_EQ(opened->window->context().zoom(), scale);
    for (const Language lang : {Language::En, Language::Ru}) {
      app.settings.lang = lang;
      for (const Scene& scene : scenes(seam)) {
        scene.open(app);
        // The smallest window and a large one: the tuner's readout and the range test's note
        // follow the window's height.
        ASSERT_TRUE(opened->window->render_offscreen(*opened->handler, 960, 540, 2).has_value()) << scene.name;
        ASSERT_TRUE(opened->window->render_offscreen(*opened->handler, 1920, 1080, 2).has_value()) << scene.name;
        // Compares with the start and not with the scene before, so after an unwanted rebuild all
        // later scenes fail as well; the first one named is the one that caused it.
        EXPECT_EQ(atlas.builds(), at_start) << scene.name << (lang == Language::En ? ", English" : ", Russian");
      }
    }
    // A failure for each record, instead of a check of the count, names the family and size to add
    // to the plan.
    for (const auto& r : capture.with_message("font size outside the text styles")) {
      ADD_FAILURE() << "size outside the styles at " << scale << ": " << r.field("family") << " " << r.field("px");
    }
    // A missing glyph need not cause a rebuild, so the count of builds would not show it; the log
    // record is what reveals it.
    for (const auto& r : capture.with_message("glyph outside the baked ranges")) {
      ADD_FAILURE() << "glyph outside the ranges at " << scale << ": " << r.field("code_point") << " in a font of " << r.field("font_px");
    }
  }
}

}  // namespace
}  // namespace tarlumen::app

namespace tarlumen::app {
namespace {

// A new interface scale from the settings bakes the atlas once more, at the new scale, and the
// screens then draw from it without another build.
TEST(FontAtlasWalk, AScaleChangeRebakesOnceForTheNewScale) {
  // Needs a real window, so the test stops here with a plain failure when there is no display.
  ASSERT_TRUE(gallery_test::has_display());
  tarlumen::testing::LogCapture capture;
  auto opened = gallery_test::open_app_window(
      [&](storage::Storage& storage) { gallery_test::add_profile_with_settings(storage, R"({"wizard_done": true})"); },
      {.styled = true});
  ASSERT_NE(opened, nullptr);
  opened->still_audio();
  App& app = opened->app();
  ui::FontAtlas& atlas = opened->window->context().atlas();
  ASSERT_TRUE(opened->window->render_offscreen(*opened->handler, 1280, 720, 2).has_value());
  // Read after the first rendering, at the scale in force before the change.
  const std::uint64_t at_start = atlas.builds();
  // Changes the setting while the window is open; the next rendering has to notice it. 1.5 has an
  // exact binary form, so the zoom can be compared for equality.
  app.settings.ui_scale = 1.5F;
  ASSERT_TRUE(opened->window->render_offscreen(*opened->handler, 1280, 720, 2).has_value());
  EXPECT_EQ(opened->window->context().zoom(), 1.5F);
  // Exactly one more build, although the call may draw more than once: a rebuild on each frame
  // would raise the count further.
  EXPECT_EQ(atlas.builds(), at_start + 1);
  for (const ScreenId id : {ScreenId::Library, ScreenId::Exercises, ScreenId::Settings}) {
    open_screen(app, id);
    ASSERT_TRUE(opened->window->render_offscreen(*opened->handler, 1280, 720, 2).has_value());
  }
  // Checked after all three screens, so the new atlas must already hold what they need at this
  // scale.
  EXPECT_EQ(atlas.builds(), at_start + 1);
  // The text sizes are scaled as well, and they still have to match the sizes planned for the new
  // scale.
  EXPECT_EQ(capture.count("font size outside the text styles"), 0U);
}

}  // namespace
}  // namespace tarlumen::app
