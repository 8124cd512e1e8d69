// The home screen's rules, without drawing: notices, the quick-start cache, the song rows and
// the texts of the stat cards.
#include <cmath>
#include <cstdio>

#include "app/app.hpp"
#include "kit/format.hpp"
#include "screens/exercises/start.hpp"
#include "screens/main_menu/main_menu.hpp"
#include "screens/start_errors.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"

namespace tarlumen::app::screens::main_menu {

namespace {

std::string text_of(Language lang, Text id) { return std::string(tr(lang, id)); }

Text day_word(Language lang, std::uint64_t n) {
  switch (kit::plural_form(lang, n)) {
    case kit::PluralForm::One: return Text::day;
    case kit::PluralForm::Few: return Text::days_few;
    case kit::PluralForm::Many: return Text::days_many;
  }
  return Text::days_many;
}

// Every code other than "easy" and "hard" counts as medium, so an unknown setting still gives a
// usable difficulty.
core::Difficulty difficulty_of_setting(std::string_view code) {
  if (code == "easy") return core::Difficulty::Easy;
  if (code == "hard") return core::Difficulty::Hard;
  return core::Difficulty::Medium;
}

}  // namespace

NoticeInfo notice_info(HomeNotice notice) {
  switch (notice) {
    case HomeNotice::NoMicrophone:
      return {Text::no_microphone_check_settings, Text::open_settings, ScreenId::Settings, SettingsSection::Audio};
    case HomeNotice::LatencyNotMeasured:
      return {Text::latency_not_measured, Text::calibrate, ScreenId::Settings, SettingsSection::Calibration};
    case HomeNotice::RangeNotMeasured:
      return {Text::vocal_range_not_measured, Text::take_range_test, ScreenId::RangeTest, std::nullopt};
  }
  // Reached only by a value outside the enum, since the switch returns for each notice.
  return {Text::vocal_range_not_measured, Text::take_range_test, ScreenId::RangeTest, std::nullopt};
}

// This order is the meaning of the ExerciseRow argument. An index out of range gives the hold,
// like index 0.
core::ExerciseKind exercise_kind_at(std::size_t index) {
  switch (index) {
    case 1: return core::ExerciseKind::scale(core::ScaleMode::Major);
    case 2: return core::ExerciseKind::scale(core::ScaleMode::Minor);
    case 3: return core::ExerciseKind::siren();
    default: return core::ExerciseKind::hold();
  }
}

// Searches exercise_kind_at, so the two cannot disagree. A kind that is not found gives 0, which
// keeps the result a valid index for the name table.
std::size_t exercise_kind_index(core::ExerciseKind kind) {
  for (std::size_t i = 0; i < kExerciseKinds; ++i) {
    if (exercise_kind_at(i) == kind) return i;
  }
  return 0;
}

Text exercise_name(core::ExerciseKind kind) {
  // Must stay in the order of exercise_kind_at; a kind added there needs its name at the same
  // place here.
  static constexpr std::array<Text, kExerciseKinds> kNames = {Text::note_hold, Text::major_scale, Text::minor_scale,
                                                              Text::siren};
  return kNames[exercise_kind_index(kind)];
}

// ---- Quick start ---------------------------------------------------------------------------

bool same_inputs(const QuickStartInputs& a, const QuickStartInputs& b) {
  // A parameter that changes the exercise or its summary has to be compared here, or quick_start
  // would keep an outdated result. The language counts because the summary is stored as finished
  // text.
  const core::ExerciseParams& p = a.params;
  const core::ExerciseParams& q = b.params;
  return p.kind == q.kind && p.tempo_bpm == q.tempo_bpm && p.hold_s == q.hold_s && p.repetitions == q.repetitions &&
         p.shift_every == q.shift_every && p.tonic == q.tonic && a.difficulty == b.difficulty && a.range == b.range &&
         a.lang == b.lang;
}

QuickStartInputs quick_start_inputs(const App& app) {
  QuickStartInputs in;
  // What was last used wins over the defaults: the kind falls back to the hold, the difficulty to
  // the one in the settings.
  const core::ExerciseKind kind = app.exercise_memory.last_kind.value_or(core::ExerciseKind::hold());
  in.params = exercises::remembered_params(app, kind);
  in.difficulty = app.exercise_memory.last_difficulty.value_or(difficulty_of_setting(app.settings.default_difficulty));
  // A range without an active profile is ignored, so the outcome is then NotGenerated even if a
  // range is still loaded.
  if (app.active_profile && app.saved_range) in.range = app.saved_range;
  in.lang = app.settings.lang;
  return in;
}

bool quick_start(std::optional<QuickStartCache>& cache, const App& app) {
  QuickStartInputs in = quick_start_inputs(app);
  // Failures are cached as well: inputs that cannot be generated are neither tried nor logged
  // again until one of them changes.
  if (cache && same_inputs(cache->inputs, in)) return false;
  QuickStartCache next;
  if (in.range) {
    auto generated = core::generate_exercise(in.params, in.range->low, in.range->high);
    if (generated) {
      next.outcome = std::move(*generated);
    } else {
      // The message has to be read before the error is moved into the outcome below.
      log::debug(kLogTarget, "quick start cannot be generated",
                 {{"code", in.params.kind.code()}, {"error", generated.error().message()}});
      next.outcome = std::move(generated.error());
    }
  } else {
    next.outcome = NotGenerated{};
  }
  // Points into `next`, so it may be used only until `next` is moved into the cache. `in` is
  // likewise read for the summary before it is moved.
  const core::ExerciseSong* song = next.exercise();
  // A summary is written without a song too, with false and a length of 0, so the card has its
  // line in every case.
  next.summary = kit::exercise_summary_text(in.lang, song != nullptr, song != nullptr ? song->end_s : 0.0,
                                            in.params.repetitions, static_cast<std::uint8_t>(in.difficulty));
  next.inputs = std::move(in);
  cache = std::move(next);
  return true;
}

// Reads the same outcome that decides whether the start button is enabled. Having no active
// profile also ends in the range warning, because no range is taken then.
std::optional<Text> quick_start_warning(const QuickStartCache& cache) {
  if (std::holds_alternative<NotGenerated>(cache.outcome)) return Text::vocal_range_not_measured;
  if (const auto* error = std::get_if<core::ExerciseError>(&cache.outcome); error != nullptr) {
    return screens::exercise_error_text(*error);
  }
  return std::nullopt;
}

// ---- Song rows -----------------------------------------------------------------------------

SongPreviewRow song_preview_row(Language lang, const storage::SongRow& song, std::size_t index) {
  // The row keeps both keys: the index finds the song in the loaded list while drawing, the id
  // names it in the click's action.
  return {kit::duration_text(song.duration), text_of(lang, Text::open_song) + ": " + song.title, index, song.id};
}

std::string all_link_text(Language lang, std::uint64_t count) {
  return text_of(lang, Text::all) + " " + std::to_string(count) + " →";
}

// ---- Stat cards ----------------------------------------------------------------------------

std::string level_title(Language lang, std::uint32_t level) {
  return text_of(lang, Text::level) + " " + std::to_string(level);
}

std::string xp_line(Language lang, const goals::LevelProgress& level) {
  return std::to_string(level.xp_in_level) + " / " + std::to_string(level.xp_for_next) + " " +
         text_of(lang, Text::xp_word);
}

float level_fraction(const goals::LevelProgress& level) {
  // Avoids a division by zero and shows a full bar. Otherwise 559 of 1118 gives 0.5, and the
  // minimum below keeps a surplus from passing 1.
  if (level.xp_for_next == 0) return 1.0F;
  return static_cast<float>(
      std::min(1.0, static_cast<double>(level.xp_in_level) / static_cast<double>(level.xp_for_next)));
}

std::string streak_title(Language lang, std::uint32_t days) {
  return text_of(lang, Text::streak) + " " + std::to_string(days) + " " + text_of(lang, day_word(lang, days));
}

bool freeze_available(const storage::StreakState& streak, std::int32_t today) {
  // A freeze used in an earlier week does not count: only a stored week equal to today's makes
  // this false.
  return !streak.freeze_week || *streak.freeze_week != kit::week_of_day(today);
}

std::string practice_line(Language lang, std::uint64_t minutes) {
  // Minutes beyond the goal are not capped: 25 reads "25 of 10 min".
  return std::to_string(minutes) + " " + text_of(lang, Text::of) + " " + std::to_string(kDailyGoalMinutes) + " " +
         text_of(lang, Text::min);
}

// ---- Notices -------------------------------------------------------------------------------

MicrophoneState microphone_state(const App& app) {
  // With no engine and no error, the microphone counts as usable if audio is wanted, so that no
  // alarm shows while nothing has failed. The latency notice is held back meanwhile. With an
  // engine, its analysis must exist and be running; with only an error left, the microphone is
  // unusable.
  if (!app.audio && !app.audio_status.error) return {app.audio_status.wanted, true};
  if (app.audio) return {app.audio->has_analysis() && app.audio->analysis_running(), false};
  return {false, false};
}

std::vector<HomeNotice> notices_for(const App& app) {
  std::vector<HomeNotice> out;
  const MicrophoneState mic = microphone_state(app);
  // A calibration whose answer is still awaited keeps the latency notice away.
  const bool calibration_pending = app.calibration.reply.has_value() && !app.calibration.received;
  // The two audio notices exclude each other, as measuring latency needs a microphone. The list
  // thus holds two entries at most: no microphone and a profile without a range give NoMicrophone,
  // then RangeNotMeasured.
  if (!mic.usable) {
    out.push_back(HomeNotice::NoMicrophone);
  } else if (!mic.latency_held_back && !app.calibration.latency_saved && !calibration_pending) {
    out.push_back(HomeNotice::LatencyNotMeasured);
  }
  if (app.active_profile && !app.saved_range) out.push_back(HomeNotice::RangeNotMeasured);
  return out;
}

}  // namespace tarlumen::app::screens::main_menu
