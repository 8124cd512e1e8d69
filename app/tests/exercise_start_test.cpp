// Starting an exercise: the memory written first, the refusal without audio, the session's
// octave rule and latency, and the notification for each load failure.
#include <gtest/gtest.h>

#include "app/error_text.hpp"
#include "fake_session_audio.hpp"
#include "practice_fixtures.hpp"
#include "screens/exercises/screen.hpp"
#include "screens/exercises/start.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app::screens::exercises {
namespace {

using app::testing::add_active_profile;
using app::testing::FakeSessionAudio;
using app::testing::ScreenHarness;
using core::Difficulty;
using core::ExerciseKind;
using core::ScaleMode;

// Starts from the kind's defaults and replaces the repetitions alone. The value 3 used when a test
// passes none differs from the 4 a hold has by default, so a 3 in a log record proves that these
// parameters reached the start.
core::ExerciseParams params_of(ExerciseKind kind, std::uint32_t repetitions = 3) {
  core::ExerciseParams p = default_params(kind);
  p.repetitions = repetitions;
  return p;
}

// Generates for notes 48 to 67, the same range the fixture saves for the profile. A failed
// generation throws with the generator's message, so the test stops there instead of dereferencing
// an empty result.
core::ExerciseSong exercise_for(const core::ExerciseParams& p) {
  auto song = core::generate_exercise(p, 48, 67);
  if (!song) throw std::runtime_error(song.error().message());
  return *song;
}

// The order of the members matters: the harness keeps a pointer to session_audio, and members are
// destroyed in reverse order, so the harness goes first and its pointer never outlives the object
// it names.
class ExerciseStart : public ::testing::Test {
 protected:
  void SetUp() override {
    h.audio->session = &session_audio;
    h.start([](AppDeps&, storage::Storage& s) { add_active_profile(s, storage::NoteRange{48, 67}); });
    h.set_language(Language::En);
  }
  Navigation start(const core::ExerciseParams& p, Difficulty d, std::string_view source = "exercises") {
    return start_exercise(*h.app, exercise_for(p), p, d, source);
  }
  FakeSessionAudio session_audio;
  ScreenHarness h;
  tarlumen::testing::LogCapture logs;
};

TEST_F(ExerciseStart, WithoutAudioTheStartIsRefusedButRemembered) {
  // Dropping the port leaves the App's audio null, which is the condition the start has to refuse.
  h.app->audio.reset();
  // Kind, repetitions, tonic and difficulty all differ from what a fresh screen shows (hold, 4, no
  // tonic, medium), so a screen that ignored the memory would fail the checks at the end.
  core::ExerciseParams p = params_of(ExerciseKind::scale(ScaleMode::Minor), 7);
  p.tonic = 55;
  EXPECT_EQ(start(p, Difficulty::Hard), Navigation::none());
  ASSERT_EQ(h.host->toasts.size(), 1u);
  EXPECT_EQ(h.host->toasts[0].second, tr(Language::En, Text::audio_not_running_check_devices));
  EXPECT_EQ(logs.once("exercise not started: audio is not running").field("code"), "scale_minor");
  EXPECT_EQ(logs.count("exercise started"), 0u);
  // Nothing may be left in the handover after a refusal, because the game screen takes whatever it
  // finds there.
  EXPECT_FALSE(h.app->handover.prepared.has_value());

  // The next exercises screen shows what was refused.
  const ExercisesScreen screen(*h.app);
  EXPECT_TRUE(screen.params.kind == ExerciseKind::scale(ScaleMode::Minor));
  EXPECT_EQ(screen.params.repetitions, 7u);
  EXPECT_EQ(screen.params.tonic, 55);
  EXPECT_EQ(screen.difficulty, Difficulty::Hard);
}

TEST_F(ExerciseStart, ASuccessfulStartPreparesTheSessionAndOpensTheGame) {
  h.app->calibration.latency_ms = 35.0;
  core::ExerciseParams p = params_of(ExerciseKind::hold());
  p.tonic = 52;
  EXPECT_EQ(start(p, Difficulty::Easy, "quick_start"), Navigation::open(ScreenId::Game));
  ASSERT_TRUE(h.app->handover.prepared.has_value());
  const game::SessionSpec& spec = h.app->handover.prepared->spec;
  EXPECT_DOUBLE_EQ(spec.latency_ms, 35.0);
  EXPECT_EQ(spec.difficulty, Difficulty::Easy);
  // Follows from Easy with the octave setting unset: the difficulty decides, and only Hard keeps
  // the octave strict.
  EXPECT_TRUE(spec.ignore_octave);
  EXPECT_EQ(h.app->handover.prepared->started_at, h.unix_now);
  ASSERT_EQ(session_audio.loads.size(), 1u);
  // An exercise reaches the session as a generated clip, so the fake must see load_clip and
  // neither a file nor silence.
  EXPECT_EQ(session_audio.loads[0].kind, "clip");
  const log::Record rec = logs.once("exercise started");
  EXPECT_EQ(rec.field("code"), "hold");
  EXPECT_EQ(rec.field("difficulty"), "easy");
  EXPECT_EQ(rec.field("source"), "quick_start");
  EXPECT_EQ(rec.field("tonic"), "52");
  EXPECT_EQ(rec.field("repetitions"), "3");
  EXPECT_TRUE(h.host->toasts.empty());
}

TEST_F(ExerciseStart, AFailedLoadShowsItsNotificationAndPreparesNothing) {
  // With load_error set, the fake still records the load but returns this error, so the start
  // fails at the loading step and not at the audio check before it.
  session_audio.load_error = tarlumen::audio::AudioError::decode("broken cue clip");
  EXPECT_EQ(start(params_of(ExerciseKind::siren()), Difficulty::Medium), Navigation::none());
  EXPECT_FALSE(h.app->handover.prepared.has_value());
  ASSERT_EQ(h.host->toasts.size(), 1u);
  EXPECT_EQ(h.host->toasts[0].first, ToastLevel::Error);
  // A decode error reaches the singer as the same text that the table further down gives for
  // SourceFailed.
  EXPECT_EQ(h.host->toasts[0].second, tr(Language::En, Text::could_not_play_audio_file));
  // The memory is written before the load, so the failed siren is still the last kind.
  EXPECT_EQ(h.app->exercise_memory.last_kind, ExerciseKind::siren());
}

TEST(ExerciseStartRules, ErrorTextsAndTheOctaveRule) {
  const std::pair<game::StartFailure, Text> texts[] = {
      {game::StartFailure::SourceFailed, Text::could_not_play_audio_file},
      {game::StartFailure::StreamFailed, Text::audio_unavailable},
      {game::StartFailure::AudioNotRunning, Text::audio_not_running_check_devices}};
  for (const auto& [error, text] : texts) EXPECT_EQ(app::start_error_text(error), text) << game::failure_words(error);

  // An unset setting lets the difficulty decide; a set one wins in both directions. Hard gives
  // false when unset and true when the setting is true, while Easy gives true when unset and false
  // when the setting is false.
  const struct {
    std::optional<bool> setting;
    Difficulty difficulty;
    bool ignore;
  } rules[] = {{std::nullopt, Difficulty::Easy, true}, {std::nullopt, Difficulty::Medium, true},
               {std::nullopt, Difficulty::Hard, false}, {true, Difficulty::Hard, true},
               {true, Difficulty::Easy, true},          {false, Difficulty::Easy, false},
               {false, Difficulty::Hard, false}};
  for (const auto& r : rules) {
    // value_or(false) prints the same for unset and for false, so has_value is printed beside it
    // to tell the two rows apart.
    EXPECT_EQ(ignore_octave_for(r.setting, r.difficulty), r.ignore)
        << r.setting.value_or(false) << r.setting.has_value() << int(r.difficulty);
  }
}

TEST_F(ExerciseStart, MemoryKeepsOneEntryPerKindWithScalesByMode) {
  h.app->audio.reset();  // refused starts write the memory too
  start(params_of(ExerciseKind::hold(), 2), Difficulty::Easy);
  start(params_of(ExerciseKind::hold(), 5), Difficulty::Easy);
  // The second hold replaces the first entry instead of adding one, so the size stays 1 and the
  // repetitions go from 2 to 5.
  ASSERT_EQ(h.app->exercise_memory.params.size(), 1u);
  EXPECT_EQ(h.app->exercise_memory.params[0].repetitions, 5u);
  start(params_of(ExerciseKind::scale(ScaleMode::Major)), Difficulty::Medium);
  start(params_of(ExerciseKind::scale(ScaleMode::Minor)), Difficulty::Medium);
  // Major and minor scales count as different kinds: one hold and two scales make three entries.
  EXPECT_EQ(h.app->exercise_memory.params.size(), 3u);
  EXPECT_EQ(h.app->exercise_memory.last_kind, ExerciseKind::scale(ScaleMode::Minor));
  EXPECT_EQ(h.app->exercise_memory.last_difficulty, Difficulty::Medium);
}

}  // namespace
}  // namespace tarlumen::app::screens::exercises
