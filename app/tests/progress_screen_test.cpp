// The progress screen in the App over a seeded database and the real database thread: the
// overview on entry, paging at the end of the list, failures of both requests, keyboard
// scrolling, tabs and the way to the range test and back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "progress_fixtures.hpp"
#include "screens/progress/progress.hpp"
#include "tarlumen/goals/xp.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"
#include "workers/channel.hpp"

namespace tarlumen::app {
namespace {

using screens::progress::ProgressLoad;
using screens::progress::ProgressScreen;
using screens::progress::ProgressTab;
using testing::ProgressSeed;
using testing::ScreenHarness;

using Rows = std::vector<storage::SessionRow>;

// Owns the harness for one test. The constructor only seeds the database and starts the App, so a
// test can begin its log capture before open_loaded() sends the first request.
struct ProgressApp {
  explicit ProgressApp(const ProgressSeed& seed, bool with_profile = true, ui::Vec2 window = {1280.0F, 720.0F})
      : h(window) {
    h.start([&](AppDeps&, storage::Storage& db) {
      profile_id = testing::seed_progress(db, seed);
      // The attempts are seeded in either case, so a test without a profile runs over a database
      // that does hold data.
      if (!with_profile) (void)db.set_app_state("active_profile_id", "").value();
    });
    if (!with_profile) {
      h.app->apply_profile(std::nullopt);
      h.set_language(Language::En);  // the default without a profile is Russian
    }
  }

  template <typename F>
  ::testing::AssertionResult settle(F done) {
    auto waited = tarlumen::testing::wait_until("the screen's background replies", done, [&] { h.frame(); });
    // One more frame after the condition holds, so that the shapes a test searches next were drawn
    // with the new state.
    if (waited) h.frame();
    return waited;
  }

  // Null when another screen is current, so a test that leaves the progress screen must not use
  // the result until it is back.
  ProgressScreen* screen() const { return dynamic_cast<ProgressScreen*>(h.app->current.screen.get()); }

  // Opens the screen and waits for the overview.
  void open_loaded() {
    // A failed ASSERT leaves only this helper, and the calling test goes on. The same holds for
    // the other helpers that return nothing.
    h.open(ScreenId::Progress);
    ASSERT_NE(screen(), nullptr);
    ASSERT_TRUE(settle([&] { return screen()->load_state.data() != nullptr; }));
  }

  // End, then frames until no page is waiting (and the list stays at its end).
  void scroll_to_end() {
    // Each page that arrives makes the list longer and moves its end, so End has to be pressed
    // again. 120 attempts need two further pages, which eight rounds cover with room to spare.
    for (int i = 0; i < 8; ++i) {
      h.frame({}, {ui::Key::End});
      ASSERT_TRUE(settle([&] { return !screen()->page; }));
    }
  }

  void click_text(std::string_view text) {
    // Draws first so that the click aims at where the text is now and not at a place from before
    // the last change.
    h.frame();
    const ui::Shape* shape = h.find_text(text);
    ASSERT_NE(shape, nullptr) << text;
    h.click(shape->rect.center());
  }

  ScreenHarness h;
  std::int64_t profile_id = 0;
};

std::vector<std::string> requested_offsets(const tarlumen::testing::LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& r : log.with_message("history page requested")) out.push_back(r.field("offset"));
  return out;
}

// The overview brings at most 50 rows and each page asks for the next 50. Only a page with fewer
// rows ends the paging: 49 stops at once, exactly 50 needs one more request that comes back empty,
// and 120 loads as 50, 50 and 20.
TEST(ProgressScreen, PagesAreRequestedAtTheEndUntilAShortPage) {
  const struct {
    int sessions;
    std::vector<std::string> offsets;
  } cases[] = {{0, {}}, {49, {}}, {50, {"50"}}, {120, {"50", "100"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sessions);
    ProgressApp p(testing::seed_of(c.sessions));
    // The capture has to exist before the screen opens, or the message of the first load would be
    // missed.
    tarlumen::testing::LogCapture log;
    p.open_loaded();
    const auto loaded = log.once("progress loaded");
    EXPECT_EQ(loaded.target, "tarlumen_app::screens::progress");
    EXPECT_EQ(loaded.field("sessions"), std::to_string(std::min(c.sessions, 50)));
    p.scroll_to_end();
    EXPECT_EQ(requested_offsets(log), c.offsets);
    EXPECT_TRUE(p.screen()->history_exhausted);
    EXPECT_EQ(p.screen()->history_rows.size(), static_cast<std::size_t>(c.sessions));
    if (c.sessions == 0) {
      EXPECT_NE(p.h.find_text("No saved attempts yet"), nullptr);
    } else {
      EXPECT_NE(p.h.find_text("History: " + std::to_string(c.sessions)), nullptr);
      // The list is at its end: the last row shows, the first does not.
      EXPECT_NEAR(p.screen()->list_offset, c.sessions * 44.0F - p.screen()->list_view_height, 1.0F);
    }
  }
}

TEST(ProgressScreen, RowsKeepTheLanguageTheyWereBuiltIn) {
  ProgressApp p(testing::seed_of(120, {}, {}, "ru"));
  tarlumen::testing::LogCapture log;
  p.open_loaded();
  p.h.frame();
  EXPECT_NE(p.h.find_text("История: 50"), nullptr);
  EXPECT_NE(p.h.find_text("Дата"), nullptr);
  // The rows already built are kept as text and are not translated again.
  p.h.set_language(Language::En);  // rows of later pages only come in English
  p.scroll_to_end();
  ASSERT_EQ(p.screen()->history_rows.size(), 120u);
  // Row 0 is the attempt seeded last, number 119. The seed makes every fourth one an exercise and
  // 119 % 4 is 3, so its mode is the exercise word in Russian. Row 119 is attempt 0, a song, and
  // it came with the last page after the switch.
  EXPECT_EQ(p.screen()->history_rows[0].mode, "Упражнение");  // the newest attempt
  EXPECT_EQ(p.screen()->history_rows[119].mode, "Song");
  // The footer is built anew when a page arrives, so unlike the first rows it follows the current
  // language.
  EXPECT_EQ(p.screen()->history_footer, "History: 120");
}

TEST(ProgressScreen, AReloadDropsAPendingPageAndAFailedPageStopsPaging) {
  ProgressApp p(testing::seed_of(60));
  tarlumen::testing::LogCapture log;
  p.open_loaded();
  // With 60 attempts the overview is a full 50, so the screen still expects more.
  ASSERT_FALSE(p.screen()->history_exhausted);

  // A page waiting when the screen reloads: its answer goes nowhere.
  auto [sender, receiver] = workers::make_reply<workers::Reply<Rows>>();
  p.screen()->page.emplace(std::move(receiver));
  // load() must drop the waiting page. Its rows belong to the old list, and adding them would give
  // 100 rows instead of 50.
  p.screen()->load(*p.h.app);
  EXPECT_FALSE(p.screen()->page.has_value());
  sender.send(Rows(50));
  ASSERT_TRUE(p.settle([&] { return p.screen()->load_state.data() != nullptr; }));
  EXPECT_EQ(p.screen()->load_state.data()->history.size(), 50u);
  EXPECT_EQ(p.screen()->history_rows.size(), 50u);

  // A page whose channel closes without an answer.
  {
    // The sender is destroyed at the end of this block without sending, which closes the channel
    // while the screen still holds the receiver.
    auto [dropped, closing] = workers::make_reply<workers::Reply<Rows>>();
    p.screen()->page.emplace(std::move(closing));
  }
  // Clears the messages of the earlier loads so that the checks below see only what the failed
  // page causes.
  log.clear();
  p.h.frame();
  // A failure ends the paging just as a short page does, although ten attempts are still unread.
  // Otherwise the list at its end would ask again frame after frame.
  EXPECT_TRUE(p.screen()->history_exhausted);
  EXPECT_FALSE(p.screen()->page.has_value());
  EXPECT_EQ(log.once("history page failed").field("error"), "internal error");
  EXPECT_EQ(p.screen()->history_rows.size(), 50u);
  p.scroll_to_end();
  EXPECT_EQ(log.count("history page requested"), 0u);
  EXPECT_NE(p.h.find_text("History: 50"), nullptr);
}

// Both ways a request can fail are covered: an error sent as the reply, and a channel that closes
// without one. Each has its own text, and the retry after it uses the real database thread.
TEST(ProgressScreen, AFailedOverviewShowsItsTextAndRetryLoadsAgain) {
  const struct {
    std::optional<workers::WorkerError> error;  // none: the channel closes
    const char* shown;
  } cases[] = {{workers::WorkerError{workers::WorkerError::Kind::Database, {}}, "Database error. See the log for details"},
               {std::nullopt, "Internal error. See the log for details"}};
  for (const auto& c : cases) {
    ProgressApp p(testing::seed_of(3));
    p.open_loaded();
    p.screen()->load(*p.h.app);  // the reply of this load is replaced by the test's
    {
      // The sender lives only inside this block. When the case has no error, leaving the block is
      // what closes the channel.
      auto [sender, receiver] = workers::make_reply<workers::Reply<workers::ProgressData>>();
      p.screen()->load_state.value = ProgressLoad::Loading{workers::DbReply<workers::ProgressData>(std::move(receiver))};
      if (c.error) sender.send(std::unexpected(*c.error));
    }
    p.h.frames(2);
    ASSERT_NE(p.screen()->load_state.error(), nullptr);
    EXPECT_NE(p.h.find_text("Could not load the data"), nullptr);
    EXPECT_NE(p.h.find_text(c.shown), nullptr) << c.shown;
    // The summary and the tabs stay.
    EXPECT_NE(p.h.find_text("1450"), nullptr);
    EXPECT_NE(p.h.find_text("Achievements"), nullptr);

    // Starts after the first load and the failure, so the count below is that of the retry alone.
    tarlumen::testing::LogCapture log;
    p.click_text("Retry");
    // The click itself must switch the state to loading, before any reply can be waited for.
    EXPECT_TRUE(p.screen()->load_state.is_loading());
    ASSERT_TRUE(p.settle([&] { return p.screen()->load_state.data() != nullptr; }));
    EXPECT_EQ(log.count("progress loaded"), 1u);
    EXPECT_NE(p.h.find_text("History: 3"), nullptr);
  }
}

TEST(ProgressScreen, RetryShowsTheLoadingRowUntilTheReply) {
  ProgressApp p(testing::seed_of(3));
  p.open_loaded();
  p.screen()->load(*p.h.app);
  auto [sender, receiver] = workers::make_reply<workers::Reply<workers::ProgressData>>();
  p.screen()->load_state.value = ProgressLoad::Loading{workers::DbReply<workers::ProgressData>(std::move(receiver))};
  // The sender is kept and has sent nothing, so the loading state lasts for as many frames as the
  // test wants.
  p.h.frames(3);
  EXPECT_NE(p.h.find_text("Loading…"), nullptr);
  EXPECT_EQ(p.h.find_text("History: 3"), nullptr);
  // The reply is empty although the database holds three attempts, which shows that the list is
  // drawn from the reply that arrived.
  sender.send(workers::ProgressData{});
  p.h.frame();
  EXPECT_EQ(p.h.find_text("Loading…"), nullptr);
  EXPECT_NE(p.h.find_text("No saved attempts yet"), nullptr);
}

TEST(ProgressScreen, WithoutAProfileOnlyTheNoticeShowsAndNothingIsRequested) {
  ProgressApp p(testing::seed_of(5), false);
  tarlumen::testing::LogCapture log;
  p.h.open(ScreenId::Progress);
  p.h.frames(3);
  ASSERT_EQ(p.h.app->current_id(), ScreenId::Progress);
  ASSERT_NE(p.screen(), nullptr);
  // The state is set without a request, so there is no reply to wait for and a few plain frames
  // are enough.
  EXPECT_TRUE(std::holds_alternative<ProgressLoad::NoProfile>(p.screen()->load_state.value));
  EXPECT_NE(p.h.find_text("Progress is tracked for a profile only"), nullptr);
  EXPECT_NE(p.h.find_text("Progress"), nullptr);
  EXPECT_EQ(p.h.find_text("History"), nullptr);
  EXPECT_EQ(p.h.find_text("Level"), nullptr);
  EXPECT_EQ(log.count("progress loaded"), 0u);
}

TEST(ProgressScreen, TheSummaryShowsLevelXpAndTheStreakOfToday) {
  ProgressApp p(testing::seed_of(1));
  p.open_loaded();
  // The level is computed with the same rule the goals library uses, so the test does not fix
  // which level 1450 XP is.
  EXPECT_EQ(p.screen()->level_text, std::to_string(goals::level_for_xp(1450).level));
  EXPECT_EQ(p.screen()->xp_text, "1450");
  // The seed sets the last day of the streak to today, so all five days still count.
  EXPECT_EQ(p.screen()->streak_text, "5 days");
  for (const char* t : {"Level", "Total XP", "Streak", "5 days"}) EXPECT_NE(p.h.find_text(t), nullptr) << t;
}

TEST(ProgressScreen, TheSummaryStacksBelow560AndTheChipOpensTheAudioSettings) {
  // A window of 1280 gives a panel of 1232, wide enough for one row. A window of 600 gives 552,
  // just under the limit of 560, and the items stack.
  for (const float window : {1280.0F, 600.0F}) {  // the panel is the window less 48
    ProgressApp p(testing::seed_of(1), true, {window, 720.0F});
    p.open_loaded();
    const bool row = window > 1000.0F;
    EXPECT_EQ(p.h.host->panels.back().width() >= 560.0F, row);
    const ui::Shape* level = p.h.find_text("Level");
    const ui::Shape* xp = p.h.find_text("Total XP");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(xp, nullptr);
    if (row) {
      EXPECT_EQ(level->rect.min.y, xp->rect.min.y) << window;
    } else {
      EXPECT_GT(xp->rect.min.y, level->rect.max.y + 12.0F) << window;
    }
  }
  ProgressApp p(testing::seed_of(1));
  p.open_loaded();
  // The host reports a click on the chip through this flag, and the screen answers it by opening
  // the settings.
  p.h.host->chip_asks_settings = true;
  p.h.frames(2);
  EXPECT_EQ(p.h.app->current_id(), ScreenId::Settings);
}

TEST(ProgressScreen, KeysScrollTheListWhileOnlyTheTabBarHasTheFocus) {
  // 40 rows are 1760 px, far more than this low window shows, so there is room to scroll by a
  // page.
  ProgressApp p(testing::seed_of(40), true, {1280.0F, 520.0F});
  p.open_loaded();
  p.h.frames(2);
  ProgressScreen& s = *p.screen();
  const float view = s.list_view_height;
  // Above 88 px a page, the view less 44, is longer than one row, so PageDown cannot be mistaken
  // for Down.
  ASSERT_GT(view, 88.0F);
  const float max_offset = 40 * 44.0F - view;
  // The steps build on each other, and each starts at the offset the one before it left. Down at
  // the end and Up at the top must leave the list where it is.
  const struct {
    std::vector<ui::Key> keys;
    float want;
  } steps[] = {{{ui::Key::Down, ui::Key::Down, ui::Key::Down}, 132.0F},
               {{ui::Key::PageDown}, 132.0F + (view - 44.0F)},
               {{ui::Key::Up}, 88.0F + (view - 44.0F)},
               {{ui::Key::End}, max_offset},
               {{ui::Key::Down}, max_offset},
               {{ui::Key::Home}, 0.0F},
               {{ui::Key::Up, ui::Key::PageUp}, 0.0F}};
  for (const auto& step : steps) {
    p.h.frame({}, step.keys);
    p.h.frame();
    EXPECT_NEAR(s.list_offset, step.want, 1.0F);  // the toolkit scrolls by whole pixels
  }
  // Another control with the focus (Tab moves it on to the status chip) keeps the keys.
  p.h.frame({}, {ui::Key::Tab});
  // The offset is 0 here, so a list that still took the key would move to 44.
  p.h.frame({}, {ui::Key::Down});
  p.h.frame();
  EXPECT_NEAR(s.list_offset, 0.0F, 1.0F);
  p.h.frame({}, {ui::Key::Tab});  // back to the tab bar
  p.h.frame({}, {ui::Key::Down});
  p.h.frame();
  EXPECT_NEAR(s.list_offset, 44.0F, 1.0F);
  p.h.frame({}, {ui::Key::Home});
  // The tab bar took the focus when the screen showed; Left and Right are its own keys.
  p.h.frame({}, {ui::Key::Right});
  p.h.frame();
  EXPECT_EQ(s.tab, ProgressTab::Achievements);
  p.h.frame();
  p.h.frame({}, {ui::Key::Right});
  p.h.frame();
  EXPECT_EQ(s.tab, ProgressTab::Range);
}

TEST(ProgressScreen, TabsLogEachChangeAndReactivationOnlyRefocuses) {
  ProgressApp p(testing::seed_of(2, {"first_song"}, {{48, 67}}));
  tarlumen::testing::LogCapture log;
  p.open_loaded();
  // Choosing the tab that is already open is no change and logs nothing. The second click on
  // "Vocal range" below is the same case, which is why four clicks give two messages.
  p.click_text("History");  // the current tab
  EXPECT_EQ(log.count("progress tab changed"), 0u);
  p.click_text("Achievements");
  p.click_text("Vocal range");
  p.click_text("Vocal range");
  const auto changes = log.with_message("progress tab changed");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].field("tab"), "Achievements");
  EXPECT_EQ(changes[1].field("tab"), "Range");

  // reactivate() only marks the screen as just shown, and the next frames use up the mark. It
  // sends no request and keeps the tab, so the load count stays at 1.
  p.screen()->reactivate(*p.h.app);
  EXPECT_TRUE(p.screen()->just_shown);
  p.h.frames(2);
  EXPECT_FALSE(p.screen()->just_shown);
  EXPECT_EQ(log.count("progress loaded"), 1u);
  EXPECT_EQ(p.screen()->tab, ProgressTab::Range);
}

TEST(ProgressScreen, AchievementsAndRangeShowTheirPreparedTexts) {
  // Codes are unlocked a day apart in this order, so "first_song" has the seed time plus one day.
  // "old_code" has no card but is still a stored row, which makes the summary 3 although only two
  // cards are unlocked.
  ProgressApp p(testing::seed_of(2, {"grade_s", "first_song", "old_code"}, {{60, 72}, {60, 61}, {48, 67}}));
  p.open_loaded();
  ProgressScreen& s = *p.screen();
  EXPECT_EQ(s.achievements_summary, "Achievements unlocked: 3 of 10");
  ASSERT_EQ(s.card_states.size(), 10u);
  EXPECT_TRUE(s.card_states[0].unlocked);
  EXPECT_EQ(s.card_states[0].status, "unlocked " + kit::local_date_text(testing::kSeedTime + 86400));
  EXPECT_TRUE(s.card_states[8].unlocked);
  EXPECT_FALSE(s.card_states[1].unlocked);
  EXPECT_EQ(s.card_states[1].status, "locked");
  // The profile's range is the last recorded.
  EXPECT_EQ(s.range_text, "C3–G4");
  // 48 to 67 has its middle at 57.5, which is nearest to baritone.
  EXPECT_EQ(s.voice_text, "Sounds like: baritone — this is only a rough guide");
  ASSERT_EQ(s.measurement_rows.size(), 3u);
  // The rows run newest first: 48 to 67 is 19 semitones, and the oldest, 60 to 72, is 12.
  EXPECT_EQ(s.measurement_rows[0].span, "19 semitones");
  EXPECT_EQ(s.measurement_rows[2].span, "12 semitones");

  p.click_text("Achievements");
  p.h.frame();
  for (const char* t : {"Achievements unlocked: 3 of 10", "First song", "Reach level five", "locked"}) {
    EXPECT_NE(p.h.find_text(t), nullptr) << t;
  }
  p.click_text("Vocal range");
  p.h.frame();
  for (const char* t : {"Your range", "C3–G4", "Measurements", "C4–C#4", "1 semitone", "Take the range test"}) {
    EXPECT_NE(p.h.find_text(t), nullptr) << t;
  }
}

TEST(ProgressScreen, TheRangeTestOpensAndTheReturnReloads) {
  ProgressApp p(testing::seed_of(2));
  tarlumen::testing::LogCapture log;
  p.open_loaded();
  p.click_text("Vocal range");
  p.h.frame();
  EXPECT_NE(p.h.find_text("Your vocal range is not measured"), nullptr);
  p.click_text("Take the range test");
  p.h.frame();
  EXPECT_EQ(p.h.app->current_id(), ScreenId::RangeTest);
  // Closing the range test brings the progress screen back, and it loads again so that a new
  // measurement would show. The log covers the whole visit, so the count reaches 2, while the
  // chosen tab is kept.
  p.h.app->navigate(Navigation::close());
  ASSERT_EQ(p.h.app->current_id(), ScreenId::Progress);
  ASSERT_TRUE(p.settle([&] { return log.count("progress loaded") == 2; }));
  EXPECT_EQ(p.screen()->tab, ProgressTab::Range);
}

}  // namespace
}  // namespace tarlumen::app
