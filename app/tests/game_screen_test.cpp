// The game screen without a window: construction, the Escape and pause rules, the latency
// page, the view rules, the frame statistics and the hand-over through a real App with the
// screen harness and a scripted audio seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "seam_audio_port.hpp"
#include "game/session.hpp"
#include "screens/game/game_screen.hpp"
#include "screens/game/main_view.hpp"
#include "screens/game/pause_dialog.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app {
namespace {

using screens::game::GameScreen;
using game::GameSession;
using screens::game::PauseAction;
using screens::game::PausePage;
using game::SessionSpec;
using game::SessionState;
using game::SessionTarget;


// Builds a one-track song. Each inner list is a phrase and each pair a note's start in seconds and
// its MIDI number; all notes last 0.5 s, so {1.0, 60}, {1.5, 62} is a phrase from 1.0 to 2.0 s.
// Tests that count on phrase or song ends depend on that fixed length. The create results are
// unwrapped with value(), so the input has to be valid notes, phrases and tracks.
std::shared_ptr<const core::Song> make_song(std::vector<std::vector<std::pair<double, std::uint8_t>>> phrases,
                                            core::SongMeta meta = {}) {
  std::vector<core::Phrase> list;
  for (const auto& notes : phrases) {
    std::vector<core::Note> ns;
    for (const auto& [start, midi] : notes) ns.push_back({"la", start, 0.5, core::NoteKind::Normal, midi});
    list.push_back(core::Phrase::create(std::move(ns)).value());
  }
  std::vector<core::Track> tracks;
  tracks.push_back(core::Track::create(std::move(list)).value());
  return std::make_shared<const core::Song>(core::Song::create(std::move(meta), {}, std::move(tracks)).value());
}

// Three notes in two phrases, the first note at 1.0 s. Tests that set the seam's clock to 0.5 s
// are therefore in the lead-in, before anything is to be sung.
SessionSpec song_spec(double latency_ms = 0.0) {
  return {SessionTarget::song(make_song({{{1.0, 60}, {1.5, 62}}, {{5.0, 64}}}), 3), latency_ms, false,
          core::Difficulty::Medium};
}

// Glides from one pitch to the other in two seconds and back in two more. The track is left empty,
// so the screen has no notes to lay out and can take its pitch range only from the glides.
SessionSpec siren_spec(float from, float to) {
  core::ExerciseSong ex = core::ExerciseSong::create(core::ExerciseKind::siren(), core::Track{},
                                                     {{0.0, 2.0, from, to}, {2.0, 2.0, to, from}}, {}, 4.0);
  return {SessionTarget::exercise(std::move(ex)), 0.0, false, core::Difficulty::Medium};
}

// The harness App with the scripted seam as its audio service.
struct GameFixture {
  testing::ScreenHarness h;
  // Shared between the fixture and the App's audio service: a test moves the clock through `now`
  // and reads the `loads` and `unloads` counters while the App works with the same object.
  std::shared_ptr<testing::FakeSessionAudio> seam = std::make_shared<testing::FakeSessionAudio>();

  // With `with_audio` false the starter reports an error instead of a port, and the App then runs
  // with a null `audio`.
  explicit GameFixture(bool with_audio = true) {
    h.start([&](AppDeps& deps, storage::Storage&) {
      if (!with_audio) {
        deps.start_audio = [](const ProfileSettings&, Repaint) -> std::expected<std::unique_ptr<AudioPort>, std::string> {
          return std::unexpected(std::string("no devices"));
        };
        return;
      }
      deps.start_audio = testing::seam_audio_starter(seam);
    });
    // The tests look up drawn text by its English wording, so the language has to be fixed.
    h.set_language(Language::En);
  }
  App& app() { return *h.app; }

  // A session in the given state, loaded through the seam.
  GameSession session(SessionState state, SessionSpec spec = song_spec()) {
    // The source is loaded first and the state written over afterwards, so a test can begin in any
    // state without playing its way there. The load already counts in the seam, which is why tests
    // compare its counters with an earlier reading and not with zero. The check is an EXPECT
    // because a fatal gtest assertion cannot stand in a function that returns a value.
    GameSession s = GameSession::create(std::move(spec), 1000);
    EXPECT_TRUE(s.load_source(*seam).has_value());
    s.state = state;
    return s;
  }
  std::unique_ptr<GameScreen> screen(SessionState state, SessionSpec spec = song_spec()) {
    return GameScreen::create(session(state, std::move(spec)), 1.0);
  }
  // From the library into the game screen with a running session, drawn once half a second in.
  void open_running_game() {
    // The order matters: the game screen takes the prepared session while it is being opened, so
    // the session must be in the slot before navigate. The clock is set before the frame that
    // reads it.
    h.open(ScreenId::Library);
    app().handover.prepared = session(SessionState::Running);
    app().navigate(Navigation::open(ScreenId::Game));
    seam->now = 0.5;
    h.frame();
  }
};

// The time window is 6 s divided by the zoom, with the zoom held between 0.5 and 2: zoom 9 gives 3
// s like zoom 2, zoom 0.1 gives 12 s like zoom 0.5, and NaN counts as 1.
TEST(GameScreenCreate, ZoomGivesTheWindowAndTheTrackGivesTheRange) {
  struct Case {
    double zoom;
    double window_s;
  } zooms[] = {{2.0, 3.0}, {0.5, 12.0}, {1.0, 6.0}, {std::nan(""), 6.0}, {9.0, 3.0}, {0.1, 12.0}};
  for (const Case& c : zooms) EXPECT_DOUBLE_EQ(screens::game::lane_view_for(nullptr, c.zoom).window_s, c.window_s) << c.zoom;

  GameFixture f;
  // The range adds 3 semitones on each side and is at least 14 wide around its middle. Pitches 50
  // to 62 give 47 to 65; a lone 60 would give only 57 to 63 and is widened to 53 to 67; 60 and 64
  // would give 57 to 67 and become 55 to 69. Pitches that are not numbers fall back to 45 to 75.
  struct Range {
    SessionSpec spec;
    float low;
    float high;
  } ranges[] = {
      {siren_spec(50.0F, 62.0F), 47.0F, 65.0F},
      {{SessionTarget::song(make_song({{{1.0, 60}}}), 1), 0.0, false, core::Difficulty::Medium}, 53.0F, 67.0F},
      {{SessionTarget::song(make_song({{{1.0, 60}, {2.0, 64}}}), 1), 0.0, false, core::Difficulty::Medium}, 55.0F,
       69.0F},
      {siren_spec(std::nanf(""), std::nanf("")), 45.0F, 75.0F},
  };
  for (Range& r : ranges) {
    // The spec is moved out of the table row, so a row serves for one pass only and the loop
    // cannot take it by const reference.
    const auto screen = GameScreen::create(f.session(SessionState::LoadingSource, std::move(r.spec)), 1.0);
    EXPECT_FLOAT_EQ(screen->view.low_midi, r.low);
    EXPECT_FLOAT_EQ(screen->view.high_midi, r.high);
    EXPECT_FLOAT_EQ(screen->view.now_fraction, 0.25F);
  }
  const auto siren = f.screen(SessionState::LoadingSource, siren_spec(50.0F, 62.0F));
  EXPECT_TRUE(siren->notes.starts.empty());
  const auto song = f.screen(SessionState::LoadingSource, song_spec(40.0));
  // Notes of all phrases lie in one flat list with a reference back to their phrase: the third
  // note, at index 2, is the first of the second phrase.
  EXPECT_EQ(song->notes.starts.size(), 3U);
  EXPECT_EQ(song->notes.refs[2].phrase, 1U);
  EXPECT_DOUBLE_EQ(song->latency_edit_ms, 40.0);
  EXPECT_EQ(song->page, PausePage::Closed);
  EXPECT_TRUE(song->focus_pending);

  // A screen without a session must answer both a frame and a button with close, and must not
  // touch the session it does not have.
  const auto empty = GameScreen::create(std::nullopt, 1.0);
  EXPECT_EQ(empty->headless_frame(f.app(), 0), Navigation::close());
  EXPECT_EQ(empty->pause_menu(PauseAction::Resume, f.app()), Navigation::close());
}

// One row is one frame. `state` and `page` are where it starts, `escapes` is the number of Escape
// presses in it, `drawn` the action the drawn controls reported and `backdrop` a click beside the
// dialog; the last two fields are the page and the navigation expected afterwards. Rows may
// combine inputs, as the one where a drawn action and an Escape arrive together and the action is
// taken.
TEST(GameScreenEscape, EachStateAndPageHasItsAnswer) {
  struct Case {
    const char* why;
    SessionState state;
    PausePage page;
    int escapes;
    std::optional<PauseAction> drawn;
    bool backdrop;
    PausePage page_after;
    Navigation nav;
  } cases[] = {
      {"loading leaves", SessionState::LoadingSource, PausePage::Closed, 1, {}, false, PausePage::Closed,
       Navigation::back_to(ScreenId::Library)},
      {"playback requested leaves", SessionState::PlaybackRequested, PausePage::Closed, 1, {}, false,
       PausePage::Closed, Navigation::back_to(ScreenId::Library)},
      {"running pauses", SessionState::Running, PausePage::Closed, 1, {}, false, PausePage::Menu, Navigation::none()},
      {"menu resumes", SessionState::Paused, PausePage::Menu, 1, {}, false, PausePage::Closed, Navigation::none()},
      {"backdrop resumes", SessionState::Paused, PausePage::Menu, 0, {}, true, PausePage::Closed, Navigation::none()},
      {"confirmation to menu", SessionState::Paused, PausePage::ConfirmQuit, 1, {}, false, PausePage::Menu,
       Navigation::none()},
      {"latency to menu", SessionState::Paused, PausePage::Latency, 0, {}, true, PausePage::Menu, Navigation::none()},
      {"the dialog's own action wins", SessionState::Paused, PausePage::Menu, 1, PauseAction::OpenLatency, false,
       PausePage::Latency, Navigation::none()},
      {"failure panel quits", SessionState::Failed, PausePage::Closed, 1, {}, false, PausePage::Closed,
       Navigation::back_to(ScreenId::Library)},
      {"back button while running confirms", SessionState::Running, PausePage::Closed, 0, PauseAction::QuitRequest,
       false, PausePage::ConfirmQuit, Navigation::none()},
      {"back button while loading leaves", SessionState::LoadingSource, PausePage::Closed, 0,
       PauseAction::QuitRequest, false, PausePage::Closed, Navigation::back_to(ScreenId::Library)},
      {"pause button", SessionState::Running, PausePage::Closed, 0, PauseAction::Pause, false, PausePage::Menu,
       Navigation::none()},
  };
  for (const Case& c : cases) {
    GameFixture f;
    f.seam->now = 0.5;
    auto screen = f.screen(c.state);
    screen->page = c.page;
    // A new screen starts with the focus request set, so it is cleared here; otherwise the check
    // after the frame would pass whatever the frame did.
    screen->focus_pending = false;
    EXPECT_EQ(screen->headless_frame(f.app(), c.escapes, c.drawn, c.backdrop), c.nav) << c.why;
    EXPECT_EQ(screen->page, c.page_after) << c.why;
    // Leaving takes the session out of the screen. Where the screen stays, a changed page must ask
    // for the keyboard focus again, while an unchanged page need not.
    if (c.nav.kind == NavKind::BackTo) {
      EXPECT_FALSE(screen->session.has_value()) << c.why;
    } else {
      EXPECT_TRUE(screen->focus_pending || c.page_after == c.page) << c.why;
    }
  }
  // An exercise goes back to the exercises screen.
  GameFixture f;
  // Where Escape leads depends on the target of the session, not on the screen the game was opened
  // from. Leaving before the end hands over no finished attempt.
  auto exercise = f.screen(SessionState::LoadingSource, siren_spec(50.0F, 62.0F));
  EXPECT_EQ(exercise->headless_frame(f.app(), 1), Navigation::back_to(ScreenId::Exercises));
  EXPECT_FALSE(f.app().handover.finished.has_value());
}

// Escapes that arrive in one frame act as a single one. The second step shows it: two presses
// taken one by one would close the menu and open it again, yet the page ends closed. The three
// presses before it end in the menu under either reading.
TEST(GameScreenEscape, RepeatedEscapesOpenThenCloseTheMenuAndPauseTheSession) {
  GameFixture f;
  f.seam->now = 0.5;
  auto screen = f.screen(SessionState::Running);
  screen->headless_frame(f.app(), 3);
  EXPECT_EQ(screen->page, PausePage::Menu);
  EXPECT_EQ(screen->session->state, SessionState::Paused);
  screen->headless_frame(f.app(), 2);
  EXPECT_EQ(screen->page, PausePage::Closed);
  EXPECT_EQ(screen->session->state, SessionState::Running);
}

TEST(GameScreenLatency, StepsShowApplySavesAndRestarts) {
  EXPECT_EQ(screens::game::latency_value(40.0, "ms"), "+40 ms");
  EXPECT_EQ(screens::game::latency_value(0.0, "ms"), "+0 ms");
  EXPECT_EQ(screens::game::latency_value(-5.0, "ms"), "-5 ms");
  // Negative zero must not show a minus sign.
  EXPECT_EQ(screens::game::latency_value(-0.0, "мс"), "+0 мс");
  // Steps are 5 ms, stay within -300 to 300 and land on multiples of 5: up from 3 gives 10, not 8.
  // NaN counts as 0, so a step up gives 5.
  EXPECT_DOUBLE_EQ(screens::game::latency_step(-300.0, -1), -300.0);
  EXPECT_DOUBLE_EQ(screens::game::latency_step(300.0, 1), 300.0);
  EXPECT_DOUBLE_EQ(screens::game::latency_step(0.0, -1), -5.0);
  EXPECT_DOUBLE_EQ(screens::game::latency_step(std::nan(""), 1), 5.0);
  EXPECT_DOUBLE_EQ(screens::game::latency_step(3.0, 1), 10.0);

  GameFixture f;
  f.seam->now = 0.5;
  auto screen = f.screen(SessionState::Running, song_spec(40.0));
  screen->pause_menu(PauseAction::Pause, f.app());
  // The edited value is spoiled on purpose: opening the page must set it again from the session's
  // 40 ms, whatever an earlier visit left behind.
  screen->latency_edit_ms = 0.0;
  screen->pause_menu(PauseAction::OpenLatency, f.app());
  EXPECT_EQ(screen->page, PausePage::Latency);
  EXPECT_EQ(screens::game::latency_value(screen->latency_edit_ms, "ms"), "+40 ms");
  // Three steps down: 40, 35, 30, 25.
  for (int i = 0; i < 3; ++i) screen->latency_edit_ms = screens::game::latency_step(screen->latency_edit_ms, -1);
  EXPECT_EQ(screens::game::latency_value(screen->latency_edit_ms, "ms"), "+25 ms");

  tarlumen::testing::LogCapture logs;
  // The fixture has loaded the source once already, so only growth beyond this count shows a
  // restart.
  const std::size_t loads_before = f.seam->loads.size();
  EXPECT_EQ(screen->pause_menu(PauseAction::ApplyLatency, f.app()), Navigation::none());
  const auto record = logs.once("latency adjusted in pause");
  EXPECT_EQ(record.target, "tarlumen_app::screens::game");
  EXPECT_EQ(record.field("old_ms"), "40");
  EXPECT_EQ(record.field("new_ms"), "25");
  // The App's record (the database thread logs one of its own when it stores the value).
  std::size_t app_saves = 0;
  for (const log::Record& r : logs.with_message("latency saved")) app_saves += r.target == kAppLogTarget;
  EXPECT_EQ(app_saves, 1U);
  // Applying must reach both places: the App's calibration and the spec of the session that is
  // running again. If only the first changed, this attempt would go on with the old 40 ms.
  EXPECT_DOUBLE_EQ(f.app().calibration.latency_ms, 25.0);
  EXPECT_DOUBLE_EQ(screen->session->spec.latency_ms, 25.0);
  EXPECT_GT(f.seam->loads.size(), loads_before);  // restarted: the source loads again
  EXPECT_EQ(screen->session->state, SessionState::LoadingSource);
  EXPECT_EQ(screen->page, PausePage::Closed);

  // Cancel on the quit confirmation goes back to the menu, whose Resume takes the focus.
  screen->session->state = SessionState::Running;
  screen->pause_menu(PauseAction::QuitRequest, f.app());
  EXPECT_EQ(screen->page, PausePage::ConfirmQuit);
  screen->focus_pending = false;
  screen->pause_menu(PauseAction::BackToMenu, f.app());
  EXPECT_EQ(screen->page, PausePage::Menu);
  EXPECT_TRUE(screen->focus_pending);
}

// A running session without an audio port fails within its first frame, but the screen stays open
// to explain why. Restart then changes nothing, and Quit is the action that leaves.
TEST(GameScreenAudio, WithoutAudioTheSessionFailsAndButtonsOnlyClose) {
  GameFixture f(false);
  ASSERT_EQ(f.app().audio, nullptr);
  auto screen = f.screen(SessionState::Running);
  EXPECT_EQ(screen->headless_frame(f.app(), 0), Navigation::none());
  EXPECT_EQ(screen->session->state, SessionState::Failed);
  EXPECT_EQ(screens::game::failure_detail(screen->session->failure_reason), Text::audio_not_running_check_devices);
  EXPECT_EQ(screens::game::failure_detail(game::StartFailure::SourceFailed), Text::could_not_play_audio_file);
  EXPECT_EQ(screens::game::failure_detail(game::StartFailure::StreamFailed), Text::audio_unavailable);
  // A failure without a recorded reason still gets a text of its own.
  EXPECT_EQ(screens::game::failure_detail(std::nullopt), Text::could_not_start_attempt_audio);
  EXPECT_EQ(screen->pause_menu(PauseAction::Restart, f.app()), Navigation::none());
  EXPECT_EQ(screen->session->state, SessionState::Failed);
  EXPECT_EQ(screen->headless_frame(f.app(), 0, PauseAction::Quit), Navigation::back_to(ScreenId::Library));
}

TEST(GameMainView, HeaderPopupLyricAndProgressRules) {
  // The widths sit on both sides of each limit: 270 px is already medium and 450 px already wide.
  struct Hud {
    float width;
    screens::game::HudForm form;
  } huds[] = {{269.0F, screens::game::HudForm::Narrow},
              {270.0F, screens::game::HudForm::Medium},
              {449.0F, screens::game::HudForm::Medium},
              {450.0F, screens::game::HudForm::Wide}};
  for (const Hud& c : huds) EXPECT_EQ(screens::game::hud_form(c.width), c.form) << c.width;
  // The multiplier changes after a combo of 10 and after 25, so 10 still shows ×1 and 25 still
  // shows ×1.5.
  struct Combo {
    std::uint32_t combo;
    std::string_view text;
  } combos[] = {{0, "\u00d71"}, {10, "\u00d71"}, {11, "\u00d71.5"}, {25, "\u00d71.5"}, {26, "\u00d72"}};
  for (const Combo& c : combos) EXPECT_EQ(screens::game::multiplier_text(c.combo), c.text) << c.combo;

  // A popup lives for 1.2 s and fades evenly: born at 10.0 and asked at 10.6 it is half gone, with
  // alpha 0.5. At an age of exactly 1.2 s it is no longer drawn, nor is it before its birth. The
  // last argument is its place in the stack, 36 px apart.
  const auto half = screens::game::popup_place(10.6, 10.0, 0);
  ASSERT_TRUE(half.has_value());
  EXPECT_NEAR(half->alpha, 0.5F, 1e-5);
  EXPECT_NEAR(half->y_offset, 0.8F * 36.0F - 6.0F, 1e-4);
  EXPECT_FALSE(screens::game::popup_place(1.2, 0.0, 0).has_value());
  EXPECT_FALSE(screens::game::popup_place(9.9, 10.0, 0).has_value());
  EXPECT_NEAR(screens::game::popup_place(10.0, 10.0, 1)->y_offset - screens::game::popup_place(10.0, 10.0, 0)->y_offset, 36.0F, 1e-4);

  const auto song = make_song({{{10.0, 60}, {10.5, 60}}, {{20.0, 62}}, {{30.0, 64}}});
  const core::Track& track = song->main_track();
  // A phrase is current from 4 s before its first note until its last note ends. The first one
  // spans 10 to 11 s, so it shows from 6.0 up to and including 11.0; the second starts at 20 s and
  // shows from 16.0. Between phrases there is neither a current nor a next one, and the last
  // phrase has no next.
  struct Lyric {
    double t;
    std::optional<std::size_t> current;
    std::optional<std::size_t> next;
  } lyrics[] = {{5.9, {}, {}},  {6.0, 0, 1},   {11.0, 0, 1}, {11.1, {}, {}}, {16.0, 1, 2},
                {26.0, 2, {}}, {31.0, {}, {}}, {std::numeric_limits<double>::infinity(), {}, {}}};
  for (const Lyric& c : lyrics) {
    const kit::LyricCursor cursor = screens::game::lyric_cursor(track, c.t);
    EXPECT_EQ(cursor.current, c.current) << c.t;
    EXPECT_EQ(cursor.next, c.next) << c.t;
  }

  core::SongMeta meta;
  const auto long_song = make_song({{{100.0, 60}, {119.5, 60}}}, meta);  // notes end at 120 s
  // With no length given the total is the end of the last note plus 2 s: 120 + 2 = 122. A given
  // length of 80 s replaces that.
  EXPECT_DOUBLE_EQ(screens::game::song_progress_span(*long_song, std::nullopt, 30.0).total, 122.0);
  EXPECT_DOUBLE_EQ(screens::game::song_progress_span(*long_song, 80.0, 30.0).total, 80.0);
  // The song above keeps its own copy of the metadata, so this end concerns only the song built
  // next. There the end of 90 s holds against the given length of 100 s.
  meta.end = 90.0;
  EXPECT_DOUBLE_EQ(screens::game::song_progress_span(*make_song({{{100.0, 60}, {119.5, 60}}}, meta), 100.0, 30.0).total,
                   90.0);
  core::SongMeta offset;
  // A start offset is taken off both numbers: at 15 s nothing has elapsed, and the total is 122 -
  // 15 = 107.
  offset.start = 15.0;
  const auto started = screens::game::song_progress_span(*make_song({{{100.0, 60}, {119.5, 60}}}, offset), {}, 15.0);
  EXPECT_DOUBLE_EQ(started.elapsed, 0.0);
  EXPECT_DOUBLE_EQ(started.total, 107.0);

  // The flag changes the bars-only setting to letters; without it the setting passes through
  // unchanged.
  EXPECT_EQ(screens::game::lane_note_names(NoteNames::BarsOnly, true), NoteNames::Letters);
  EXPECT_EQ(screens::game::lane_note_names(NoteNames::BarsOnly, false), NoteNames::BarsOnly);
}

TEST(GameFrameStatistics, CountsRunningFramesAfterTheFirstAndLogsOnTheirClock) {
  tarlumen::testing::LogCapture logs;
  screens::game::FrameStatistics s;
  s.record(true, 0.016, 5);
  EXPECT_EQ(s.frame_count, 0U);  // the first running frame is not counted
  s.record(true, 0.016, 5);
  EXPECT_EQ(s.frame_count, 1U);
  s.record(true, std::nullopt, 5);  // no frame time this frame
  s.record(true, std::nan(""), 5);
  EXPECT_EQ(s.frame_count, 1U);
  // Paused for a long time: nothing counts, and the first frame after resuming is skipped.
  for (int i = 0; i < 600; ++i) s.record(false, 0.016, 0);
  s.record(true, 10.0, 5);
  EXPECT_EQ(s.frame_count, 1U);
  EXPECT_EQ(logs.count("ui frame time"), 0U);

  // Slow frames warn at most once a second of counted time; the summary closes at 5 s.
  for (int i = 0; i < 100; ++i) s.record(true, 0.05, 7);
  EXPECT_EQ(logs.count("slow ui frame"), 5U);
  const auto summary = logs.once("ui frame time");
  EXPECT_EQ(summary.target, "tarlumen_app::screens::game");
  EXPECT_EQ(summary.field("frames"), "101");
  EXPECT_EQ(logs.with_message("slow ui frame").front().field("visible_notes"), "7");
  EXPECT_EQ(s.frame_count, 0U);
}

// Follows the hand-over both ways through the App: navigate empties the prepared slot into the new
// screen, and the frame after the session finishes opens the results.
TEST(GameScreenApp, TheFactoryTakesThePreparedSessionAndTheEndGoesToResults) {
  GameFixture f;
  f.h.open(ScreenId::Library);
  f.app().handover.prepared = f.session(SessionState::LoadingSource);
  f.app().navigate(Navigation::open(ScreenId::Game));
  ASSERT_EQ(f.app().current_id(), ScreenId::Game);
  EXPECT_FALSE(f.app().handover.prepared.has_value());
  f.h.frame();
  EXPECT_NE(f.h.find_text("Loading…"), nullptr);
  // While the source loads the screen must ask for repaints itself, or it would not notice without
  // input that loading is over.
  EXPECT_GT(f.h.host->repaints, 0);

  // The App owns the screen, so this pointer holds only while the game is the current screen. It
  // must not be used after the frame that opens the results.
  auto* screen = dynamic_cast<GameScreen*>(f.app().current.screen.get());
  ASSERT_NE(screen, nullptr);
  screen->session->state = SessionState::Running;
  f.seam->now = 0.5;
  f.h.frame();
  EXPECT_NE(f.h.find_text("Score"), nullptr);
  screen->session->finish(0);
  f.h.frame();
  // The results screen opened on the finished attempt and took it out of the slot.
  EXPECT_EQ(f.app().current_id(), ScreenId::Results);
  EXPECT_FALSE(f.app().handover.finished.has_value());
}

TEST(GameScreenApp, TheHeaderTitleBlockSitsInTheMiddleOfTheHeaderRow) {
  GameFixture f;
  core::SongMeta meta;
  meta.title = "Blue Morning";
  meta.artist = "The Lanterns";
  f.h.open(ScreenId::Library);
  f.app().handover.prepared = f.session(
      SessionState::LoadingSource,
      {SessionTarget::song(make_song({{{1.0, 60}, {1.5, 62}}}, meta), 3), 0.0, false, core::Difficulty::Medium});
  f.app().navigate(Navigation::open(ScreenId::Game));
  auto* screen = dynamic_cast<GameScreen*>(f.app().current.screen.get());
  ASSERT_NE(screen, nullptr);
  screen->session->state = SessionState::Running;
  f.seam->now = 0.5;
  f.h.frames(2);
  const ui::Shape* title = f.h.find_text("Blue Morning");
  const ui::Shape* artist = f.h.find_text("The Lanterns");
  const ui::Shape* score_word = f.h.find_text("Score");
  ASSERT_TRUE(title != nullptr && artist != nullptr && score_word != nullptr);
  // The score's two lines span the header row: the word 4 px below its top, the number on its bottom.
  const ui::Shape* score = nullptr;
  // The score's number is recognised by its font size of 34, as its text depends on the score.
  // Changing that size in the header means changing it here.
  for (const ui::Shape& s : f.h.painter.shapes) {
    if (s.kind == ui::ShapeKind::Text && s.size == 34.0F) score = &s;
  }
  ASSERT_NE(score, nullptr);
  // The row's top is 4 px above the word and its bottom is the lower edge of the number; the
  // middle of the two is where the block of title and artist must be centred.
  const float row_middle = (score_word->rect.min.y - 4.0F + score->rect.max.y) / 2.0F;
  EXPECT_NEAR((title->rect.min.y + artist->rect.max.y) / 2.0F, row_middle, 0.5F);
  EXPECT_NEAR(artist->rect.min.y - title->rect.max.y, 2.0F, 0.01F);
}

// Each half has a fixture of its own, so the second starts with a fresh App and fresh counters.
TEST(GameScreenApp, EscapeWhileLoadingGoesBackAndClosingWhileRunningAborts) {
  {
    GameFixture f;
    f.h.open(ScreenId::Library);
    f.app().handover.prepared = f.session(SessionState::LoadingSource);
    f.app().navigate(Navigation::open(ScreenId::Game));
    f.h.frame({}, {ui::Key::Escape});
    EXPECT_EQ(f.app().current_id(), ScreenId::Library);
    EXPECT_FALSE(f.app().handover.finished.has_value());
  }
  {
    GameFixture f;
    f.open_running_game();
    // Setting up the game may already have unloaded something, so the count is read just before
    // the close request and only its growth is taken as the abort.
    const int unloads = f.seam->unloads;
    AppInput close;
    close.close_requested = true;
    f.h.frame(close);
    EXPECT_GT(f.seam->unloads, unloads);  // aborted
    EXPECT_FALSE(f.app().handover.finished.has_value());
  }
}

// The drawn dialog: Escape opens the menu, its button opens the latency page, the stepper
// steps, Escape goes back to the menu and a click on the backdrop resumes.
TEST(GameScreenApp, TheDrawnPauseDialogTakesClicksAndEscape) {
  GameFixture f;
  f.h.open(ScreenId::Library);
  f.app().handover.prepared = f.session(SessionState::Running, song_spec(40.0));
  f.app().navigate(Navigation::open(ScreenId::Game));
  auto* screen = dynamic_cast<GameScreen*>(f.app().current.screen.get());
  ASSERT_NE(screen, nullptr);
  f.seam->now = 0.5;
  f.h.frame({}, {ui::Key::Escape});
  EXPECT_EQ(screen->page, PausePage::Menu);
  EXPECT_EQ(screen->session->state, SessionState::Paused);
  f.h.frame();
  EXPECT_NE(f.h.find_text("Paused"), nullptr);
  EXPECT_NE(f.h.find_text("Resume"), nullptr);
  EXPECT_EQ(f.h.find_text("Loading…"), nullptr);
  // The first frame of a dialog measures it; clicks go where the second one drew.
  f.h.frame();
  const ui::Shape* latency = f.h.find_text("Adjust latency");
  ASSERT_NE(latency, nullptr);
  f.h.click(latency->rect.center());
  EXPECT_EQ(screen->page, PausePage::Latency);
  // The latency page is a new dialog, so it too needs a measuring frame before its positions can
  // be clicked.
  f.h.frames(2);
  const ui::Shape* value = f.h.find_text("+40 ms");
  ASSERT_NE(value, nullptr);
  // The minus button lies left of the 120-px value box.
  const ui::Vec2 minus{value->rect.center().x - 60.0F - 18.0F - 4.0F, value->rect.center().y};
  // The same point serves for all three clicks because the value box keeps its width while the
  // text in it changes.
  for (int i = 0; i < 3; ++i) f.h.click(minus);
  f.h.frame();
  EXPECT_NE(f.h.find_text("+25 ms"), nullptr);
  EXPECT_DOUBLE_EQ(screen->latency_edit_ms, 25.0);
  // Escape goes back to the menu, a click on the backdrop resumes.
  f.h.frame({}, {ui::Key::Escape});
  EXPECT_EQ(screen->page, PausePage::Menu);
  f.h.frames(2);
  // A point near the lower left corner of the window, well away from the dialog in the middle.
  f.h.click({5.0F, 700.0F});
  EXPECT_EQ(screen->page, PausePage::Closed);
  EXPECT_EQ(screen->session->state, SessionState::Running);
  // The edit to 25 ms was not applied: going back with Escape and resuming leave the session at
  // its 40 ms.
  EXPECT_DOUBLE_EQ(screen->session->spec.latency_ms, 40.0);
}

// The header's back button while running pauses and asks at once; the pages' designated
// controls take the keyboard focus, so Enter cancels the confirmation and then resumes.
TEST(GameScreenApp, TheBackButtonAsksAndEnterActsOnTheFocusedControl) {
  GameFixture f;
  f.h.open(ScreenId::Library);
  f.app().handover.prepared = f.session(SessionState::Running);
  f.app().navigate(Navigation::open(ScreenId::Game));
  auto* screen = dynamic_cast<GameScreen*>(f.app().current.screen.get());
  ASSERT_NE(screen, nullptr);
  f.seam->now = 0.5;
  f.h.frame();
  // Taking the last element of an empty list is undefined, so the test has to stop here if no
  // panel was drawn.
  ASSERT_FALSE(f.h.host->panels.empty());
  // The back button opens the header: 16 px into the view, 36 px square, centred on the row.
  const ui::Rect panel = f.h.host->panels.back();
  f.h.click({panel.min.x + 16.0F + 18.0F, panel.min.y + 8.0F + 32.0F});
  EXPECT_EQ(screen->page, PausePage::ConfirmQuit);
  EXPECT_EQ(screen->session->state, SessionState::Paused);
  f.h.frames(2);
  EXPECT_NE(f.h.find_text("Quit this attempt?"), nullptr);
  f.h.frame({}, {ui::Key::Enter});  // Cancel has the focus
  f.h.frame();
  EXPECT_EQ(screen->page, PausePage::Menu);
  // The return to the menu asks for the focus anew; the frames let Resume be drawn and receive it
  // before Enter is pressed.
  f.h.frames(2);
  f.h.frame({}, {ui::Key::Enter});  // Resume has the focus
  f.h.frame();
  EXPECT_EQ(screen->page, PausePage::Closed);
  EXPECT_EQ(screen->session->state, SessionState::Running);
}

// Without an audio service the attempt fails at once and only the failure panel shows; Retry
// stays disabled and Back, which has the focus, leaves without a result.
TEST(GameScreenApp, TheDrawnFailurePanelExplainsAndBackLeaves) {
  GameFixture f(false);
  f.h.open(ScreenId::Library);
  f.app().handover.prepared = f.session(SessionState::Running);
  f.app().navigate(Navigation::open(ScreenId::Game));
  auto* screen = dynamic_cast<GameScreen*>(f.app().current.screen.get());
  ASSERT_NE(screen, nullptr);
  f.h.frames(2);
  EXPECT_EQ(screen->session->state, SessionState::Failed);
  EXPECT_NE(f.h.find_text("Could not start audio for this attempt"), nullptr);
  EXPECT_NE(f.h.find_text("Audio is not running. Check the devices in settings"), nullptr);
  EXPECT_EQ(f.h.find_text("Score"), nullptr);  // nothing of the lane or header
  const ui::Shape* retry = f.h.find_text("Retry");
  ASSERT_NE(retry, nullptr);
  // A click on the disabled button must neither leave the screen nor start another attempt, so
  // both the screen and the state are checked.
  f.h.click(retry->rect.center());
  EXPECT_EQ(f.app().current_id(), ScreenId::Game);
  EXPECT_EQ(screen->session->state, SessionState::Failed);
  f.h.frame({}, {ui::Key::Enter});
  f.h.frame();
  EXPECT_EQ(f.app().current_id(), ScreenId::Library);
  EXPECT_FALSE(f.app().handover.finished.has_value());
}

// In a wide header the combo follows the multiplier with no space of its own between them.
TEST(GameScreenApp, TheWideHudPlacesTheComboRightBesideTheMultiplier) {
  GameFixture f;
  f.open_running_game();
  const ui::Shape* combo = f.h.find_text("Combo 0");
  const ui::Shape* multiplier = f.h.find_text("XP \u00d71");
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(multiplier, nullptr);
  EXPECT_FLOAT_EQ(combo->rect.max.x, multiplier->rect.min.x) << "no space between them";
}

// A very small window still gives the lane block 120 px; the header keeps only the pause
// button and the combo number there.
TEST(GameScreenApp, ASmallWindowKeepsTheLaneAtItsLeastHeight) {
  GameFixture f;
  // The size is set before the game opens, so its first drawn frame is already laid out for the
  // small window.
  f.h.set_window_size({560.0F, 240.0F});
  f.open_running_game();
  const theme::Colour card = theme::Palette::for_theme(Theme::Dark).card;
  float lane_height = 0.0F;
  for (const ui::Shape& s : f.h.painter.of_kind(ui::ShapeKind::RectFilled)) {
    // The lane is recognised by its corner radius of 16 and the card colour of the dark theme; the
    // tallest match is taken in case a smaller card shares both.
    if (s.radius == 16.0F && s.colour == card) lane_height = std::max(lane_height, s.rect.height());
  }
  EXPECT_FLOAT_EQ(lane_height, 120.0F);
  EXPECT_EQ(f.h.find_text("Combo 0"), nullptr);
  EXPECT_EQ(f.h.find_text("\u00d71"), nullptr);
}

// Opening the game with an empty slot still succeeds; the screen then closes itself on its first
// frame and the library below it shows again.
TEST(GameScreenApp, NoPreparedSessionClosesOnTheFirstFrame) {
  GameFixture f;
  f.h.open(ScreenId::Library);
  f.app().navigate(Navigation::open(ScreenId::Game));
  ASSERT_EQ(f.app().current_id(), ScreenId::Game);
  f.h.frame();
  EXPECT_EQ(f.app().current_id(), ScreenId::Library);
}

}  // namespace
}  // namespace tarlumen::app
