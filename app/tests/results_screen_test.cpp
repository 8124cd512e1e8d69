// The results screen in the App: a finished attempt in the App's slot opens it, the save goes
// to the real database thread, its reply is applied once, failures toast once each and can be
// retried, and the buttons lead on ("Again", the list, the menu).
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "fake_session_audio.hpp"
#include "results_fixtures.hpp"
#include "screens/results/results.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app {
namespace {

using screens::results::ResultsScreen;
using screens::results::ResultsState;
using screens::results::SaveState;
using testing::ScreenHarness;

// An App with one profile and one indexed song, its song list loaded.
struct ResultsApp {
  explicit ResultsApp(ui::Vec2 window = {1280.0F, 720.0F}) : h(window) {
    h.start([this](AppDeps&, storage::Storage& db) {
      const auto profile = db.create_profile("Anna", 1000).value();
      profile_id = profile.id;
      (void)db.set_app_state("active_profile_id", std::to_string(profile.id)).value();
      (void)db.set_profile_settings(profile.id, R"({"lang": "en", "wizard_done": true})").value();
      storage::IndexedSong s;
      s.path = "/music/blue.txt";
      s.hash = "h1";
      s.format = "ultrastar";
      s.title = "Blue Morning";
      s.artist = "The Lanterns";
      s.duration = 60.0;
      s.cover_path = "/music/blue.png";
      (void)db.apply_scan({s}, {}, {}, {"/music"}, 500).value();
      song_id = db.list_songs(std::nullopt).value().at(0).id;
    });
    h.app->library.request_songs(h.app->db, profile_id);
    EXPECT_TRUE(settle([&] { return h.app->library.songs.is_loaded(); }));
  }

  // Frames until `done` holds.
  template <typename F>
  ::testing::AssertionResult settle(F done) {
    return tarlumen::testing::wait_until("the screen's background replies", done, [&] { h.frame(); });
  }

  ResultsScreen* screen() const { return dynamic_cast<ResultsScreen*>(h.app->current.screen.get()); }

  void open_results(game::GameSession session) {
    h.app->handover.finished.emplace(std::move(session));
    h.app->navigate(Navigation::replace(ScreenId::Results));
  }

  std::size_t error_toasts(std::string_view text) const {
    std::size_t n = 0;
    for (const auto& [level, t] : h.host->toasts) n += level == ToastLevel::Error && t == text;
    return n;
  }

  void click_text(std::string_view text) {
    h.frame();
    const ui::Shape* shape = h.find_text(text);
    ASSERT_NE(shape, nullptr) << text;
    h.click(shape->rect.center());
  }

  ScreenHarness h;
  std::int64_t profile_id = 0;
  std::int64_t song_id = 0;
};

TEST(ResultsScreen, SavesOnlyLongEnoughAttemptsOfAProfile) {
  const struct {
    double active_s;
    bool profile;
    bool sent;
    bool too_short_logged;
    const char* what;
  } cases[] = {{10.0, true, true, false, "exactly 10 s is saved"},
               {9.99, true, false, true, "just under is not"},
               {std::numeric_limits<double>::quiet_NaN(), true, false, true, "nor a value that is not a number"},
               {60.0, false, false, false, "without a profile nothing is sent or logged"}};
  for (const auto& c : cases) {
    ResultsApp r;
    if (!c.profile) r.h.app->active_profile.reset();
    tarlumen::testing::LogCapture log;
    r.open_results(testing::finished_session(testing::song_spec(r.song_id), c.active_s, testing::results_result(8400)));
    ASSERT_NE(r.screen(), nullptr) << c.what;
    EXPECT_FALSE(r.h.app->handover.finished.has_value()) << c.what;
    EXPECT_EQ(r.screen()->state.save_state.is_saving(), c.sent) << c.what;
    EXPECT_EQ(r.screen()->state.cover_path, std::optional<std::string>("/music/blue.png")) << c.what;
    const auto opened = log.with_message("results opened");
    ASSERT_EQ(opened.size(), 1u) << c.what;
    EXPECT_EQ(opened[0].field("grade"), "A");
    EXPECT_EQ(opened[0].field("score"), "8400");
    EXPECT_EQ(opened[0].field("too_short"), c.too_short_logged ? "true" : "false") << c.what;
    EXPECT_EQ(log.count("the session is too short to be saved"), c.too_short_logged ? 1u : 0u) << c.what;
    r.h.frames(3);
    if (!c.sent) {
      EXPECT_TRUE(r.screen()->state.save_state.is_idle()) << c.what;
    }
    if (c.too_short_logged) {
      EXPECT_NE(r.h.find_text("The attempt was too short — not saved"), nullptr) << c.what;
    }
  }
}

TEST(ResultsScreen, FailuresToastOnceEachAndRetryAppliesTheOutcomeOnce) {
  ResultsApp r;
  tarlumen::testing::LogCapture log;
  r.open_results(testing::finished_session(testing::song_spec(r.song_id), 50.0, testing::results_result(8400)));
  // The reply channel closes without a reply.
  {
    auto [sender, receiver] = workers::make_reply<workers::Reply<finish::SaveOutcome>>();
    r.screen()->state.save_state.value = SaveState::Saving{workers::DbReply<finish::SaveOutcome>(std::move(receiver)), false};
  }
  r.h.frames(4);
  ASSERT_NE(r.screen()->state.save_state.failure(), nullptr);
  EXPECT_EQ(*r.screen()->state.save_state.failure(), (workers::WorkerError{workers::WorkerError::Kind::Internal, {}}));
  EXPECT_EQ(r.error_toasts("The result is not saved"), 1u);
  EXPECT_NE(r.h.find_text("Retry saving"), nullptr);

  // A retry whose job fails on the database thread: a second toast.
  const std::int64_t real_id = r.h.app->active_profile->id;
  r.h.app->active_profile->id = real_id + 100;
  r.click_text("Retry saving");
  ASSERT_TRUE(r.settle([&] { return r.screen()->state.save_state.failure() != nullptr; }));
  EXPECT_EQ(*r.screen()->state.save_state.failure(), (workers::WorkerError{workers::WorkerError::Kind::NotFound, {}}));
  r.h.frames(2);
  EXPECT_EQ(r.error_toasts("The result is not saved"), 2u);

  // A retry that succeeds: the outcome is applied once.
  r.h.app->active_profile->id = real_id;
  r.click_text("Retry saving");
  ASSERT_TRUE(r.settle([&] { return r.screen()->state.outcome_applied; }));
  r.h.frames(5);
  EXPECT_EQ(log.count("result saved"), 1u);
  // The job sent at opening stored the attempt too; its reply was the one replaced above.
  EXPECT_EQ(log.count("session persisted"), 2u);
  EXPECT_EQ(r.error_toasts("The result is not saved"), 2u);
  EXPECT_GT(r.h.app->active_profile->xp_total, 0u);
  EXPECT_EQ(r.h.find_text("Retry saving"), nullptr);
}

TEST(ResultsScreen, WithoutResultOrSpecItClosesOnItsFirstFrame) {
  ResultsApp r;
  ScreenRegion headless;
  ResultsState no_result;
  no_result.spec = testing::song_spec(r.song_id);
  ResultsScreen a(std::move(no_result));
  EXPECT_EQ(a.frame(headless, *r.h.app, 0.0), Navigation::close());
  ResultsState no_spec;
  no_spec.result = testing::results_result(100);
  ResultsScreen b(std::move(no_spec));
  EXPECT_EQ(b.frame(headless, *r.h.app, 0.0), Navigation::close());
  // From an empty slot.
  EXPECT_EQ(ResultsScreen::open(*r.h.app)->frame(headless, *r.h.app, 0.0), Navigation::close());
}

TEST(ResultsScreen, AgainUsesTheLatencyOfThatMomentAndNeedsAudio) {
  testing::FakeSessionAudio seam;  // outlives the App that plays through it
  ResultsApp r;
  r.open_results(testing::finished_session(testing::song_spec(r.song_id), 50.0, testing::results_result(8400)));
  r.h.frame();
  // The fake service of the harness plays no sessions: audio counts as not running.
  EXPECT_EQ(ResultsScreen::start_again(r.screen()->state, *r.h.app), Navigation::none());
  EXPECT_EQ(r.error_toasts("Audio is not running. Check the devices in settings"), 1u);
  r.h.app->audio = testing::still_audio_port(&seam);
  r.h.app->calibration.latency_ms = 35.0;  // a calibration saved meanwhile
  EXPECT_EQ(ResultsScreen::start_again(r.screen()->state, *r.h.app), Navigation::replace(ScreenId::Game));
  ASSERT_TRUE(r.h.app->handover.prepared.has_value());
  EXPECT_EQ(r.h.app->handover.prepared->spec.latency_ms, 35.0);
  EXPECT_EQ(r.h.app->handover.prepared->spec.difficulty, core::Difficulty::Medium);
  EXPECT_EQ(r.h.app->handover.prepared->started_at, r.h.unix_now);
  EXPECT_EQ(seam.loads.size(), 1u);
}

// The header: a title wider than its column keeps to one line and ends in "…"; the subtitle
// names the artist and the level.
TEST(ResultsScreen, HeaderCutsALongTitle) {
  ResultsApp r;
  const std::string title(120, 'W');
  r.open_results(testing::finished_session(testing::song_spec(r.song_id, title, "The Lanterns"), 50.0,
                                           testing::results_result(8400)));
  r.h.frame();
  EXPECT_EQ(r.h.find_text(title), nullptr);
  bool cut = false;
  for (const std::string& text : r.h.texts()) cut = cut || (text.starts_with("WWW") && text.ends_with("…"));
  EXPECT_TRUE(cut);
  EXPECT_NE(r.h.find_text("The Lanterns · Medium level"), nullptr);
  EXPECT_NE(r.h.find_text("Results"), nullptr);
}

// Right after opening, "Again" has the keyboard focus: Enter sings the attempt again.
TEST(ResultsScreen, AgainHasTheFocusWhenShown) {
  testing::FakeSessionAudio seam;
  ResultsApp r;
  r.h.app->audio = testing::still_audio_port(&seam);
  r.open_results(testing::finished_session(testing::song_spec(r.song_id), 50.0, testing::results_result(8400)));
  r.h.frame();
  r.h.frame({}, {ui::Key::Enter});
  r.h.frame();
  EXPECT_EQ(r.h.app->current_id(), ScreenId::Game);
}

// One attempt from the end of the game to the ways on, with the real database.
TEST(ResultsScreen, EndToEndFromTheGameToTheWaysOn) {
  ResultsApp r;
  tarlumen::testing::LogCapture log;
  r.h.open(ScreenId::MainMenu);
  r.h.app->navigate(Navigation::open(ScreenId::Library));
  r.h.app->navigate(Navigation::open(ScreenId::PreStart, r.song_id));
  r.h.app->navigate(Navigation::open(ScreenId::Game));
  const std::uint64_t generation = r.h.app->library.generation;
  r.open_results(testing::finished_session(testing::song_spec(r.song_id), 120.0, testing::results_result(9100)));
  ASSERT_EQ(r.h.app->current_id(), ScreenId::Results);
  ASSERT_TRUE(r.settle([&] { return r.screen()->state.outcome_applied; }));
  EXPECT_EQ(log.count("session persisted"), 1u);
  EXPECT_EQ(r.h.app->active_profile->xp_total, r.screen()->state.save_state.outcome()->profile.xp_total);
  EXPECT_GT(r.h.app->active_profile->xp_total, 0u);
  // One song-list request: the list comes back once more.
  ASSERT_TRUE(r.settle([&] { return r.h.app->library.generation == generation + 1 && r.h.app->library.songs.is_loaded(); }));
  EXPECT_EQ(r.h.app->library.songs.value()->at(0).best_score, std::optional<std::uint32_t>(9100));
  r.h.frames(5);
  EXPECT_EQ(r.h.app->library.generation, generation + 1);

  // "Again" with the audio stopped: a toast, and the screen stays.
  r.h.app->audio.reset();
  r.click_text("Again");
  EXPECT_EQ(r.h.app->current_id(), ScreenId::Results);
  EXPECT_EQ(r.error_toasts("Audio is not running. Check the devices in settings"), 1u);

  // "To songs" goes back to the library on the stack.
  r.click_text("To songs");
  EXPECT_EQ(r.h.app->current_id(), ScreenId::Library);
  ASSERT_EQ(r.h.app->stack.size(), 1u);
  EXPECT_EQ(r.h.app->stack[0].id, ScreenId::MainMenu);

  // An exercise: no song-list request; "To menu" resets to the main menu.
  r.h.app->navigate(Navigation::open(ScreenId::Exercises));
  const std::uint64_t before = r.h.app->library.generation;
  r.open_results(testing::finished_session(testing::siren_spec(), 40.0, testing::results_result(7000)));
  ASSERT_TRUE(r.settle([&] { return r.screen()->state.outcome_applied; }));
  r.h.frames(20);
  EXPECT_EQ(r.h.app->library.generation, before);
  EXPECT_FALSE(r.h.app->library.reload.has_value());
  r.click_text("To exercises");
  EXPECT_EQ(r.h.app->current_id(), ScreenId::Exercises);
  r.open_results(testing::finished_session(testing::siren_spec(), 40.0, testing::results_result(7000)));
  r.click_text("To menu");
  EXPECT_EQ(r.h.app->current_id(), ScreenId::MainMenu);
  EXPECT_TRUE(r.h.app->stack.empty());
}

}  // namespace
}  // namespace tarlumen::app
