// The pre-start screen in the App with a real database, the task pool and a fake audio service
// that can play an attempt: the data arriving, the start, coming back, the failures and the
// layout's breakpoints; and the screen's rules as tables.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <thread>
#include <tuple>

#include "app/error_text.hpp"
#include "fake_session_audio.hpp"
#include "kit/format.hpp"
#include "library_fixtures.hpp"
#include "screens/game/game_screen.hpp"
#include "screens/prestart/prestart.hpp"
#include "screens/prestart/prestart_draw.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::app {
namespace {

using screens::prestart::PrestartScreen;
using testing::FakeSessionAudio;
using testing::ScreenHarness;
using testing::SongTree;

// Opens the pre-start screen in an App with a temporary song folder, a database and fake audio,
// then checks what it draws, the state it holds and where its buttons lead. Options chooses what a
// Prestart object sets up, and the object's constructor writes the files and rows before any
// screen opens. open() runs frames until both the database reply and the parsed song are in, and
// tests of the ready screen act after that. Other tests call the screen's rules and load_song_job
// directly.
struct Options {
  bool profile = true;
  bool voice_range = true;
  int leaderboard = 2;  // sessions of other profiles at medium
  bool audio = true;    // the audio service starts
  bool session_seam = true;  // ... and can play an attempt
  std::optional<storage::NoteRange> song_range = storage::NoteRange{60, 67};
  std::string settings = R"({"lang": "en", "wizard_done": true})";
};

// An App with one indexed song (C4–G4) whose folder holds its audio file.
struct Prestart {
  // Declared first because the song tree below is created inside the harness's folder.
  ScreenHarness h{{1280.0F, 1400.0F}};
  SongTree tree{h.dir.path() / "songs"};
  // The test keeps its own share, so it can set a load error beforehand and read the recorded
  // loads afterwards.
  std::shared_ptr<FakeSessionAudio> session = std::make_shared<FakeSessionAudio>();
  std::filesystem::path song_file;
  std::int64_t song_id = 0;
  std::int64_t profile_id = 0;

  explicit Prestart(const Options& o = {}) {
    song_file = tree.file("Band/song.txt", testing::ultrastar_song("Dancing Light", "The Band", 8, "song.mp3", ""));
    tree.file("Band/song.mp3", "not really audio");
    // Set before h.start, so the service fails from the beginning and not in the middle of a test.
    if (!o.audio) h.audio->start_error = "no devices";
    if (o.session_seam) {
      // The fake audio service with a session seam, so that an attempt can load its source.
      h.audio->session = session.get();
      h.audio->held_session = session;
    }
    h.start([&](AppDeps&, storage::Storage& db) {
      // The row is written by hand with no scan of the folder, so the title, length and range on
      // screen come from here, while the song to be played is parsed from the file.
      storage::IndexedSong row;
      row.path = song_file.string();
      row.hash = "h";
      row.format = "ultrastar";
      row.title = "Dancing Light";
      row.artist = "The Band";
      row.duration = 61.5;
      row.range = o.song_range;
      row.difficulty = 3;
      row.file_size = 1;
      ASSERT_TRUE(db.apply_scan({row}, {}, {}, {tree.root().string()}, 1).has_value());
      song_id = db.list_songs(std::nullopt)->front().id;
      if (o.profile) {
        profile_id = db.create_profile("Anna", 1)->id;
        ASSERT_TRUE(db.set_profile_settings(profile_id, o.settings).has_value());
        ASSERT_TRUE(db.set_app_state("active_profile_id", std::to_string(profile_id)).has_value());
        if (o.voice_range) {
          // The voice spans 55 to 72 and the default song 60 to 67, so by default the song fits.
          ASSERT_TRUE(db.record_range(profile_id, 55, 72, 1).has_value());
        }
        // The active profile's one session is on hard, so medium has no best score and hard shows
        // 7100.
        add_session(db, profile_id, "hard", 7100);
      }
      for (int i = 0; i < o.leaderboard; ++i) {
        const auto other = db.create_profile("Singer " + std::to_string(i + 1), 1)->id;
        // Scores fall by 10 from 9000, so Singer 1 leads and the order is fixed: the third singer
        // has 8980.
        add_session(db, other, "medium", 9000 - static_cast<std::uint32_t>(i) * 10);
      }
    });
    // The tests look for English words, also when there is no profile to bring a language setting.
    h.set_language(Language::En);
  }

  void add_session(storage::Storage& db, std::int64_t profile, std::string difficulty, std::uint32_t score) {
    storage::NewSession s;
    s.profile = profile;
    s.song_id = song_id;
    s.difficulty = std::move(difficulty);
    s.started_at = 100 + score;
    s.duration_s = 60.0;
    s.score = score;
    ASSERT_TRUE(db.insert_session(s).has_value());
  }

  // The cast to a reference throws when another screen is current, so a wrong navigation fails
  // here and not later through a bad pointer.
  PrestartScreen& screen() { return dynamic_cast<PrestartScreen&>(*h.app->current.screen); }

  // Frames until `done` holds (the database thread and the pool answer within them).
  ::testing::AssertionResult frames_until(const std::function<bool()>& done) {
    // Replies are taken in while frames run, so waiting without drawing would never end well: one
    // frame comes first, and wait_until is given another to run between its checks.
    h.frame();
    return tarlumen::testing::wait_until("the screen's background replies", done, [&] { h.frame(); });
  }
  // Opened and settled: the data and the parse both answered.
  void open() {
    h.open(ScreenId::PreStart, song_id);
    ASSERT_TRUE(frames_until([&] { return !screen().data.is_waiting() && !screen().song.is_waiting(); }));
    h.frame();  // drawn with what arrived
  }
  // Looks at the latest drawn frame, so after changing a field a test has to run a frame before
  // asking.
  bool drawn(std::string_view text) const { return h.find_text(text) != nullptr; }
  // Draws a frame, then clicks the middle of `text`; false when it is not drawn.
  bool click(std::string_view text) {
    h.frame();
    const ui::Shape* shape = h.find_text(text);
    if (shape == nullptr) return false;
    h.click(shape->rect.center());
    return true;
  }
  // The attempt the game screen took over; null when the game screen is not the current one.
  const game::GameSession* started() const {
    // The pointer form of the cast gives null for another screen, so the caller can test for "no
    // attempt" without an exception.
    const auto* game = dynamic_cast<const screens::game::GameScreen*>(h.app->current.screen.get());
    return game != nullptr && game->session ? &*game->session : nullptr;
  }
  // Presses Enter on the focused Start button.
  void press_start() { h.frame({}, {ui::Key::Enter}); }
};

TEST(PrestartRules, DefaultDifficultyOnlyKnowsEasyAndHard) {
  // The words must match exactly: "HARD" and "Easy " with a space both fall back to medium, as
  // does an empty setting.
  const std::pair<std::string_view, core::Difficulty> cases[] = {
      {"easy", core::Difficulty::Easy},     {"hard", core::Difficulty::Hard},     {"", core::Difficulty::Medium},
      {"HARD", core::Difficulty::Medium},   {"medium", core::Difficulty::Medium}, {"Easy ", core::Difficulty::Medium},
  };
  for (const auto& [setting, expected] : cases) EXPECT_EQ(screens::prestart::default_difficulty(setting), expected) << setting;
}

TEST(PrestartRules, OctaveRuleChoiceThenSettingThenDifficulty) {
  using D = core::Difficulty;
  // The player's choice comes first, then the profile's setting, and only then the difficulty,
  // where all but hard ignore the octave. With choice false and setting true on easy the result is
  // false; with neither set on hard it is false too.
  struct Case {
    std::optional<bool> choice, setting;
    D difficulty;
    bool expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, D::Easy, true},  {std::nullopt, std::nullopt, D::Medium, true},
      {std::nullopt, std::nullopt, D::Hard, false}, {std::nullopt, true, D::Hard, true},
      {std::nullopt, false, D::Easy, false},        {false, true, D::Easy, false},
      {true, false, D::Hard, true},                 {true, std::nullopt, D::Hard, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screens::prestart::octave_rule(c.choice, c.setting, c.difficulty), c.expected)
        << static_cast<int>(c.difficulty) << " choice " << c.choice.value_or(2) << " setting " << c.setting.value_or(2);
  }
}

TEST(PrestartRules, StartErrors) {
  const std::pair<game::StartFailure, Text> errors[] = {
      {game::StartFailure::SourceFailed, Text::could_not_play_audio_file},
      {game::StartFailure::StreamFailed, Text::audio_unavailable},
      {game::StartFailure::AudioNotRunning, Text::audio_not_running_check_devices},
  };
  for (const auto& [error, id] : errors) EXPECT_EQ(app::start_error_text(error), id) << game::failure_words(error);
}

TEST(PrestartScreen, DataArrivesStartOpensTheGameAndComingBackReloads) {
  Prestart t;
  tarlumen::testing::LogCapture logs;
  t.open();
  PrestartScreen& s = t.screen();
  ASSERT_TRUE(s.data.is_loaded());
  ASSERT_TRUE(s.song.is_loaded());
  EXPECT_EQ(s.difficulty, core::Difficulty::Medium);
  EXPECT_TRUE(t.drawn("Dancing Light"));
  EXPECT_TRUE(t.drawn("The Band"));
  // The stored 61.5 s are rounded to 62 and shown as 1:02.
  EXPECT_TRUE(t.drawn("1:02"));
  EXPECT_TRUE(t.drawn("Tolerance ±50 cents"));
  EXPECT_TRUE(t.drawn("None yet"));  // Anna sang only on hard
  EXPECT_TRUE(t.drawn("Singer 1"));
  EXPECT_TRUE(t.drawn("9000"));
  EXPECT_TRUE(t.drawn("The song fits your voice"));
  EXPECT_TRUE(t.drawn("C4–G4"));
  // Index 2 is hard, the one difficulty on which Anna has a session.
  EXPECT_EQ(s.data.value()->best_scores[2], 7100u);
  EXPECT_FALSE(s.focus_start);  // Start took the focus

  // On hard the best score, and no records card (only Anna sang there, but she has one).
  s.difficulty = core::Difficulty::Hard;
  t.h.frame();
  EXPECT_TRUE(t.drawn("7100"));
  EXPECT_TRUE(t.drawn("Tolerance ±25 cents"));
  EXPECT_TRUE(t.drawn("Only the note in its own octave counts"));

  s.focus_start = true;
  t.h.app->calibration.latency_ms = 42.5;  // the latency the App applies now, as the attempt takes it
  // The focus request is carried out while a frame is drawn, so this frame must come before Enter
  // is pressed.
  t.h.frame();
  t.press_start();
  EXPECT_EQ(t.h.app->current_id(), ScreenId::Game);
  // The pre-start screen stays on the stack below the game, which is what lets closing the game
  // return to it.
  ASSERT_EQ(t.h.app->stack.size(), 1u);
  EXPECT_EQ(t.h.app->stack.back().id, ScreenId::PreStart);
  // The game screen took the prepared attempt from its slot as it opened.
  const auto& started = logs.once("song started");
  EXPECT_EQ(started.field("song"), std::to_string(t.song_id));
  EXPECT_EQ(started.field("difficulty"), "Hard");
  EXPECT_EQ(started.field("ignore_octave"), "false");
  ASSERT_EQ(t.session->loads.size(), 1u);
  EXPECT_EQ(t.session->loads[0].kind, "file");
  // The file name in the song text is resolved against the song's own folder.
  EXPECT_EQ(t.session->loads[0].path, t.song_file.parent_path() / "song.mp3");
  const game::GameSession* attempt = t.started();
  ASSERT_NE(attempt, nullptr);
  // Taking the attempt empties the slot, so the same attempt cannot be opened twice.
  EXPECT_FALSE(t.h.app->handover.prepared.has_value());
  EXPECT_EQ(attempt->started_at, t.h.unix_now);
  EXPECT_EQ(attempt->spec.difficulty, core::Difficulty::Hard);
  EXPECT_FALSE(attempt->spec.ignore_octave);
  EXPECT_EQ(attempt->spec.latency_ms, 42.5);

  // Back from above: a new request, the parsed song, difficulty and rule kept, the focus again.
  t.h.app->navigate(Navigation::close());
  ASSERT_EQ(t.h.app->current_id(), ScreenId::PreStart);
  PrestartScreen& back = t.screen();
  // The same object returns from the stack, so its parsed song and chosen difficulty are still
  // there; only the database part is asked for again.
  EXPECT_EQ(&back, &s);
  EXPECT_TRUE(back.data.is_waiting());
  EXPECT_TRUE(back.song.is_loaded());
  EXPECT_TRUE(back.focus_start);
  ASSERT_TRUE(t.frames_until([&] { return back.data.is_loaded(); }));
  EXPECT_EQ(back.difficulty, core::Difficulty::Hard);
  EXPECT_EQ(logs.count("cannot parse the song before the start"), 0u);
}

TEST(PrestartScreen, OctaveSwitchFollowsTheSelectorUntilFlipped) {
  Prestart t;
  tarlumen::testing::LogCapture logs;
  t.open();
  PrestartScreen& s = t.screen();
  // Medium is the starting difficulty here and ignores the octave, so the switch begins as on.
  EXPECT_TRUE(s.ignore_octave(*t.h.app));
  EXPECT_TRUE(t.drawn("You can sing an octave lower or higher"));
  s.difficulty = core::Difficulty::Hard;
  EXPECT_FALSE(s.ignore_octave(*t.h.app));

  // A click on the label flips the rule; difficulty changes no longer move it.
  ASSERT_TRUE(t.click("Ignore octave"));
  ASSERT_EQ(s.octave_choice, std::optional<bool>(true));
  EXPECT_EQ(logs.once("octave rule changed").field("ignore_octave"), "true");
  s.difficulty = core::Difficulty::Easy;
  s.difficulty = core::Difficulty::Hard;
  // On hard the rule alone would give false; the earlier click has stored a choice of true, and
  // that wins.
  EXPECT_TRUE(s.ignore_octave(*t.h.app));

  // A click on the selector's Easy segment logs the change.
  ASSERT_TRUE(t.click("Easy"));
  EXPECT_EQ(s.difficulty, core::Difficulty::Easy);
  // Assigning the field above writes no log entry, so the click is the one logged change.
  EXPECT_EQ(logs.once("difficulty changed").field("difficulty"), "Easy");
}

TEST(PrestartScreen, TheProfileSettingWinsOverTheDefaultRule) {
  // Easy alone would ignore the octave; the profile's explicit false overrides it, so both
  // settings are seen at work.
  Prestart t({.settings = R"({"lang": "en", "wizard_done": true, "ignore_octave": false, "default_difficulty": "easy"})"});
  t.open();
  EXPECT_EQ(t.screen().difficulty, core::Difficulty::Easy);
  EXPECT_FALSE(t.screen().ignore_octave(*t.h.app));
  EXPECT_TRUE(t.drawn("Only the note in its own octave counts"));
}

TEST(PrestartScreen, WithoutAProfileNoBestScoresButTheRecords) {
  // The two other singers still have sessions on medium, so the records card has rows although
  // nobody is active.
  Prestart t({.profile = false});
  t.open();
  const auto* data = t.screen().data.value();
  ASSERT_NE(data, nullptr);
  for (const auto& best : data->best_scores) EXPECT_FALSE(best.has_value());
  EXPECT_FALSE(t.drawn("Best"));
  EXPECT_FALSE(t.drawn("None yet"));
  EXPECT_TRUE(t.drawn("Profile records"));
  EXPECT_TRUE(t.drawn("Your vocal range is not measured"));
  ASSERT_TRUE(t.click("Take the range test"));
  EXPECT_EQ(t.h.app->current_id(), ScreenId::RangeTest);
}

TEST(PrestartScreen, ADeletedSongFileCannotStart) {
  Prestart t;
  tarlumen::testing::LogCapture logs;
  // Removed after the row was stored: the database still answers with the song, and only the parse
  // fails.
  std::filesystem::remove(t.song_file);
  t.open();
  EXPECT_TRUE(t.screen().song.is_failed());
  EXPECT_EQ(*t.screen().song.error(), workers::job_error("cannot read the song file"));
  EXPECT_EQ(logs.count("cannot parse the song before the start"), 1u);
  EXPECT_EQ(logs.once("task failed").field("error"), "cannot read the song file");
  EXPECT_TRUE(t.drawn("Could not read the song file"));
  EXPECT_FALSE(t.screen().can_start(*t.h.app));
  EXPECT_TRUE(t.screen().focus_start);  // waits for an enabled button
  // Enter has no effect because Start is disabled, so neither the screen nor the slot changes.
  t.press_start();
  EXPECT_EQ(t.h.app->current_id(), ScreenId::PreStart);
  EXPECT_FALSE(t.h.app->handover.prepared.has_value());
}

TEST(PrestartScreen, AnUnknownSongShowsTheNotFoundTextAndEscapeGoesBack) {
  Prestart t;
  // The library is opened first so that Escape has a screen to go back to.
  t.h.open(ScreenId::Library);
  t.h.app->navigate(Navigation::open(ScreenId::PreStart, t.song_id + 100));
  ASSERT_TRUE(t.frames_until([&] { return t.screen().data.is_failed(); }));
  t.h.frame();
  EXPECT_TRUE(t.drawn("The record was not found"));
  EXPECT_FALSE(t.drawn("Start singing"));
  // The parse begins only once the song's row is known, so with no row it was never started.
  EXPECT_TRUE(t.screen().song.is_idle());
  t.h.frame({}, {ui::Key::Escape});
  EXPECT_EQ(t.h.app->current_id(), ScreenId::Library);
}

TEST(PrestartScreen, WithTheDatabaseThreadGoneTheScreenShowsTheInternalError) {
  Prestart t;
  tarlumen::testing::LogCapture logs;
  // Stopped before the screen opens, so its request already finds no thread to answer it.
  t.h.app->db.shutdown();
  t.h.open(ScreenId::PreStart, t.song_id);
  ASSERT_TRUE(t.frames_until([&] { return t.screen().data.is_failed(); }));
  t.h.frame();
  EXPECT_EQ(*t.screen().data.error(), (workers::WorkerError{workers::WorkerError::Kind::Internal, {}}));
  EXPECT_EQ(logs.count("the database thread is not running"), 1u);
  EXPECT_TRUE(t.drawn(tr(Language::En, Text::internal_error)));
  EXPECT_TRUE(t.screen().song.is_idle());  // no row, so no parse
}

TEST(PrestartScreen, AFailingAudioLoadToastsOnEachPress) {
  Prestart t;
  // The error is in the fake session, so the data and the parse arrive normally and the failure
  // shows only when Start loads the audio.
  t.session->load_error = tarlumen::audio::AudioError::decode("bad file");
  t.open();
  t.press_start();
  // The focus is asked for again and a frame drawn, so the second Enter surely lands on Start and
  // gives a second toast.
  t.screen().focus_start = true;
  t.h.frame();
  t.press_start();
  EXPECT_EQ(t.h.app->current_id(), ScreenId::PreStart);
  EXPECT_FALSE(t.h.app->handover.prepared.has_value());
  ASSERT_EQ(t.h.host->toasts.size(), 2u);
  EXPECT_EQ(t.h.host->toasts[1].second, "Could not play the audio file");
}

TEST(PrestartScreen, WithoutAudioStartIsDisabledAndSaysSo) {
  Prestart t({.audio = false});
  t.open();
  EXPECT_TRUE(t.screen().song.is_loaded());
  // The song itself is ready, so the stopped audio service is what keeps Start disabled.
  EXPECT_FALSE(t.screen().can_start(*t.h.app));
  EXPECT_TRUE(t.drawn("Audio is not running. Check the devices in settings"));
  t.press_start();
  EXPECT_EQ(t.h.app->current_id(), ScreenId::PreStart);
}

TEST(PrestartRules, TheLastRequestOfAFrameWins) {
  using R = screens::prestart::PrestartRequest;
  // Made in drawing order: the header's chip and back button, the range test, the Start button.
  const std::tuple<R, R, R> cases[] = {
      {R::None, R::Back, R::Back},          {R::AudioSettings, R::Back, R::Back},
      {R::Back, R::RangeTest, R::RangeTest}, {R::RangeTest, R::Start, R::Start},
      {R::Start, R::None, R::Start},         {R::AudioSettings, R::None, R::AudioSettings},
  };
  // A later request replaces the kept one unless it is None: Back then RangeTest gives RangeTest,
  // while Start then None stays Start.
  for (const auto& [kept, made, expected] : cases) {
    EXPECT_EQ(screens::prestart::later_request(kept, made), expected) << static_cast<int>(kept) << " " << static_cast<int>(made);
  }
}

TEST(PrestartScreen, EnterOrSpaceOnTheFocusedStartOpensTheGame) {
  for (const ui::Key key : {ui::Key::Enter, ui::Key::Space}) {
    // A new App for each key, since the first press has already left the screen.
    Prestart t;
    t.open();
    t.h.frame({}, {key});
    EXPECT_EQ(t.h.app->current_id(), ScreenId::Game) << static_cast<int>(key);
    EXPECT_NE(t.started(), nullptr);
  }
}

TEST(PrestartScreen, TheAudioChipOpensTheAudioSettingsAndBackCloses) {
  Prestart t;
  t.open();
  PrestartScreen& s = t.screen();
  // The section is handed over with the navigation (the settings screen takes it as it opens).
  const Navigation settings = s.apply(screens::prestart::PrestartRequest::AudioSettings, *t.h.app);
  EXPECT_EQ(settings, Navigation::open(ScreenId::Settings, SettingsSection::Audio));
  EXPECT_EQ(s.apply(screens::prestart::PrestartRequest::Back, *t.h.app), Navigation::close());
  EXPECT_EQ(s.apply(screens::prestart::PrestartRequest::RangeTest, *t.h.app), Navigation::open(ScreenId::RangeTest));

  t.h.host->chip_asks_settings = true;
  t.h.frame();
  EXPECT_EQ(t.h.app->current_id(), ScreenId::Settings);
  ASSERT_EQ(t.h.app->stack.size(), 1u);
  EXPECT_EQ(t.h.app->stack.back().id, ScreenId::PreStart);
}

TEST(PrestartScreen, AFailedStartKeepsTheAttemptAlreadyPrepared) {
  Prestart t;
  t.open();
  // An attempt still waiting in the slot (the game screen normally takes it at once).
  const core::Song* parsed = t.screen().song.value();
  ASSERT_NE(parsed, nullptr);
  // The waiting attempt is made with start time 1 and medium, so it cannot be mistaken for one
  // made by the press below, which would be on hard at the harness's own time. It gets its own
  // copy of the song because the screen keeps the parsed one.
  t.h.app->handover.prepared.emplace(game::GameSession::create(
      game::SessionSpec{game::SessionTarget::song(std::make_shared<const core::Song>(*parsed), t.song_id), 0.0, true,
                        core::Difficulty::Medium},
      1));

  t.session->load_error = tarlumen::audio::AudioError::decode("bad file");
  t.screen().difficulty = core::Difficulty::Hard;
  t.press_start();
  EXPECT_EQ(t.h.app->current_id(), ScreenId::PreStart);
  // The slot is written only after a start has succeeded, so a failed load leaves the older
  // attempt in it.
  ASSERT_TRUE(t.h.app->handover.prepared.has_value());
  EXPECT_EQ(t.h.app->handover.prepared->started_at, 1);  // the waiting attempt, not the failed one
  ASSERT_EQ(t.h.host->toasts.size(), 1u);
  EXPECT_EQ(t.h.host->toasts[0].first, ToastLevel::Error);
}

TEST(PrestartScreen, AnAudioServiceThatCannotPlayAnAttemptSaysAudioIsNotRunning) {
  Prestart t({.session_seam = false});
  t.open();
  // Audio did start here, so the button is enabled; that no attempt can be played comes out only
  // on the press.
  EXPECT_TRUE(t.screen().can_start(*t.h.app));
  t.press_start();
  EXPECT_EQ(t.h.app->current_id(), ScreenId::PreStart);
  EXPECT_FALSE(t.h.app->handover.prepared.has_value());
  ASSERT_EQ(t.h.host->toasts.size(), 1u);
  EXPECT_EQ(t.h.host->toasts[0].second, "Audio is not running. Check the devices in settings");
}

TEST(PrestartLayout, RangeCardByWhatIsKnown) {
  const std::string fits = kit::range_fit_text(Language::En, kit::RangeFit::fits());
  // One note too low and two too high: a song of 54 to 74 against a voice of 55 to 72 gives 55 −
  // 54 = 1 and 74 − 72 = 2.
  const std::string both = kit::range_fit_text(Language::En, kit::RangeFit::both(1, 2));
  struct Case {
    const char* name;
    std::optional<storage::NoteRange> song;
    bool voice;
    std::vector<std::string> shown, hidden;
  };
  // Anna's voice is G3–C5 (55–72).
  const Case cases[] = {
      {"inside", storage::NoteRange{60, 67}, true, {"Song", "Your voice", fits}, {both, "Take the range test"}},
      {"one low, two high", storage::NoteRange{54, 74}, true, {both, "F#3–D5"}, {fits}},
      {"song unknown", std::nullopt, true, {"Range", "Your voice", "G3–C5"}, {"Song", fits, both}},
      {"voice unknown", storage::NoteRange{60, 67}, false,
       {"Song", "Your vocal range is not measured", "Take the range test"}, {"Your voice", fits}},
  };
  for (const Case& c : cases) {
    // Each row needs its own App, as the ranges are stored while it is being built.
    Prestart t({.voice_range = c.voice, .song_range = c.song});
    t.open();
    for (const auto& text : c.shown) EXPECT_TRUE(t.drawn(text)) << c.name << ": " << text;
    for (const auto& text : c.hidden) EXPECT_FALSE(t.drawn(text)) << c.name << ": " << text;
  }
}

TEST(PrestartLayout, TheAudioLineFollowsTheServiceMicrophoneAndLatency) {
  Prestart t;
  t.open();
  const std::string latency(tr(Language::En, Text::latency_not_measured));
  const std::string microphone(tr(Language::En, Text::no_microphone_check_settings));
  EXPECT_TRUE(t.drawn(latency));
  t.h.app->calibration.latency_saved = true;
  t.h.frame();
  EXPECT_FALSE(t.drawn(latency));
  EXPECT_FALSE(t.drawn(microphone));
  // Both problems are now present but only one line is drawn: the missing microphone hides the
  // latency hint.
  t.h.audio->has_analysis = false;  // the microphone comes before the latency
  t.h.app->calibration.latency_saved = false;
  t.h.frame();
  EXPECT_TRUE(t.drawn(microphone));
  EXPECT_FALSE(t.drawn(latency));
}

TEST(PrestartLayout, ChipAndBodyBreakpoints) {
  Prestart t;
  t.open();
  const auto chip_text = [&] { return t.drawn("Microphone ready"); };
  // The window is 48 wider than the body, so this is a body of 700, below the 720 from which the
  // chip shows its text.
  t.h.set_window_size({700.0F + 48.0F, 1400.0F});
  t.h.frame();
  EXPECT_FALSE(chip_text());
  t.h.set_window_size({720.0F + 48.0F, 1400.0F});
  t.h.frame();
  EXPECT_TRUE(chip_text());

  // The best score beside the title from a body of 760, under the song row below.
  t.screen().difficulty = core::Difficulty::Hard;
  const auto best_below_title = [&] {
    t.h.frame();
    const ui::Shape* best = t.h.find_text("Best");
    const ui::Shape* title = t.h.find_text("Dancing Light");
    EXPECT_NE(best, nullptr);
    EXPECT_NE(title, nullptr);
    // A gap of more than 100 tells the stacked layout, with the song row between, from the
    // side-by-side one, where both texts stand near the same height.
    return best != nullptr && title != nullptr && best->rect.min.y > title->rect.min.y + 100.0F;
  };
  t.h.set_window_size({759.0F + 48.0F, 1400.0F});
  EXPECT_TRUE(best_below_title());
  // Only the number is kept, because the shape belongs to this frame and the next one draws new
  // shapes.
  const float stacked_switch = t.h.find_text("Ignore octave")->rect.min.y;
  t.h.set_window_size({760.0F + 48.0F, 1400.0F});
  EXPECT_FALSE(best_below_title());
  // Side by side: the switch sits beside the selector, above where it stood stacked.
  EXPECT_LT(t.h.find_text("Ignore octave")->rect.min.y, stacked_switch - 40.0F);
}

TEST(PrestartLayout, RecordsCardShowsTenAndFollowsTheDifficulty) {
  // Twelve singers on medium, two more than the card shows; Singer 11, with 8900, is the first to
  // be left out.
  Prestart t({.leaderboard = 12});
  t.open();
  EXPECT_TRUE(t.drawn("10."));
  EXPECT_FALSE(t.drawn("11."));
  EXPECT_TRUE(t.drawn("Singer 10"));
  EXPECT_FALSE(t.drawn("Singer 11"));
  t.screen().difficulty = core::Difficulty::Easy;  // nobody sang on easy
  t.h.frame();
  EXPECT_FALSE(t.drawn("Profile records"));
  t.screen().difficulty = core::Difficulty::Hard;  // Anna's record, at once
  t.h.frame();
  EXPECT_TRUE(t.drawn("Profile records"));
  EXPECT_TRUE(t.drawn("Anna"));
}

TEST(PrestartLayout, WhileParsingWithoutMicrophoneTwoStatusLines) {
  Prestart t;
  t.h.audio->has_analysis = false;
  // The harness's own open is used because Prestart::open would wait for the parse, which this
  // test holds back.
  t.h.open(ScreenId::PreStart, t.song_id);
  // A parse that answers only when the test lets it.
  std::promise<void> release;
  // A shared future can be copied into the job, while the promise stays here to let it go.
  std::shared_future<void> gate = release.get_future().share();
  const auto path = t.song_file;
  // The held job is put into the screen's song slot by hand, so the song stays in its loading
  // state for as long as the test wants.
  t.screen().song.start(t.h.app->pool.spawn([gate, path]() {
    gate.wait();
    return screens::prestart::load_song_job(path, 1);
  }));
  ASSERT_TRUE(t.frames_until([&] { return t.screen().data.is_loaded(); }));
  t.h.frame();
  const ui::Shape* loading = t.h.find_text("Loading…");
  const ui::Shape* mic = t.h.find_text("No microphone found. Check the input device in the settings");
  ASSERT_NE(loading, nullptr);
  ASSERT_NE(mic, nullptr);
  // The step between status lines is the text height at size 14, but at least 18; the two centres
  // must be exactly one step apart.
  const float line = std::max(t.h.painter.row_height(theme::Family::Regular, 14.0F), 18.0F);
  EXPECT_NEAR(mic->rect.center().y - loading->rect.center().y, line, 0.5F);
  EXPECT_FALSE(t.screen().can_start(*t.h.app));
  // The job must be released before the test ends, since until then it keeps a pool thread
  // blocked.
  release.set_value();
  ASSERT_TRUE(t.frames_until([&] { return t.screen().song.is_loaded(); }));
}

TEST(PrestartSongJob, LinkedMediaIsDroppedAndTheSongStartsSilently) {
  tarlumen::testing::TempDir dir;
  SongTree tree(dir.path());
  tree.file("elsewhere/private.mp3", "x");
  const auto linked =
      tree.file("song/song.txt", testing::ultrastar_song("Linked", "A", 4, "song.mp3", ""));
  // The link has the very name the song asks for, so the name alone looks right and only its
  // target lies outside the song's folder.
  tree.link("song/song.mp3", tree.at("elsewhere/private.mp3"));
  tarlumen::testing::LogCapture logs;
  auto song = screens::prestart::load_song_job(linked, 7);
  // Refused audio does not fail the job: the song is returned with its notes and without a media
  // path.
  ASSERT_TRUE(song.has_value());
  EXPECT_FALSE(song->audio().has_value());
  EXPECT_EQ(logs.once("song media file refused").field("kind"), "audio");
  EXPECT_EQ(song->main_track().phrases().size(), 1u);

  // A plain file beside the song is kept as it was.
  tree.file("plain/song.mp3", "x");
  const auto plain = tree.file("plain/song.txt", testing::ultrastar_song("Plain", "A", 4, "song.mp3", ""));
  auto kept = screens::prestart::load_song_job(plain, 8);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->audio(), std::optional<std::filesystem::path>(tree.at("plain/song.mp3")));
}

TEST(PrestartSongJob, StemsLeadingOutOfTheFolderAreDroppedAndThePlainAudioKept) {
  tarlumen::testing::TempDir dir;
  SongTree tree(dir.path());
  tree.file("elsewhere/inst.ogg", "x");
  tree.file("elsewhere/stems/v.ogg", "x");
  tree.file("song/song.mp3", "x");
  tree.link("song/inst.ogg", tree.at("elsewhere/inst.ogg"));  // a link as the file's own name
  tree.link("song/stems", tree.at("elsewhere/stems"));        // a folder that leads outside
  const auto path = tree.file("song/song.tarlumen.json", R"({"format": "tarlumen", "version": 1,
      "audio": "song.mp3", "instrumental": "inst.ogg", "vocals": "stems/v.ogg",
      "meta": {"title": "t", "artist": "a"},
      "tracks": [{"phrases": [{"notes": [{"start": 1.5, "duration": 0.5, "midi": 60, "kind": "normal"}]}]}]})");
  tarlumen::testing::LogCapture logs;
  auto song = screens::prestart::load_song_job(path, 9);
  ASSERT_TRUE(song.has_value()) << song.error();
  EXPECT_EQ(song->audio(), std::optional<std::filesystem::path>(tree.at("song/song.mp3")));
  EXPECT_FALSE(song->instrumental().has_value());
  EXPECT_FALSE(song->vocals().has_value());
  // One refusal for each stem; the plain song.mp3 adds none.
  ASSERT_EQ(logs.count("song media file refused"), 2u);
  EXPECT_EQ(song->main_track().phrases().size(), 1u);
}

TEST(PrestartScreen, ALinkedAudioFilePlaysSilence) {
  Prestart t;
  // The constructor wrote a real file under this name, which has to go before the link can take
  // its place.
  std::filesystem::remove(t.song_file.parent_path() / "song.mp3");
  t.tree.file("elsewhere/private.mp3", "x");
  t.tree.link("Band/song.mp3", t.tree.at("elsewhere/private.mp3"));
  t.open();
  EXPECT_TRUE(t.drawn("The song has no audio file: it will play silently"));
  t.press_start();
  EXPECT_EQ(t.h.app->current_id(), ScreenId::Game);
  ASSERT_EQ(t.session->loads.size(), 1u);
  // Start still works without audio: the session is asked for a silent source in place of the
  // linked file.
  EXPECT_EQ(t.session->loads[0].kind, "silence");
}

}  // namespace
}  // namespace tarlumen::app
