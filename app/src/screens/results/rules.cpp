// The results screen's rules that do not draw: breakpoints, the chart's plot height, the level
// bar's animation, counts and the texts built from values.
#include <algorithm>
#include <cmath>

#include "app/error_text.hpp"
#include "kit/format.hpp"
#include "screens/results/results.hpp"
#include "tarlumen/core/numeric.hpp"
#include "tarlumen/goals/xp.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app::screens::results {

namespace {

// Computes the numbers and strings the results screen shows, keeping no state between calls.
// Layout rules map a width or a set of heights to a mode or a clamped size, and the text rules
// turn attempt values into display strings. The level bar takes the longest path: level_view picks
// its source, turns elapsed time into eased progress and blends the levels before and after the
// save. The count-up lasts this many seconds.
constexpr double kAnimationS = 1.5;

// In-level progress as a fraction, at most 1; 1 when the level costs nothing.
double level_fraction(std::uint64_t in_level, std::uint64_t cost) {
  // A zero cost would divide by zero, so it reads as a full bar.
  if (cost == 0) return 1.0;
  // 30 of 120 gives 0.25. The cap keeps level + fraction in level_view from running past the next
  // whole level.
  return std::min(static_cast<double>(in_level) / static_cast<double>(cost), 1.0);
}

std::string_view difficulty_name(Language lang, core::Difficulty difficulty) {
  switch (difficulty) {
    case core::Difficulty::Easy: return tr(lang, Text::easy);
    case core::Difficulty::Medium: return tr(lang, Text::medium);
    case core::Difficulty::Hard: return tr(lang, Text::hard);
  }
  // Reached only by a value outside the three enumerators.
  return tr(lang, Text::medium);
}

}  // namespace

// NaN compares false with <, so it needs the explicit finite check. Exactly 10.0 is long enough.
bool too_short(double active_s) { return !std::isfinite(active_s) || active_s < kMinSavedActiveS; }

// Tested from the widest down with inclusive limits. NaN fails both tests and gets ThreeRows.
CardMode card_mode(float inner_width) {
  if (inner_width >= 1037.0F) return CardMode::OneRow;
  if (inner_width >= 748.0F) return CardMode::TwoRows;
  return CardMode::ThreeRows;
}

bool is_narrow(float available_width) { return available_width < 760.0F; }

// Must match the rows score_card stacks: 100 for one row, 100 + 56 with the level bar below, 100 +
// 100 + 56 with the stats on their own row.
float score_card_height(CardMode mode) {
  switch (mode) {
    case CardMode::OneRow: return 100.0F;
    case CardMode::TwoRows: return 156.0F;
    case CardMode::ThreeRows: return 256.0F;
  }
  return 100.0F;
}

// Gives the plot what is left of the body after everything else in the column. With a body of 700,
// 172 used by the score card, title 24, caption 18, both extra rows and the default interact
// height: 700 - 180 - 108 - 130 = 282. A body of 800 would give 382, clamped to 300.
float wide_plot_height(const PlotInputs& in) {
  const float row = std::max(in.interact_height, 24.0F) + 16.0F;
  // At the default interact height a row is 36 + 16 = 52, so phrases take 78 and the streak 52.
  const float below = (in.phrases ? row + 26.0F : 0.0F) + (in.streak ? row : 0.0F);
  const float used = in.score_card_used + 8.0F;
  const float chart_part = in.title_row + in.caption_row + 66.0F;
  const float plot = in.body_height - used - chart_part - below;
  // std::clamp would pass NaN through, so it gets the minimum here.
  if (std::isnan(plot)) return 140.0F;
  return std::clamp(plot, 140.0F, 300.0F);
}

// Fast at first, slow at the end: p = 0.5 already gives 0.875. The ends 0 and 1 map to themselves.
double ease_out_cubic(double p) {
  const double q = 1.0 - p;
  return 1.0 - q * q * q;
}

LevelView level_view(const finish::SaveOutcome* outcome, std::uint64_t profile_xp, std::optional<double> anim_start,
                     double input_time) {
  LevelView view;
  // Before a save is back the bar stands still at the profile's total, and animating stays false.
  if (outcome == nullptr) {
    const goals::LevelProgress level = goals::level_for_xp(profile_xp);
    view.level = level.level;
    view.fraction = static_cast<float>(level_fraction(level.xp_in_level, level.xp_for_next));
    return view;
  }
  // Without a start time the full duration counts as elapsed, which shows the final state at once.
  const double elapsed = anim_start ? input_time - *anim_start : kAnimationS;
  const double p = std::clamp(elapsed / kAnimationS, 0.0, 1.0);  // NaN stays NaN
  // False for NaN too, so a broken clock value cannot keep requesting frames.
  view.animating = p < 1.0;
  const double e = ease_out_cubic(p);
  // Level and fraction share one scale, so a gain across several levels is a single interpolation:
  // level 3 with 50 of 200 is 3.25.
  const double before = outcome->level_before + level_fraction(outcome->xp_in_level_before, outcome->xp_for_next_before);
  const double after = outcome->level_after + level_fraction(outcome->xp_in_level_after, outcome->xp_for_next_after);
  // The last frame, a NaN and a drop in level all skip to the exact end state below. The level
  // test also keeps the bounds of the clamp on the shown level in order, which std::clamp
  // requires.
  if (e < 1.0 && !std::isnan(e) && outcome->level_after >= outcome->level_before) {
    // From 3.25 to 5.5 at e = 0.875 the position is about 5.22: level 5, bar 22% full.
    const double position = before + (after - before) * std::max(e, 0.0);
    // A full bar puts the position on the next whole number. If level 5 is full before and after,
    // the position is 6.0; the clamp keeps level 5 and leaves a fraction of 1.
    const double shown = std::clamp(std::floor(position), static_cast<double>(outcome->level_before),
                                    static_cast<double>(outcome->level_after));
    view.level = sat_cast<std::uint32_t>(shown);
    view.fraction = static_cast<float>(std::clamp(position - shown, 0.0, 1.0));
    return view;
  }
  view.level = outcome->level_after;
  view.fraction = static_cast<float>(level_fraction(outcome->xp_in_level_after, outcome->xp_for_next_after));
  return view;
}

// Uses the grade's numeric value as the index, so the enum order must stay that of the result
// array. Values past the fifth are dropped, and no phrases give five zeros.
std::array<std::uint32_t, 5> phrase_counts_of(const scoring::SessionResult& result) {
  std::array<std::uint32_t, 5> counts{};
  for (const scoring::PhraseGrade grade : result.phrases) {
    const auto index = static_cast<std::size_t>(grade);
    if (index < counts.size()) counts[index] += 1;
  }
  return counts;
}

std::string title_text(Language lang, const app::game::SessionSpec& spec) {
  if (const auto* song = std::get_if<app::game::SessionTarget::Song>(&spec.target.value)) return song->song->meta().title;
  // A target that is not a song must hold an exercise; std::get throws otherwise.
  const core::ExerciseKind kind = std::get<app::game::SessionTarget::Exercise>(spec.target.value).exercise.kind;
  switch (kind.type) {
    case core::ExerciseKind::Type::Hold: return std::string(tr(lang, Text::note_hold));
    case core::ExerciseKind::Type::Scale:
      return std::string(tr(lang, kind.mode == core::ScaleMode::Minor ? Text::minor_scale : Text::major_scale));
    case core::ExerciseKind::Type::Siren: return std::string(tr(lang, Text::siren));
  }
  return {};
}

// Exercises and songs with an empty artist get the difficulty part alone, with no separator.
std::string subtitle_text(Language lang, const app::game::SessionSpec& spec) {
  std::string level = std::string(difficulty_name(lang, spec.difficulty)) + " " + std::string(tr(lang, Text::level_word));
  if (const auto* song = std::get_if<app::game::SessionTarget::Song>(&spec.target.value)) {
    const std::string& artist = song->song->meta().artist;
    if (!artist.empty()) return artist + " · " + level;
  }
  return level;
}

// Rounds to the nearest whole percent: 0.876 becomes 87.6, then 88%.
std::string accuracy_text(float accuracy) {
  const double percent = std::round(static_cast<double>(accuracy) * 100.0);
  return std::to_string(sat_cast<std::int64_t>(percent)) + "%";
}

// Appended rather than "literal" + temporary: GCC 12 at -O3 warns falsely on that form.
std::string combo_text(std::uint32_t combo) {
  std::string text = "×";
  text += std::to_string(combo);
  return text;
}

std::string xp_gained_text(Language lang, std::uint32_t xp) {
  std::string text = "+";
  text += std::to_string(xp);
  text += ' ';
  text += tr(lang, Text::xp_word);
  return text;
}

std::string streak_chip_text(Language lang, std::uint32_t days, bool day_counted) {
  std::string text = std::string(tr(lang, Text::streak_days)) + ": " + std::to_string(days);
  if (day_counted) {
    text += " · ";
    text += tr(lang, Text::day_counted);
  }
  return text;
}

// Missing and non-finite values stay plain without an arrow. Under 1 cent either way is
// emphasised; from 1.0 on it is a warning, with the arrow showing the sign.
BiasView bias_view(Language lang, std::optional<float> bias_cents) {
  BiasView view;
  if (!bias_cents) {
    view.text = std::string(tr(lang, Text::no_data));
    return view;
  }
  const float bias = *bias_cents;
  view.text = kit::bias_text(lang, true, bias);
  if (!std::isfinite(bias)) return view;
  if (std::fabs(bias) < 1.0F) {
    view.look = ValueLook::Emphasised;
    return view;
  }
  view.look = ValueLook::Warning;
  view.glyph = bias > 0.0F ? theme::Icon::arrow_up : theme::Icon::arrow_down;
  return view;
}

// A missing or non-finite value is passed on as 0 with present false, so the formatter never
// receives NaN.
BiasView cents_view(Language lang, std::optional<float> cents) {
  const bool present = cents && std::isfinite(*cents);
  return {kit::cents_or_no_data(lang, present, present ? *cents : 0.0F),
          present ? ValueLook::Emphasised : ValueLook::Plain, std::nullopt};
}

Text again_failure_text(app::game::StartFailure error) { return app::start_error_text(error); }

}  // namespace tarlumen::app::screens::results
