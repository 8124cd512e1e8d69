// The screenshot driver on a fake clock: opening per target, the barrier rounds and settle
// times, the 60-s fallback, the 15-s deadline, and the picture written through the pool.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "app_fixture.hpp"
#include "screens/results/results.hpp"
#include "screenshot/screenshot.hpp"
#include "tarlumen/app_testing/fake_audio_port.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::app {
namespace {

using namespace std::chrono_literals;
using screenshot::Clock;
using screenshot::ScreenshotRun;
using screenshot::ScreenshotStep;
using testing::AppHarness;

// The i / 4 term adds the pixel number to the byte pattern, so equal channels of neighbouring
// pixels differ by 29, not 28. Values wrap at 256 in the cast.
ui::RgbaImage test_picture(int width, int height) {
  ui::RgbaImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4);
  return image;
}

// Sets just the fields the tests choose a song by; the rest of the row keeps its defaults.
storage::SongRow song_row(std::int64_t id, std::string artist, std::string title) {
  storage::SongRow row;
  row.id = id;
  row.artist = std::move(artist);
  row.title = std::move(title);
  return row;
}

// Runs a ScreenshotRun by hand against the app harness, without App::update, so a test decides
// when time passes and when a reply is polled. `run` is declared after `h` and `exit_code`, and is
// therefore destroyed before the app and the cell it works with.
struct Driver {
  AppHarness h;
  ExitCodeCell exit_code;
  std::unique_ptr<ScreenshotRun> run;
  std::filesystem::path file;
  int barriers_sent = 0;

  // Puts a plain main menu on the stack and creates the run at the current fake time. Tests add
  // the profile, audio or song list after this call and before the first tick, because the run
  // looks at them while ticking.
  void start(ScreenId target, screenshot::GameSessionLoader loader = screenshot::load_game_session) {
    h.start();
    h.set_stack({{ScreenId::MainMenu, 0}});
    file = h.dir.path() / "shot.png";
    run = std::make_unique<ScreenshotRun>(target, file, exit_code, h.clock_now, std::move(loader));
  }
  void with_profile() {
    storage::Profile profile;
    profile.id = 1;
    profile.name = "Ada";
    h.app->active_profile = profile;
  }

  // Counts a barrier when it appears during a tick, by comparing the phase before and after. A
  // barrier answered and replaced within one tick would not be counted, so the expected count of 3
  // also relies on the rounds being separated by ticks.
  ScreenshotStep tick() {
    const bool pending_before = barrier_pending();
    ScreenshotStep step = run->tick(Navigation::none(), *h.app, h.clock_now);
    if (!pending_before && barrier_pending()) ++barriers_sent;
    return step;
  }
  // A prepared screen is not a navigation and comes out as none here; a test that needs the screen
  // itself calls tick().
  Navigation tick_nav() {
    ScreenshotStep step = tick();
    return std::holds_alternative<Navigation>(step) ? std::get<Navigation>(step) : Navigation::none();
  }
  // False in all phases but Settling, so the clock moves freely before the screen opens and after
  // settling ends.
  bool barrier_pending() const {
    const auto* settling = std::get_if<screenshot::Settling>(&run->phase());
    return settling != nullptr && settling->barrier.has_value();
  }
  bool capturing() const { return std::holds_alternative<screenshot::Capturing>(run->phase()); }

  // Ticks until the picture is asked for, `step` of fake time per tick; a pending barrier is
  // waited for in real time, so the database thread's pace does not move the fake clock.
  void tick_until_picture(std::chrono::milliseconds step) {
    // A run that fails also ends the wait, instead of letting it time out. Callers therefore check
    // capturing() afterwards to tell the two endings apart.
    EXPECT_TRUE(tarlumen::testing::wait_until("the picture to be asked for", [&] { return capturing() || run->done(); },
                                              [&] {
                                                // The clock moves before the tick, so the tick sees
                                                // the new time. While a barrier is pending only real
                                                // time passes, which keeps the upper time bounds in
                                                // the tests exact.
                                                if (!barrier_pending()) h.advance(step);
                                                tick();
                                              }));
  }
  // Ticks without moving the fake clock until the run is done (the pool writes the file).
  void tick_until_done() {
    // With the clock standing still, the picture deadline cannot pass however long the pool takes
    // to write.
    EXPECT_TRUE(tarlumen::testing::wait_until("the run to end", [&] { return run->done(); }, [&] { tick(); }));
  }
  // Gives the reason of the latest failure, or an empty string when none was logged, so comparing
  // with "" checks that the run has not failed.
  std::string failure(const tarlumen::testing::LogCapture& log) const {
    const auto failed = log.with_message("screenshot failed");
    return failed.empty() ? std::string() : failed.back().field("reason");
  }
};

TEST(ScreenshotRunTest, MainMenuWithoutProfileIsSavedAfterBarriersAndSettle) {
  tarlumen::testing::LogCapture log;
  Driver d;
  d.start(ScreenId::MainMenu);
  // The code is already 1 before the first tick, so a run that ends early counts as failed; only
  // the saved picture turns it to 0.
  EXPECT_EQ(d.exit_code.get(), 1);
  EXPECT_EQ(log.once("screenshot requested").field("screen"), "main_menu");
  EXPECT_EQ(log.once("screenshot target").field("path"), d.file.string());

  // Taken before the first tick, because that tick opens the screen and the settle time is
  // measured from there.
  const Clock::time_point opened = d.h.clock_now;
  EXPECT_EQ(d.tick_nav(), Navigation::reset(ScreenId::MainMenu));
  // Fast barriers: the picture still waits for the settle time.
  d.tick_until_picture(10ms);
  ASSERT_TRUE(d.capturing());
  EXPECT_EQ(d.barriers_sent, 3);
  EXPECT_GE(d.h.clock_now - opened, screenshot::kSettle);
  // With steps of 10 ms the picture may be asked for at the settle time or one step later, but no
  // later than that.
  EXPECT_LT(d.h.clock_now - opened, screenshot::kSettle + 20ms);
  ASSERT_EQ(d.h.host->pictures.size(), 1U);
  EXPECT_EQ(log.count("screenshot asked from the window"), 1U);
  EXPECT_EQ(log.count("background loads did not finish, taking the picture"), 0U);

  const ui::RgbaImage picture = test_picture(33, 17);
  // The host keeps the callback it was given with the picture request; calling it plays the part
  // of the window handing over its pixels.
  d.h.host->pictures.front()(picture);
  // Other steps may have closed the host before, so the test compares against this count and
  // expects exactly one more close.
  const int closes_before = d.h.host->closes;
  d.tick_until_done();
  ASSERT_TRUE(d.run->done());
  EXPECT_EQ(d.exit_code.get(), 0);
  EXPECT_EQ(d.h.host->closes, closes_before + 1);
  const auto saved = log.once("screenshot saved");
  EXPECT_EQ(saved.field("screen"), "main_menu");
  EXPECT_EQ(saved.field("theme"), "dark");
  EXPECT_EQ(saved.field("width_px"), "33");
  EXPECT_EQ(saved.field("height_px"), "17");

  int w = 0, h = 0, n = 0;
  stbi_uc* decoded = stbi_load(d.file.c_str(), &w, &h, &n, 4);
  ASSERT_NE(decoded, nullptr);
  // The pixels are compared after a full trip through the pool and the file, so a picture changed
  // or cut on the way would show.
  EXPECT_EQ(std::vector<std::uint8_t>(decoded, decoded + static_cast<std::size_t>(w) * h * 4), picture.pixels);
  stbi_image_free(decoded);
  // Done: the screen's navigation passes through untouched.
  EXPECT_EQ(std::get<Navigation>(d.run->tick(Navigation::close(), *d.h.app, d.h.clock_now)), Navigation::close());
}

TEST(ScreenshotRunTest, SlowClockStillWaitsForThreeBarrierRounds) {
  Driver d;
  d.start(ScreenId::Profiles);
  EXPECT_EQ(d.tick_nav(), Navigation::reset(ScreenId::Profiles));
  // Each tick moves a whole second: the settle time is long over, the barriers decide.
  int ticks = 0;
  ASSERT_TRUE(tarlumen::testing::wait_until("the picture to be asked for", [&] { return d.capturing(); }, [&] {
    // The second is added only between barriers; time spent waiting for an answer would otherwise
    // depend on the database thread.
    if (!d.barrier_pending()) d.h.advance(1000ms);
    d.tick();
    ++ticks;
  }));
  EXPECT_EQ(d.barriers_sent, 3);
  // Three rounds take at least nine ticks, so a long-past settle time does not let the run skip
  // rounds.
  EXPECT_GE(ticks, 3 * 3);
}

TEST(ScreenshotRunTest, GameSettlesFiveSeconds) {
  Driver d;
  auto audio_state = std::make_shared<testing::FakeAudioState>();
  int loads = 0;
  // Stands in for the real loader, so no session is built; the counter shows that one opening
  // loads once. The 90 s it returns do not lengthen the settle time checked below.
  d.start(ScreenId::Game, [&loads](App&) -> std::expected<Clock::duration, std::string> {
    ++loads;
    return Clock::duration(90s);
  });
  d.with_profile();
  // The port has to be there before the second tick, which is the one that loads the session and
  // opens the game.
  d.h.app->audio = std::make_unique<testing::FakeAudioPort>(audio_state);
  EXPECT_EQ(d.tick_nav(), Navigation::reset(ScreenId::MainMenu));
  // Taken after the home screen's tick and before the tick that opens the game, since settling
  // starts with the game and not with the reset.
  const Clock::time_point opened = d.h.clock_now;
  EXPECT_EQ(d.tick_nav(), Navigation::open(ScreenId::Game));
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(audio_state->silenced, 1) << "the synthetic session plays nothing audible";
  d.tick_until_picture(10ms);
  ASSERT_TRUE(d.capturing());
  EXPECT_GE(d.h.clock_now - opened, screenshot::kGameSettle);
  EXPECT_LT(d.h.clock_now - opened, screenshot::kGameSettle + 20ms);
}

TEST(ScreenshotRunTest, LoadsThatNeverFinishWarnAfterSixtySeconds) {
  tarlumen::testing::LogCapture log;
  Driver d;
  d.start(ScreenId::MainMenu);
  // A song list that never answers: its sender lives as long as the test.
  auto [sender, receiver] = workers::make_reply<workers::Reply<std::vector<storage::SongRow>>>();
  // The pending list counts as a background load, which keeps the run from asking for the picture
  // even when barriers and settle time are over.
  d.h.app->library.songs.start(workers::DbReply<std::vector<storage::SongRow>>(std::move(receiver)));
  const Clock::time_point opened = d.h.clock_now;
  d.tick();
  d.tick_until_picture(500ms);
  ASSERT_TRUE(d.capturing());
  // The limit itself is still waiting time: with steps of 500 ms the run waits at 60.0 s and asks
  // for the picture at 60.5 s, the one step both bounds allow.
  EXPECT_GT(d.h.clock_now - opened, screenshot::kLoadsTimeout);
  EXPECT_LE(d.h.clock_now - opened, screenshot::kLoadsTimeout + 500ms);
  EXPECT_EQ(log.count("background loads did not finish, taking the picture"), 1U);
}

TEST(ScreenshotRunTest, PictureThatNeverComesFailsAfterFifteenSeconds) {
  tarlumen::testing::LogCapture log;
  Driver d;
  d.start(ScreenId::MainMenu);
  d.tick();
  d.tick_until_picture(10ms);
  ASSERT_TRUE(d.capturing());
  // The last tick asked for the picture at the current fake time, so this advance lands exactly on
  // the deadline.
  d.h.advance(screenshot::kPictureDeadline);
  d.tick();
  EXPECT_FALSE(d.run->done()) << "exactly 15 s is still in time";
  d.h.advance(1ms);
  const int closes_before = d.h.host->closes;
  d.tick();
  ASSERT_TRUE(d.run->done());
  EXPECT_EQ(d.failure(log), "the window did not return a picture");
  EXPECT_EQ(d.exit_code.get(), 1);
  EXPECT_EQ(d.h.host->closes, closes_before + 1);
  // No pixels arrived, so the failed run must not leave an empty or partial file.
  EXPECT_FALSE(std::filesystem::exists(d.file));
}

TEST(ScreenshotRunTest, UnwritablePictureFailsTheRun) {
  tarlumen::testing::LogCapture log;
  Driver d;
  d.start(ScreenId::MainMenu);
  // Replaces the run made by start with one whose folder does not exist. It shares the exit code
  // cell, and the write can fail only once a picture has arrived.
  d.run = std::make_unique<ScreenshotRun>(ScreenId::MainMenu, d.h.dir.path() / "missing" / "x.png", d.exit_code,
                                          d.h.clock_now);
  d.tick();
  d.tick_until_picture(10ms);
  ASSERT_EQ(d.h.host->pictures.size(), 1U);
  d.h.host->pictures.front()(test_picture(4, 4));
  d.tick_until_done();
  // The writer's message reaches the run unchanged through the pool. The writer, the pool and the
  // run each log the failure under their own message, once for the first two.
  EXPECT_EQ(d.failure(log), "the picture could not be written");
  EXPECT_EQ(log.count("screenshot cannot be written"), 1U);
  EXPECT_EQ(log.count("task failed"), 1U);
  EXPECT_EQ(d.exit_code.get(), 1);
}

// Only library to settings check the profile; with one they open over a fresh home screen.
TEST(ScreenshotRunTest, ProfileCheckOnlyForLibraryToSettings) {
  for (const ScreenId id : all_screens()) {
    tarlumen::testing::LogCapture log;
    Driver d;
    d.start(id);
    d.tick();
    // The range goes by position in ScreenId, so inserting or reordering screens there moves which
    // ones are expected to need a profile.
    const bool checked = static_cast<int>(id) >= 2 && static_cast<int>(id) <= 10;
    // Compares two yes-or-no answers: a checked screen must fail for this reason, and another
    // screen must not, whatever else its first tick does.
    EXPECT_EQ(d.failure(log) == "there is no active profile: start the app once and create one", checked)
        << screen_name(id);
  }
  // These screens need nothing beyond the profile. PreStart, Game and Results have further
  // conditions and are covered by tests of their own.
  const std::array<ScreenId, 6> opened = {ScreenId::Library, ScreenId::Exercises, ScreenId::Tuner,
                                          ScreenId::RangeTest, ScreenId::Progress, ScreenId::Settings};
  for (const ScreenId id : opened) {
    Driver d;
    d.start(id);
    d.with_profile();
    // Opening takes two ticks: the first resets the stack to the home screen, the second puts the
    // target on top, so the target has a screen beneath it.
    EXPECT_EQ(d.tick_nav(), Navigation::reset(ScreenId::MainMenu)) << screen_name(id);
    EXPECT_EQ(d.tick_nav(), Navigation::open(id)) << screen_name(id);
    EXPECT_TRUE(std::holds_alternative<screenshot::Settling>(d.run->phase()));
  }
  for (const ScreenId id : {ScreenId::Wizard, ScreenId::Profiles}) {
    Driver d;
    d.start(id);
    // One reset makes the target the bottom screen, with no home screen under it and no profile
    // set.
    EXPECT_EQ(d.tick_nav(), Navigation::reset(id)) << screen_name(id);
  }
}

TEST(ScreenshotRunTest, PreStartWaitsForTheListAndOpensTheFirstSongByArtist) {
  {  // The list arrives: the first song in artist order.
    Driver d;
    d.start(ScreenId::PreStart);
    d.with_profile();
    auto [sender, receiver] = workers::make_reply<workers::Reply<std::vector<storage::SongRow>>>();
    d.h.app->library.songs.start(workers::DbReply<std::vector<storage::SongRow>>(std::move(receiver)));
    d.tick();
    // Ten seconds are well inside the opening limit, so an unanswered list means waiting and not
    // failure.
    d.h.advance(10s);
    EXPECT_EQ(d.tick_nav(), Navigation::none());
    // The rows tell the possible orders apart: arrival or title order would pick 5, byte order
    // would pick 7 because capitals come before small letters, and artist order without regard to
    // case picks 9.
    sender.send(std::vector<storage::SongRow>{song_row(5, "Zed", "A"), song_row(9, "abba", "Z"), song_row(7, "Bee", "B")});
    // The run is ticked alone, so the test has to move the reply into the list itself; without
    // this the next tick would still see it loading.
    d.h.app->library.songs.poll();
    EXPECT_EQ(d.tick_nav(), Navigation::open(ScreenId::PreStart, 9));
  }
  struct Case {
    const char* what;
    bool failed_list;
    bool scanning;
    std::chrono::seconds waited;
    std::string reason;  // empty: still waiting
  };
  // An empty list is final only when no scan is running, because a scan may still add songs. The
  // last two rows sit on both sides of the 30 s limit: 29 s still waits, 31 s gives up.
  const Case cases[] = {
      {"list failed", true, false, 0s, "the song list did not load"},
      {"no songs", false, false, 0s, "the library has no songs"},
      {"no songs, scanning", false, true, 29s, ""},
      {"no songs, scanning too long", false, true, 31s, "the screen could not be opened in time"},
  };
  for (const Case& c : cases) {
    tarlumen::testing::LogCapture log;
    Driver d;
    d.start(ScreenId::PreStart);
    d.with_profile();
    if (c.failed_list) {
      auto [sender, receiver] = workers::make_reply<workers::Reply<std::vector<storage::SongRow>>>();
      // The error is sent and polled within this block, so the list has already failed when the
      // sender goes away.
      sender.send(std::unexpected(workers::WorkerError{workers::WorkerError::Kind::Database, {}}));
      d.h.app->library.songs.start(workers::DbReply<std::vector<storage::SongRow>>(std::move(receiver)));
      d.h.app->library.songs.poll();
    } else {
      // A loaded list with no rows, which differs from a list still on its way.
      d.h.app->library.songs.set_loaded({});
    }
    if (c.scanning) d.h.app->restart_library_scan();
    // This tick opens the home screen; the list is judged in the second one, after the wait.
    d.tick();
    d.h.advance(c.waited);
    d.tick();
    EXPECT_EQ(d.failure(log), c.reason) << c.what;
    EXPECT_EQ(d.run->done(), !c.reason.empty()) << c.what;
    // Asks the scan to stop, so it need not go on working while the harness is taken down.
    if (c.scanning && d.h.app->library.scan_task) d.h.app->library.scan_task->cancel->store(true);
  }
}

TEST(ScreenshotRunTest, GameNeedsAudio) {
  {
    tarlumen::testing::LogCapture log;
    Driver d;
    d.start(ScreenId::Game);
    d.with_profile();
    // An error without a port means audio will not come, so the run fails on the second tick
    // without using up the waiting time.
    d.h.app->audio_status.error = "no device";
    d.tick();
    d.tick();
    EXPECT_EQ(d.failure(log), "audio output is not available");
  }
  {  // Audio still starting: wait, then give up after 30 s.
    tarlumen::testing::LogCapture log;
    Driver d;
    d.start(ScreenId::Game);
    d.with_profile();
    d.tick();
    // Exactly 30 s still counts as in time; the second added below crosses the limit.
    d.h.advance(30s);
    d.tick();
    EXPECT_FALSE(d.run->done());
    d.h.advance(1s);
    d.tick();
    EXPECT_EQ(d.failure(log), "the screen could not be opened in time");
  }
  {  // The loader's error is the reason.
    tarlumen::testing::LogCapture log;
    Driver d;
    d.start(ScreenId::Game, [](App&) -> std::expected<Clock::duration, std::string> {
      return std::unexpected(std::string("audio source failed"));
    });
    d.with_profile();
    // With a port present the run gets past the audio check and calls the loader, whose error is
    // then passed on word for word.
    d.h.app->audio = std::make_unique<testing::FakeAudioPort>(std::make_shared<testing::FakeAudioState>());
    d.tick();
    d.tick();
    EXPECT_EQ(d.failure(log), "audio source failed");
  }
}

TEST(ScreenshotRunTest, ResultsOpenAPreparedScreenWithoutSaving) {
  tarlumen::testing::LogCapture log;
  Driver d;
  d.start(ScreenId::Results);
  d.with_profile();
  d.tick();
  // The step is kept in a variable because `prepared` points into it and the screen is later moved
  // out of it.
  ScreenshotStep step = d.tick();
  auto* prepared = std::get_if<screenshot::PreparedScreen>(&step);
  ASSERT_NE(prepared, nullptr);
  EXPECT_EQ(prepared->id, ScreenId::Results);
  auto* results = dynamic_cast<screens::results::ResultsScreen*>(prepared->screen.get());
  ASSERT_NE(results, nullptr);
  ASSERT_TRUE(results->state.result.has_value());
  // The made-up attempt must not reach the profile's stored results, so no save may be under way
  // when the screen opens.
  EXPECT_FALSE(results->state.save_state.is_saving());

  // Hands the screen's ownership to the app, as App::update does in the next test; the stack then
  // shows it above the home screen.
  d.h.app->open_prepared(prepared->id, std::move(prepared->screen));
  EXPECT_EQ(d.h.stack_labels(), (std::vector<std::string>{"main_menu", "results"}));
  EXPECT_EQ(log.once("prepared screen opened").field("to"), "results");
  EXPECT_EQ(log.count("results opened"), 0U);
}

// The App's side: set_screenshot_request creates the run, update ticks it after the screen and
// carries out its steps, and a closing window fails it.
TEST(ScreenshotAppTest, UpdateTicksTheRunAndClosingFailsIt) {
  tarlumen::testing::LogCapture log;
  AppHarness h;
  h.start();
  h.set_stack({{ScreenId::MainMenu, 0}});
  storage::Profile profile;
  profile.id = 1;
  profile.name = "Ada";
  h.app->active_profile = profile;
  ExitCodeCell cell;
  // Here the app owns the run and takes the target from the command-line request, while the cell
  // stays with the test so the exit code can be read at the end.
  h.app->set_screenshot_request(platform::ScreenshotRequest{platform::CliScreen::Results, h.dir.path() / "r.png"}, cell);
  ASSERT_NE(h.app->run.screenshot_mode, nullptr);
  EXPECT_EQ(cell.get(), 1);

  h.app->update(AppInput{});  // the profile check: a fresh home screen
  h.app->update(AppInput{});  // the prepared results screen on top of it
  EXPECT_EQ(h.stack_labels().size(), 2U);
  EXPECT_EQ(h.app->current_id(), ScreenId::Results);
  EXPECT_EQ(log.once("prepared screen opened").field("from"), "main_menu");
  // The menu must still get its exit call when a prepared screen covers it, just as with ordinary
  // navigation.
  EXPECT_NE(std::find(h.script->events.begin(), h.script->events.end(), "exit main_menu"), h.script->events.end());

  // The run is still settling at this point, so the closing window ends it before a picture was
  // asked for.
  h.app->check_close(true);
  const auto failed = log.once("screenshot failed");
  EXPECT_EQ(failed.field("reason"), "window closed before the picture was saved");
  EXPECT_EQ(failed.field("screen"), "results");
  // The app holds the run through a base type; the cast to a reference throws if some other type
  // is stored there.
  EXPECT_TRUE(dynamic_cast<ScreenshotRun&>(*h.app->run.screenshot_mode).done());
  // Still the value set at creation, since no picture was saved.
  EXPECT_EQ(cell.get(), 1);
}

}  // namespace
}  // namespace tarlumen::app
