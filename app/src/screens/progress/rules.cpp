// The progress screen's texts and list arithmetic: summary and range words, the achievement
// cards, the measurement rows, the history columns, the laid-out rows and keyboard scrolling.
#include <algorithm>
#include <cmath>

#include "screens/progress/progress.hpp"
#include "screens/range_test/tracker.hpp"
#include "tarlumen/core/numeric.hpp"
#include "tarlumen/goals/achievements.hpp"

namespace tarlumen::app::screens::progress {

// Turns stored values into the words and numbers the progress screen shows, and does the
// arithmetic of the history list. The functions keep no state between calls apart from the
// achievement table, which is built once and fixes the order of the cards. The list functions take
// raw sizes and offsets from the drawing code and turn values that are not finite into usable
// ones, so their results stay within the list.
std::string_view tab_name(ProgressTab tab) {
  switch (tab) {
    case ProgressTab::History: return "History";
    case ProgressTab::Achievements: return "Achievements";
    case ProgressTab::Range: return "Range";
  }
  // Reached only by a value outside the three enumerators.
  return "History";
}


namespace {

// The word of a run of three texts (one, few, many) for `n`.
std::string_view counted(Language lang, Text first, std::uint64_t n) {
  // The plural form is used as a distance from the first text, so the three words have to stay
  // next to each other, in this order, in Text.
  return tr(lang, theme::text_after(first, static_cast<unsigned>(kit::plural_form(lang, n))));
}

}  // namespace

const std::array<AchievementInfo, 10>& achievement_table() {
  // Built on the first call and shared afterwards, so the returned reference stays valid.
  static const std::array<AchievementInfo, 10> table = [] {
    std::array<AchievementInfo, 10> t{};
    static_assert(goals::kAchievementCodes.size() == 10);
    for (unsigned i = 0; i < t.size(); ++i) {
      // Titles and descriptions alternate in Text, hence the step of two: entry 3 takes the texts
      // six places after first_song and finish_song. Reordering those texts or the codes would
      // pair them wrongly.
      t[i] = {goals::kAchievementCodes[i], theme::text_after(Text::first_song, 2 * i),
              theme::text_after(Text::finish_song, 2 * i)};
    }
    return t;
  }();
  return table;
}

std::string streak_text(Language lang, std::uint32_t days) {
  return std::to_string(days) + " " + std::string(counted(lang, Text::day, days));
}

std::string span_text(Language lang, std::uint8_t low, std::uint8_t high) {
  // A reversed pair counts as 0 instead of wrapping to a huge unsigned number; 48 to 60 gives 12.
  const unsigned span = high >= low ? static_cast<unsigned>(high - low) : 0U;
  return std::to_string(span) + " " + std::string(counted(lang, Text::semitone, span));
}

// The range test's own rule, so the two screens never name a range differently.
Text voice_type(std::uint8_t low, std::uint8_t high) { return range_test::VoiceType::from_range(low, high).text(); }

std::string voice_text(Language lang, std::uint8_t low, std::uint8_t high) {
  return std::string(tr(lang, Text::sounds_like)) + ": " + std::string(tr(lang, voice_type(low, high))) + " \u2014 " +
         std::string(tr(lang, Text::rough_guide));
}

std::string achievements_summary(Language lang, std::size_t unlocked_rows) {
  // Counts rows, not matching codes: 12 rows still read as 10 of 10.
  const std::size_t n = std::min<std::size_t>(unlocked_rows, achievement_table().size());
  return std::string(tr(lang, Text::achievements_unlocked)) + ": " + std::to_string(n) + " " +
         std::string(tr(lang, Text::of)) + " " + std::to_string(achievement_table().size());
}

std::vector<AchievementCard> card_states(Language lang, const std::vector<storage::Achievement>& unlocked) {
  std::vector<AchievementCard> cards;
  cards.reserve(achievement_table().size());
  // Walking the table, not the stored rows, yields one card per entry in table order, which
  // achievements_page relies on when it indexes both lists alike. A stored code the table lacks
  // gets no card, and of two rows with the same code the first gives the date.
  for (const AchievementInfo& info : achievement_table()) {
    const auto found = std::find_if(unlocked.begin(), unlocked.end(),
                                    [&](const storage::Achievement& a) { return a.code == info.code; });
    if (found != unlocked.end()) {
      cards.push_back({true, std::string(tr(lang, Text::unlocked)) + " " + kit::local_date_text(found->unlocked_at)});
    } else {
      cards.push_back({false, std::string(tr(lang, Text::locked))});
    }
  }
  return cards;
}

std::vector<MeasurementRow> measurement_rows(Language lang, NoteNames names,
                                             const std::vector<storage::RangeMeasurement>& ranges) {
  std::vector<MeasurementRow> rows;
  rows.reserve(ranges.size());
  // Read backwards, so the result is newest first only when the input comes oldest first.
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    rows.push_back({kit::local_date_text(it->measured_at), kit::note_range_text(names, it->low, it->high),
                    span_text(lang, it->low, it->high)});
  }
  return rows;
}

std::string history_footer(Language lang, std::size_t rows) {
  return std::string(tr(lang, Text::history)) + ": " + std::to_string(rows);
}

kit::HistoryRow history_row(const storage::SessionRow& row) {
  kit::HistoryRow out;
  // Any mode other than Exercise is shown as a song.
  out.mode = row.mode == storage::SessionMode::Exercise ? kit::SessionMode::Exercise : kit::SessionMode::Song;
  out.exercise_code = row.exercise_code;
  out.difficulty = row.difficulty;
  out.started_at = row.started_at;
  out.score = row.score;
  out.accuracy = row.accuracy;
  out.song_title = row.song_title;
  out.song_artist = row.song_artist;
  return out;
}

// The available width decides which columns exist and the row width how wide they are, so header
// and rows keep the same columns when a scroll bar narrows the rows. At 700 px available, mode is
// dropped and the sum is 0.88, so the title takes 0.31 / 0.88, about 35 %, of the inner width. The
// sum never falls below 0.76, so the division is sound.
std::array<float, kColumns> column_widths(float available_width, float row_width) {
  std::array<float, kColumns> shares = {0.17F, 0.12F, 0.31F, 0.12F, 0.09F, 0.10F, 0.09F};
  // Written as a negation so that NaN counts as narrow.
  if (!(available_width >= 760.0F)) shares[1] = 0.0F;
  if (!(available_width >= 620.0F)) shares[3] = 0.0F;
  float sum = 0.0F;
  for (const float s : shares) sum += s;
  const float inner = std::isfinite(row_width) ? std::max(row_width - 24.0F, 0.0F) : 0.0F;
  std::array<float, kColumns> widths{};
  for (std::size_t i = 0; i < kColumns; ++i) widths[i] = inner * shares[i] / sum;
  return widths;
}

// Top 100 and bottom 500 with 50 rows give first 2 and end 13. Since bottom is never taken below
// top, first cannot pass end; a top beyond the list gives an empty range at `rows`. history_page
// compares `end` with `rows` to tell that the end of the list is near.
RowRange laid_out_rows(float top, float bottom, std::size_t rows) {
  const double t = std::isfinite(top) ? std::max(static_cast<double>(top), 0.0) : 0.0;
  const double b = std::isfinite(bottom) ? std::max(static_cast<double>(bottom), t) : t;
  const auto first = sat_cast<std::size_t>(std::floor(t / kRowHeight));
  // The saturating add keeps the extra row from wrapping a huge value round to 0.
  const std::size_t end = sat_add<std::size_t>(sat_cast<std::size_t>(std::ceil(b / kRowHeight)), std::size_t{1});
  return {std::min(first, rows), std::min(end, rows)};
}

std::optional<float> keyboard_scroll_target(const ScrollKeys& keys, float list_offset, float view_height,
                                            std::size_t rows) {
  const float view = std::isfinite(view_height) ? std::max(view_height, 0.0F) : 0.0F;
  const float max_offset = std::max(static_cast<float>(rows) * kRowHeight - view, 0.0F);
  float target = 0.0F;
  // Home wins over End, and both win over the relative keys. They return an offset even when the
  // list is already there.
  if (keys.home > 0) {
    target = 0.0F;
  } else if (keys.end > 0) {
    target = max_offset;
  } else {
    // A page is the view less one row, so one row stays in sight as a guide, but it is never under
    // one row. With 50 rows and a 400-px view a page is 356 and the limit 1800: PageDown from 1700
    // asks for 2056 and gets 1800.
    const float page = std::max(view - kRowHeight, kRowHeight);
    const float sum = kRowHeight * static_cast<float>(keys.down - keys.up) +
                      page * static_cast<float>(keys.page_down - keys.page_up);
    // Opposite presses cancel out and count as no request.
    if (sum == 0.0F) return std::nullopt;
    target = (std::isfinite(list_offset) ? list_offset : 0.0F) + sum;
  }
  return std::clamp(target, 0.0F, max_offset);
}

// Saturating keeps a huge count from wrapping to a small offset that would ask for early rows
// again.
std::uint32_t page_offset(std::size_t loaded_rows) { return sat_int<std::uint32_t>(loaded_rows); }

}  // namespace tarlumen::app::screens::progress
