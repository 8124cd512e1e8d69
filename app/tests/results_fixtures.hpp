// Finished attempts for the results screen's tests: a song or a siren exercise whose session
// has ended with a result, and saved outcomes with the fields a picture or a test needs.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/finish.hpp"
#include "game/session.hpp"
#include "tarlumen/app_testing/fake_audio_port.hpp"
#include "tarlumen/core/exercise.hpp"
#include "tarlumen/core/song.hpp"

namespace tarlumen::app::testing {

// A running audio service without devices, its input and output by their names in the
// pictures; attempts play through `session` (none: no attempt can start). The state's
// has_analysis and analysis_running stand for an input without analysis or one whose analysis
// stopped.
inline std::unique_ptr<FakeAudioPort> still_audio_port(game::SessionAudio* session = nullptr) {
  auto port = std::make_unique<FakeAudioPort>(named_audio_state());
  port->state().session = session;
  return port;
}

// Two phrases of four notes each on MIDI 57, the last one ending at 60 s.
inline std::shared_ptr<const core::Song> results_song(std::string title, std::string artist) {
  std::vector<core::Phrase> phrases;
  for (int p = 0; p < 2; ++p) {
    std::vector<core::Note> notes;
    for (int n = 0; n < 4; ++n) notes.push_back({"la", 10.0 + p * 40.0 + n * 2.5, 2.0, core::NoteKind::Normal, 57});
    phrases.push_back(core::Phrase::create(std::move(notes)).value());
  }
  std::vector<core::Track> tracks;
  tracks.push_back(core::Track::create(std::move(phrases)).value());
  core::SongMeta meta;
  meta.title = std::move(title);
  meta.artist = std::move(artist);
  return std::make_shared<const core::Song>(core::Song::create(std::move(meta), std::nullopt, std::move(tracks)).value());
}

inline scoring::SessionResult results_result(std::uint32_t score) {
  scoring::SessionResult r;
  r.score = score;
  r.accuracy = 0.875F;
  r.max_combo = 42;
  r.notes_scored = 8;
  r.notes_passed = 7;
  r.best_phrase_accuracy = 0.95F;
  r.phrases = {scoring::PhraseGrade::Perfect, scoring::PhraseGrade::Great, scoring::PhraseGrade::Great,
               scoring::PhraseGrade::Good, scoring::PhraseGrade::Miss};
  for (int i = 0; i < 40; ++i) {
    r.deviations.push_back({2.0 + i * 1.4, static_cast<float>(((i * 37) % 90) - 40)});
  }
  r.mean_abs_error_cents = 18.4F;
  r.bias_cents = 12.0F;
  r.stability_cents = 9.6F;
  return r;
}

inline game::SessionSpec song_spec(std::int64_t song_id, std::string title = "Blue Morning",
                                   std::string artist = "The Lanterns") {
  return game::SessionSpec{game::SessionTarget::song(results_song(std::move(title), std::move(artist)), song_id), 20.0,
                           false, core::Difficulty::Medium};
}

inline game::SessionSpec siren_spec() {
  core::ExerciseParams params;
  params.kind = core::ExerciseKind::siren();
  return game::SessionSpec{game::SessionTarget::exercise(core::generate_exercise(params, 50, 70).value()), 20.0, false,
                           core::Difficulty::Easy};
}

// An attempt that has ended with its result.
inline game::GameSession finished_session(game::SessionSpec spec, double active_s, scoring::SessionResult result,
                                          std::int64_t started_at = 1'700'000'000) {
  game::GameSession s = game::GameSession::create(std::move(spec), started_at);
  s.state = game::SessionState::Ended;
  s.active_s = active_s;
  s.result = std::move(result);
  return s;
}

// A save from level 2 at 200/283 to level 3 at 100/520 with a record, a streak and three
// achievements.
inline finish::SaveOutcome rich_outcome() {
  finish::SaveOutcome o;
  o.level_before = 2;
  o.xp_in_level_before = 200;
  o.xp_for_next_before = 283;
  o.level_after = 3;
  o.xp_in_level_after = 100;
  o.xp_for_next_after = 520;
  o.xp = 183;
  o.streak_days = 7;
  o.is_record = true;
  o.previous_best = 8120;
  o.day_counted_now = true;
  o.freeze_used = true;
  o.grade = 1;
  o.new_achievements = {goals::AchievementId{0}, goals::AchievementId{2}, goals::AchievementId{3}};
  o.profile.xp_total = 483;
  return o;
}

}  // namespace tarlumen::app::testing
