// The home screen in the App: what entering asks for, the notices by the microphone and the
// calibration, the quick start (warnings, the log once per rebuild, Enter on entry), the song
// rows and their cache, the practice card, the layout breakpoints and the home actions.
#include <gtest/gtest.h>

#include <imgui.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fake_session_audio.hpp"
#include "platform/time.hpp"
#include "results_fixtures.hpp"
#include "screens/exercises/start.hpp"
#include "screens/main_menu/main_menu.hpp"
#include "theme/palette.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"
#include "workers/channel.hpp"

namespace tarlumen::app {
namespace {

using screens::main_menu::HomeAction;
using screens::main_menu::HomeCode;
using screens::main_menu::HomeNotice;
using screens::main_menu::MainMenuScreen;
using testing::ScreenHarness;

struct HomeOptions {
  bool profile = true;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> range = std::pair<std::uint8_t, std::uint8_t>{48, 67};
  int songs = 3;
  std::string lang = "en";
  ui::Vec2 window{1280.0F, 720.0F};
};

// An App on the home screen over a database with one profile and a few songs.
struct HomeApp {
  explicit HomeApp(HomeOptions o = {}) : h(o.window) {
    h.start([&](AppDeps&, storage::Storage& db) {
      if (o.profile) {
        const auto profile = db.create_profile("Anna", 1000).value();
        profile_id = profile.id;
        (void)db.set_app_state("active_profile_id", std::to_string(profile.id)).value();
        (void)db.set_profile_settings(profile.id, R"({"lang": ")" + o.lang + R"(", "wizard_done": true})").value();
        (void)db.update_profile_progress(profile.id, 1703, {5, platform::time::day_number(platform::time::today()) - 1, std::nullopt});
        if (o.range) (void)db.record_range(profile.id, o.range->first, o.range->second, 10).value();
      }
      std::vector<storage::IndexedSong> songs;
      for (int i = 0; i < o.songs; ++i) {
        storage::IndexedSong s;
        s.path = "/music/" + std::to_string(i) + ".txt";
        s.hash = "h" + std::to_string(i);
        s.format = "ultrastar";
        s.title = "Song " + std::to_string(i);
        s.artist = "Artist";
        s.duration = 60.0 + i;
        songs.push_back(s);
        // One scan per song, so each has its own date added.
        (void)db.apply_scan(songs, {}, {}, {"/music"}, 500 + i).value();
      }
    });
    if (!o.profile) h.app->settings.lang = o.lang == "ru" ? Language::Ru : Language::En;
    h.open(ScreenId::MainMenu);
    EXPECT_TRUE(settle([&] {
      return h.app->library.songs.is_loaded() && (!o.profile || screen()->practice_today.is_loaded()) &&
             (!h.app->calibration.reply || h.app->calibration.received);
    }));
  }

  template <typename F>
  ::testing::AssertionResult settle(F done) {
    return tarlumen::testing::wait_until("the screen's background replies", done, [&] { h.frame(); });
  }

  MainMenuScreen* screen() const { return dynamic_cast<MainMenuScreen*>(h.app->current.screen.get()); }
  float text_y(std::string_view text) const {
    const ui::Shape* s = h.find_text(text);
    EXPECT_NE(s, nullptr) << text;
    return s != nullptr ? s->rect.min.y : -1.0F;
  }
  float text_x(std::string_view text) const {
    const ui::Shape* s = h.find_text(text);
    return s != nullptr ? s->rect.min.x : -1.0F;
  }

  mutable ScreenHarness h;
  std::int64_t profile_id = 0;
};

TEST(HomeScreen, EnteringAsksForTodaysPracticeAndLogsTheOpening) {
  tarlumen::testing::LogCapture capture;
  HomeApp r;
  ASSERT_NE(r.screen(), nullptr);
  EXPECT_DOUBLE_EQ(*r.screen()->practice_today.value(), 0.0);
  EXPECT_GE(capture.count("home screen opened"), 1U);
  r.h.frame();
  EXPECT_NE(r.h.find_text("Hi, Anna!"), nullptr);
  EXPECT_NE(r.h.find_text("Level 5"), nullptr);
  EXPECT_NE(r.h.find_text("0 / 1118 XP"), nullptr);
  EXPECT_NE(r.h.find_text("Streak 5 days"), nullptr);
  EXPECT_NE(r.h.find_text("0 of 10 min"), nullptr);
  // Newest first: the last scan added song 2.
  ASSERT_EQ(r.screen()->song_rows.size(), 3U);
  EXPECT_EQ(r.screen()->song_rows[0].label, "Open song: Song 2");
  EXPECT_NE(r.h.find_text("All 3 →"), nullptr);

  // Without a profile: no greeting, no cards, no practice request, the profile chip.
  HomeApp none({.profile = false});
  none.h.frame();
  EXPECT_TRUE(none.screen()->practice_today.is_idle());
  EXPECT_EQ(none.h.find_text("Level 1"), nullptr);
  EXPECT_NE(none.h.find_text("No profile"), nullptr);
  EXPECT_EQ(std::ranges::count(none.screen()->notices, HomeNotice::RangeNotMeasured), 0);
}

TEST(HomeScreen, NoticesFollowTheMicrophoneAndTheCalibration) {
  HomeApp r({.range = std::nullopt});
  App& app = *r.h.app;
  using N = std::vector<HomeNotice>;
  // Running input, calibration answered without a latency.
  EXPECT_EQ(screens::main_menu::notices_for(app), (N{HomeNotice::LatencyNotMeasured, HomeNotice::RangeNotMeasured}));
  // A calibration request still pending holds the latency notice back.
  auto [sender, receiver] = workers::make_reply<workers::Reply<workers::Calibration>>();
  app.calibration.reply.emplace(workers::DbReply<workers::Calibration>(std::move(receiver)));
  app.calibration.received = false;
  EXPECT_EQ(screens::main_menu::notices_for(app), (N{HomeNotice::RangeNotMeasured}));
  app.calibration.received = true;
  app.calibration.latency_saved = true;
  EXPECT_EQ(screens::main_menu::notices_for(app), (N{HomeNotice::RangeNotMeasured}));
  app.calibration.latency_saved = false;
  // The analysis thread stopped.
  r.h.audio->analysis_running = false;
  EXPECT_EQ(screens::main_menu::notices_for(app), (N{HomeNotice::NoMicrophone, HomeNotice::RangeNotMeasured}));
  // Audio switched off: not wanted, not started.
  app.audio.reset();
  app.audio_status.wanted = false;
  EXPECT_EQ(screens::main_menu::notices_for(app), (N{HomeNotice::NoMicrophone, HomeNotice::RangeNotMeasured}));
  // Wanted but not started yet: usable, the latency notice held back.
  app.audio_status.wanted = true;
  EXPECT_EQ(screens::main_menu::notices_for(app), (N{HomeNotice::RangeNotMeasured}));
  // A recorded start failure.
  app.audio_status.error = "no device";
  EXPECT_EQ(screens::main_menu::notices_for(app), (N{HomeNotice::NoMicrophone, HomeNotice::RangeNotMeasured}));
  // At most three, in order, drawn in one card with their buttons.
  r.h.frame();
  EXPECT_NE(r.h.find_text("Open the settings"), nullptr);
  EXPECT_NE(r.h.find_text("Take the range test"), nullptr);
}

TEST(HomeScreen, QuickStartWarningsAndOneLogPerRebuild) {
  tarlumen::testing::LogCapture capture;
  HomeApp r({.range = std::pair<std::uint8_t, std::uint8_t>{60, 61}});  // too narrow for the hold
  const std::size_t logged = capture.count("quick start cannot be generated");
  EXPECT_GE(logged, 1U);  // each entry rebuilds once
  r.h.frames(5);
  EXPECT_EQ(capture.count("quick start cannot be generated"), logged);
  EXPECT_NE(r.h.find_text("Your vocal range is too narrow for this exercise: take the range test first"), nullptr);
  ASSERT_TRUE(r.screen()->quick_start.has_value());
  EXPECT_EQ(r.screen()->quick_start->exercise(), nullptr);
  // Entering again rebuilds, and logs again once.
  r.screen()->on_enter(*r.h.app);
  r.h.frames(3);
  EXPECT_EQ(capture.count("quick start cannot be generated"), logged + 1);

  // No saved range: the range warning, nothing logged, the start button does nothing.
  HomeApp none({.range = std::nullopt});
  none.h.frame();
  EXPECT_NE(none.h.find_text("Your vocal range is not measured"), nullptr);
  EXPECT_EQ(none.screen()->navigation_for(*none.h.app, HomeAction::of(HomeCode::QuickStart)), Navigation::none());
}

TEST(HomeScreen, TheDisabledQuickStartButtonHidesTheWavesUnderIt) {
  HomeApp none({.range = std::nullopt});
  none.h.frames(2);
  const ui::Shape* label = none.h.find_text("Start exercise");
  ASSERT_NE(label, nullptr);
  const auto& shapes = none.h.painter.shapes;
  const auto label_at = static_cast<std::size_t>(label - shapes.data());
  const theme::Colour bg = theme::Palette::for_theme(Theme::Dark).bg;
  std::size_t last_wave = 0;
  std::optional<std::size_t> backdrop;
  for (std::size_t i = 0; i < label_at; ++i) {
    const ui::Shape& s = shapes[i];
    if (s.kind == ui::ShapeKind::Polyline) last_wave = i;
    const bool covers = s.rect.min.x <= label->rect.min.x && s.rect.max.x >= label->rect.max.x &&
                        s.rect.min.y <= label->rect.min.y && s.rect.max.y >= label->rect.max.y;
    if (s.kind == ui::ShapeKind::RectFilled && s.colour == bg && covers) backdrop = i;
  }
  ASSERT_TRUE(backdrop.has_value()) << "no opaque ground under the disabled button";
  EXPECT_GT(*backdrop, last_wave);
}

TEST(HomeScreen, TheQuickStartFollowsTheExerciseMemory) {
  HomeApp r;
  App& app = *r.h.app;
  EXPECT_EQ(r.screen()->quick_start->inputs.params.kind, core::ExerciseKind::hold());
  // Siren last: the panel lists hold, major and minor.
  core::ExerciseParams siren = screens::exercises::default_params(core::ExerciseKind::siren());
  siren.repetitions = 3;
  app.exercise_memory.params.push_back(siren);
  app.exercise_memory.last_kind = core::ExerciseKind::siren();
  app.exercise_memory.last_difficulty = core::Difficulty::Hard;
  r.h.frame();
  const screens::main_menu::QuickStartCache& cache = *r.screen()->quick_start;
  EXPECT_EQ(cache.inputs.params.repetitions, 3U);
  EXPECT_EQ(cache.inputs.difficulty, core::Difficulty::Hard);
  EXPECT_NE(cache.exercise(), nullptr);
  EXPECT_NE(cache.summary.find("3 repeats"), std::string::npos) << cache.summary;
  r.h.frame();
  for (const char* shown : {"Note hold", "Major scale", "Minor scale"}) EXPECT_NE(r.h.find_text(shown), nullptr) << shown;
  // "Siren" is the card's title, once.
  EXPECT_EQ(std::ranges::count(r.h.texts(), std::string("Siren")), 1);
}

TEST(HomeScreen, ALanguageSwitchRebuildsTheSummaryAndTheRowsInTheSameFrame) {
  HomeApp r;
  r.h.frames(2);  // the scroll bar has come, the card keeps its size from here on
  const std::uint64_t rebuilds = r.screen()->song_rebuilds;
  const std::uint64_t art = r.screen()->quick_start_art.builds;
  r.h.frames(3);
  // Unchanged frames rebuild neither the rows nor the decoration.
  EXPECT_EQ(r.screen()->song_rebuilds, rebuilds);
  EXPECT_EQ(r.screen()->quick_start_art.builds, art);
  r.h.set_language(Language::Ru);
  r.h.frame();
  EXPECT_EQ(r.screen()->song_rebuilds, rebuilds + 1);
  EXPECT_EQ(r.screen()->all_songs_text, "Все 3 →");
  EXPECT_EQ(r.screen()->song_rows[0].label, "Открыть песню: Song 2");
  EXPECT_NE(r.screen()->quick_start->summary.find("Средний"), std::string::npos) << r.screen()->quick_start->summary;
  EXPECT_NE(r.h.find_text("Все 3 →"), nullptr);
  // The new texts have other widths, so the decoration follows once; a new theme rebuilds it once.
  const std::uint64_t art_ru = r.screen()->quick_start_art.builds;
  EXPECT_LE(art_ru, art + 1);
  r.h.set_theme(Theme::Light);
  r.h.frames(2);
  EXPECT_EQ(r.screen()->quick_start_art.builds, art_ru + 1);
}

TEST(HomeScreen, SongsPanelBeforeTheListEmptyAndWithoutDuration) {
  // The database thread is held, so the song list cannot arrive yet.
  ScreenHarness h;
  h.start();
  std::atomic<bool> release{false};
  auto held = h.app->db.request([&](storage::Storage&) -> std::expected<void, storage::StorageError> {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {};
  });
  h.app->settings.lang = Language::En;
  h.open(ScreenId::MainMenu);
  h.frame();
  EXPECT_NE(h.find_text("All 0 →"), nullptr);
  EXPECT_NE(h.find_text("Loading the library…"), nullptr);
  release = true;

  HomeApp empty({.songs = 0});
  empty.h.frame();
  EXPECT_NE(empty.h.find_text("There are no songs in the library yet"), nullptr);
  EXPECT_NE(empty.h.find_text("All 0 →"), nullptr);

  HomeApp two({.songs = 2});
  EXPECT_EQ(two.screen()->song_rows.size(), 2U);
  // A duration that is not a number shows the dash.
  auto* rows = two.h.app->library.songs.value();
  (*rows)[0].duration = std::nan("");
  ++two.h.app->library.generation;
  two.h.frame();
  EXPECT_NE(two.h.find_text("—"), nullptr);
}

TEST(HomeScreen, PracticeCardByTheReply) {
  HomeApp r;
  MainMenuScreen& s = *r.screen();
  struct Case {
    double seconds;
    const char* line;
    bool chip;
  };
  for (const Case& c : {Case{599.9, "9 of 10 min", false}, Case{600.0, "10 of 10 min", true},
                        Case{3700.0, "61 of 10 min", true}, Case{std::nan(""), "0 of 10 min", false},
                        Case{-3.0, "0 of 10 min", false}}) {
    s.practice_today.set_loaded(c.seconds);
    r.h.frame();
    EXPECT_NE(r.h.find_text(c.line), nullptr) << c.seconds;
    EXPECT_EQ(r.h.find_text("Daily goal reached") != nullptr, c.chip) << c.seconds;
  }
  // A failed request stays on "Loading…".
  auto [sender, receiver] = workers::make_reply<workers::Reply<double>>();
  s.practice_today.start(workers::DbReply<double>(std::move(receiver)));
  { auto dropped = std::move(sender); }
  r.h.frame();
  EXPECT_TRUE(s.practice_today.is_failed());
  EXPECT_NE(r.h.find_text("Loading…"), nullptr);
}

TEST(HomeScreen, TheStatCardsFollowTheNoticesCardDirectly) {
  HomeApp r;
  r.h.frame();
  ASSERT_FALSE(r.screen()->notices.empty());
  const std::string message(tr(Language::En, screens::main_menu::notice_info(r.screen()->notices.front()).message));
  const ui::Shape* text = r.h.find_text(message);
  ASSERT_NE(text, nullptr) << message;
  const theme::Palette p = theme::Palette::for_theme(Theme::Dark);
  std::optional<ui::Rect> card;
  for (const ui::Shape& s : r.h.painter.of_kind(ui::ShapeKind::RectFilled)) {
    if (s.colour == p.card && s.radius == 12.0F && s.rect.contains(text->rect.center())) card = s.rect;
  }
  ASSERT_TRUE(card.has_value());
  // The stat row's dividers run from 4 below its top.
  std::optional<float> row_top;
  for (const ui::Shape& s : r.h.painter.of_kind(ui::ShapeKind::Polyline)) {
    const bool vertical = s.points.size() == 2 && s.points[0].x == s.points[1].x;
    if (vertical && s.stroke.colour == p.border_strong && s.points[0].y > card->max.y) {
      row_top = s.points[0].y - 4.0F;
      break;
    }
  }
  ASSERT_TRUE(row_top.has_value());
  EXPECT_FLOAT_EQ(*row_top, card->max.y) << "no space between the notices and the stat cards";
}

TEST(HomeScreen, LayoutBreakpoints) {
  HomeApp r;
  // The body is as wide as the panel less its scroll bar; find window widths for 700 and 500.
  auto body_width = [&] { return r.h.host->panels.back().width(); };
  r.h.frame();
  const float sidebar = 1280.0F - body_width();
  for (const float want : {700.0F, 500.0F}) {
    r.h.set_window_size({want + sidebar + 14.0F, 900.0F});
    r.h.frames(2);
    const bool row = r.text_y("Level 5") == r.text_y("Streak 5 days");
    EXPECT_EQ(row, want >= 560.0F) << want;
    EXPECT_LT(r.text_y("Songs"), r.text_y("Exercises")) << want;  // panels stacked below 760
    EXPECT_EQ(r.h.find_text("Microphone ready") != nullptr, want >= 720.0F) << want;  // the compact chip has no text
  }
  r.h.set_window_size({1280.0F + 200.0F, 900.0F});
  r.h.frames(2);
  EXPECT_FLOAT_EQ(r.text_y("Songs"), r.text_y("Exercises"));
  EXPECT_LT(r.text_x("Songs"), r.text_x("Exercises"));
}

TEST(HomeScreen, HomeActionsBecomeNavigations) {
  HomeApp r;
  App& app = *r.h.app;
  MainMenuScreen& s = *r.screen();
  EXPECT_EQ(s.navigation_for(app, HomeAction::of(HomeCode::OpenPreStart, 42)), Navigation::open(ScreenId::PreStart, 42));
  EXPECT_EQ(s.navigation_for(app, HomeAction::of(HomeCode::OpenLibrary)), Navigation::open(ScreenId::Library));
  EXPECT_EQ(s.navigation_for(app, HomeAction::of(HomeCode::OpenProfiles)), Navigation::open(ScreenId::Profiles));
  EXPECT_EQ(s.navigation_for(app, HomeAction::of(HomeCode::Notice, 1)),
            Navigation::open(ScreenId::Settings, SettingsSection::Calibration));
  EXPECT_EQ(s.navigation_for(app, HomeAction::of(HomeCode::Notice, 2)), Navigation::open(ScreenId::RangeTest));
  EXPECT_EQ(s.navigation_for(app, HomeAction::of(HomeCode::AudioChip)),
            Navigation::open(ScreenId::Settings, SettingsSection::Audio));
  EXPECT_EQ(s.navigation_for(app, HomeAction::of(HomeCode::ExerciseRow, 2)),
            Navigation::open(ScreenId::Exercises, core::ExerciseKind::scale(core::ScaleMode::Minor)));
  EXPECT_EQ(s.navigation_for(app, HomeAction::of(HomeCode::AddFolder)),
            Navigation::open(ScreenId::Library, LibraryDialog::Folders));
  // The status chip in the header asks for the audio settings.
  r.h.host->chip_asks_settings = true;
  r.h.frame();
  r.h.frame();
  EXPECT_EQ(app.current_id(), ScreenId::Settings);
  EXPECT_EQ(app.current.payload, NavPayload{SettingsSection::Audio});
}

TEST(HomeScreen, EnterRightAfterEnteringStartsTheQuickStart) {
  HomeApp r;
  testing::FakeSessionAudio session;
  r.h.app->audio = testing::still_audio_port(&session);
  r.h.open(ScreenId::MainMenu);
  r.h.frame();  // the start button takes the focus
  EXPECT_FALSE(r.screen()->just_shown);
  r.h.frame({}, {ui::Key::Enter});
  r.h.frame();
  EXPECT_EQ(r.h.app->current_id(), ScreenId::Game);
  EXPECT_EQ(r.h.app->exercise_memory.last_kind, core::ExerciseKind::hold());
}

}  // namespace
}  // namespace tarlumen::app
