// The progress screen's pure rules: the words of the summary and the range page, the voice
// type, the achievement cards, the history texts and columns, the laid-out rows, keyboard
// scrolling and the page offset.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "kit/format.hpp"
#include "screens/progress/progress.hpp"

namespace tarlumen::app::screens::progress {
namespace {

// Counts and their words are checked together, since Russian picks among three forms. 21 takes the
// singular, 3 and 22 take the form for two to four, and 11 and 12 take the form for many even
// though they end in 1 and 2. Zero takes the plural in English.
TEST(ProgressRules, SpansAndStreaksCountInTheLanguagesPluralForms) {
  // The span is the distance between the two notes, not the count of notes in it: 60 to 72 gives
  // 12, and 60 to 60 gives 0.
  const struct {
    Language lang;
    std::uint8_t low, high;
    const char* want;
  } spans[] = {{Language::En, 60, 72, "12 semitones"}, {Language::Ru, 60, 72, "12 полутонов"},
               {Language::En, 60, 61, "1 semitone"},   {Language::Ru, 60, 61, "1 полутон"},
               {Language::Ru, 60, 82, "22 полутона"},  {Language::En, 60, 82, "22 semitones"},
               {Language::Ru, 40, 51, "11 полутонов"}, {Language::En, 60, 60, "0 semitones"}};
  for (const auto& c : spans) EXPECT_EQ(span_text(c.lang, c.low, c.high), c.want);
  EXPECT_EQ(streak_text(Language::En, 1), "1 day");
  EXPECT_EQ(streak_text(Language::En, 0), "0 days");
  EXPECT_EQ(streak_text(Language::Ru, 21), "21 день");
  EXPECT_EQ(streak_text(Language::Ru, 3), "3 дня");
  EXPECT_EQ(streak_text(Language::Ru, 12), "12 дней");
}

// The type is chosen by the middle of the range, (low + high) / 2, so 48 to 67 gives 57.5. The
// middle must keep its half: 52 to 57 gives 54.5, a tie that goes to baritone, while a middle
// rounded down to 54 would fall to bass. A middle beyond the outermost centres still gets a type,
// as 0 to 0 does.
TEST(ProgressRules, TheVoiceTypeIsTheNearestCentreWithTiesGoingHigher) {
  const struct {
    std::uint8_t low, high;
    Text want;
  } cases[] = {{48, 67, Text::baritone},  // 57.5
               {50, 54, Text::bass},      // 52
               {52, 57, Text::baritone},  // 54.5: between bass and baritone
               {55, 65, Text::tenor},     // 60
               {60, 65, Text::alto},      // 62.5: between tenor and alto
               {60, 78, Text::mezzo_soprano},
               {70, 96, Text::soprano},
               {0, 0, Text::bass}};
  // The casts make a failure print numbers, because a std::uint8_t is streamed as a character.
  for (const auto& c : cases) EXPECT_EQ(voice_type(c.low, c.high), c.want) << int(c.low) << "-" << int(c.high);
  EXPECT_EQ(voice_text(Language::En, 55, 65), "Sounds like: tenor — this is only a rough guide");
  EXPECT_EQ(voice_text(Language::Ru, 50, 54), "По звучанию: бас — это лишь приблизительная оценка");
}

TEST(ProgressRules, AchievementCardsFollowTheTableAndCountEveryStoredRow) {
  const auto& table = achievement_table();
  EXPECT_EQ(table[0].code, "first_song");
  EXPECT_EQ(table[9].code, "level_5");
  EXPECT_EQ(table[9].title, Text::level_five);
  EXPECT_EQ(table[9].description, Text::level_five_goal);
  EXPECT_EQ(table[7].title, Text::top_of_class);

  EXPECT_EQ(achievements_summary(Language::En, 0), "Achievements unlocked: 0 of 10");
  // An empty store still gives a full set of cards, all locked, because the cards come from the
  // table and not from the stored rows.
  const auto none = card_states(Language::En, {});
  ASSERT_EQ(none.size(), 10u);
  for (const auto& c : none) {
    EXPECT_FALSE(c.unlocked);
    EXPECT_EQ(c.status, "locked");
  }

  std::vector<storage::Achievement> all;
  for (const auto& info : table) all.push_back({std::string(info.code), 1'700'000'000});
  // A code the table does not hold makes the list one longer than the table.
  all.push_back({"sing_upside_down", 1'700'000'000});
  // The count passed in is 11 here, and the text caps it at the table's 10.
  EXPECT_EQ(achievements_summary(Language::En, all.size()), "Achievements unlocked: 10 of 10");
  EXPECT_EQ(achievements_summary(Language::Ru, 3), "Получено достижений: 3 из 10");
  // A time outside the calendar shows a dash for the date.
  all[4].unlocked_at = std::numeric_limits<std::int64_t>::max();
  // The cards keep the table's order. The list was filled in that order too, so the changed time
  // of entry 4 shows up in card 4.
  const auto cards = card_states(Language::En, all);
  for (const auto& c : cards) EXPECT_TRUE(c.unlocked);
  // The expected date is built by the same local-time function, so the check holds in any time
  // zone.
  EXPECT_EQ(cards[0].status, "unlocked " + kit::local_date_text(1'700'000'000));
  EXPECT_EQ(cards[4].status, "unlocked —");
  EXPECT_EQ(card_states(Language::Ru, all)[1].status, "получено " + kit::local_date_text(1'700'000'000));
}

TEST(ProgressRules, LocalDatesHaveDayMonthAndFourYearDigitsOrADash) {
  // Depending on the time zone this moment falls on 14 or 15 November 2023, so only the dots, the
  // length and the year are fixed here.
  const std::string d = kit::local_date_text(1'700'000'000);
  ASSERT_EQ(d.size(), 10u);
  EXPECT_EQ(d[2], '.');
  EXPECT_EQ(d[5], '.');
  EXPECT_EQ(d.substr(6), "2023");
  EXPECT_EQ(kit::local_date_time_text(1'700'000'000).substr(0, 10), d);
  // The extreme values lie outside what a calendar date can hold. They must give a dash and not a
  // failure.
  EXPECT_EQ(kit::local_date_text(std::numeric_limits<std::int64_t>::max()), "—");
  EXPECT_EQ(kit::local_date_text(std::numeric_limits<std::int64_t>::min()), "—");
}

TEST(ProgressRules, MeasurementRowsAreNewestFirstInTheNoteNamesSetting) {
  // The input is oldest first, so the row for 60 to 72 has to move from second place to first.
  // Note 60 is written C4 or Do4, which makes 48 to 79 read C3 to G5.
  const std::vector<storage::RangeMeasurement> ranges = {{1'700'000'000, 48, 79}, {1'700'600'000, 60, 72}};
  const auto rows = measurement_rows(Language::En, NoteNames::Solfege, ranges);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].range, "Do4–Do5");
  EXPECT_EQ(rows[0].date, kit::local_date_text(1'700'600'000));
  EXPECT_EQ(rows[1].range, "Do3–Sol5");
  EXPECT_EQ(rows[1].span, "31 semitones");
  EXPECT_EQ(measurement_rows(Language::En, NoteNames::Letters, ranges)[1].range, "C3–G5");
}

TEST(ProgressRules, HistoryRowsCarryTheGradeTheNameAndTheDate) {
  storage::SessionRow row;
  row.mode = storage::SessionMode::Song;
  row.song_title = "Blue Morning";
  row.song_artist = "The Lanterns";
  row.difficulty = "hard";
  row.started_at = 1'700'000'000;
  row.accuracy = 0.874F;
  // The scores sit on both sides of two limits: 9000 is the lowest S and 5000 the lowest C, with
  // one point less giving the next grade down.
  const struct {
    std::uint32_t score;
    const char* grade;
  } grades[] = {{9000, "S"}, {8999, "A"}, {5000, "C"}, {4999, "D"}};
  for (const auto& g : grades) {
    row.score = g.score;
    const auto t = kit::history_row_texts(Language::En, history_row(row));
    EXPECT_EQ(t.grade, g.grade) << g.score;
    EXPECT_EQ(t.points, std::to_string(g.score));
  }
  auto t = kit::history_row_texts(Language::En, history_row(row));
  EXPECT_EQ(t.title, "The Lanterns — Blue Morning");
  EXPECT_EQ(t.mode, "Song");
  EXPECT_EQ(t.difficulty, "Hard");
  EXPECT_EQ(t.accuracy, "87 %");
  EXPECT_EQ(t.date, kit::local_date_time_text(1'700'000'000));

  // An attempt whose song is gone has neither title nor artist, and the row then shows a notice in
  // place of the name.
  row.song_title.reset();
  row.song_artist.reset();
  EXPECT_EQ(kit::history_row_texts(Language::En, history_row(row)).title, "song removed from the library");
  row.mode = storage::SessionMode::Exercise;
  // This code shows the general word for an exercise, the same as the mode column, while "siren"
  // below has a title of its own.
  row.exercise_code = "vibrato";
  t = kit::history_row_texts(Language::Ru, history_row(row));
  EXPECT_EQ(t.title, "Упражнение");
  EXPECT_EQ(t.mode, "Упражнение");
  row.exercise_code = "siren";
  row.started_at = std::numeric_limits<std::int64_t>::max();
  t = kit::history_row_texts(Language::En, history_row(row));
  EXPECT_EQ(t.title, "Siren");
  EXPECT_EQ(t.date, "—");
  EXPECT_EQ(history_footer(Language::Ru, 120), "История: 120");
}

TEST(ProgressRules, NarrowWidthsDropModeThenDifficultyAndTheRestWiden) {
  const auto sum = [](const std::array<float, kColumns>& w) {
    float s = 0.0F;
    for (const float v : w) s += v;
    return s;
  };
  // 24 px of the width are kept out of the columns, so 760 leaves 736 to share. With every column
  // shown the shares add up to 1.00.
  const auto wide = column_widths(760.0F, 760.0F);
  EXPECT_NEAR(sum(wide), 736.0F, 0.01F);
  EXPECT_NEAR(wide[0], 736.0F * 0.17F / 1.00F, 0.01F);
  EXPECT_GT(wide[1], 0.0F);

  // One pixel below the limit the mode column gets width 0 and its share of 0.12 is spread over
  // the others. Column 2 grows from 0.31 of the width to 0.31 / 0.88, about 259 px of 735.
  const auto no_mode = column_widths(759.0F, 759.0F);
  EXPECT_EQ(no_mode[1], 0.0F);
  EXPECT_GT(no_mode[3], 0.0F);
  EXPECT_NEAR(sum(no_mode), 735.0F, 0.01F);
  EXPECT_NEAR(no_mode[2], 735.0F * 0.31F / 0.88F, 0.01F);

  const auto at_620 = column_widths(620.0F, 620.0F);
  EXPECT_EQ(at_620[1], 0.0F);
  EXPECT_GT(at_620[3], 0.0F);
  // Below 620 the difficulty column goes as well, which leaves shares of 0.76 in total.
  const auto narrow = column_widths(619.0F, 619.0F);
  EXPECT_EQ(narrow[1], 0.0F);
  EXPECT_EQ(narrow[3], 0.0F);
  EXPECT_NEAR(sum(narrow), 595.0F, 0.01F);
  EXPECT_NEAR(narrow[6], 595.0F * 0.09F / 0.76F, 0.01F);
  // 10 px is less than the 24 kept out. The widths must stop at zero and not turn negative.
  EXPECT_EQ(sum(column_widths(10.0F, 10.0F)), 0.0F);
}

TEST(ProgressRules, LaidOutRowsRunFromTheTopRowToOneAfterTheBottom) {
  const struct {
    float top, bottom;
    std::size_t rows, first, end;
  } cases[] = {{0.0F, 440.0F, 1000, 0, 11},   {44.0F, 484.0F, 1000, 1, 12}, {50.0F, 490.0F, 1000, 1, 13},
               {0.0F, 440.0F, 5, 0, 5},       {2000.0F, 2440.0F, 10, 10, 10},
               {std::numeric_limits<float>::quiet_NaN(), 100.0F, 10, 0, 4}};
  // Rows are 44 px high. The first is top / 44 rounded down and the end is bottom / 44 rounded up
  // plus one, both held to the row count: 50 to 490 gives 1 and 12 + 1 = 13. A top past the list
  // gives an empty range, and a top that is not a number counts as 0.
  for (const auto& c : cases) {
    const RowRange r = laid_out_rows(c.top, c.bottom, c.rows);
    EXPECT_EQ(r.first, c.first) << c.top;
    EXPECT_EQ(r.end, c.end) << c.top;
  }
}

TEST(ProgressRules, KeysScrollByRowsAndPagesWithinTheList) {
  const std::size_t rows = 100;  // 4400 px of content
  const float view = 200.0F;
  const struct {
    ScrollKeys keys;
    float offset;
    std::optional<float> want;
  } cases[] = {{{}, 300.0F, std::nullopt},
               {{.home = 1}, 300.0F, 0.0F},
               {{.home = 1, .end = 1}, 300.0F, 0.0F},
               {{.end = 1}, 300.0F, 4200.0F},
               {{.down = 3}, 0.0F, 132.0F},
               {{.up = 1, .down = 1}, 300.0F, std::nullopt},
               {{.page_down = 1}, 0.0F, 156.0F},
               {{.page_up = 2}, 100.0F, 0.0F},
               {{.down = 2}, 4190.0F, 4200.0F}};
  // The furthest offset is 4400 - 200 = 4200, and a page is the view less one row, 156. Home wins
  // over End. No value means that the keys ask for no move, as when Up and Down cancel out.
  for (const auto& c : cases) EXPECT_EQ(keyboard_scroll_target(c.keys, c.offset, view, rows), c.want) << c.offset;
  // A short view pages by one row at least; a list shorter than the view does not move.
  EXPECT_EQ(keyboard_scroll_target({.page_down = 1}, 0.0F, 60.0F, rows), 44.0F);
  // Three rows are 132 px in a view of 200, so the furthest offset is 0 and the key still yields a
  // target.
  EXPECT_EQ(keyboard_scroll_target({.down = 1}, 0.0F, view, 3), 0.0F);
}

TEST(ProgressRules, ThePageOffsetSaturatesAtThirtyTwoBits) {
  EXPECT_EQ(page_offset(0), 0u);
  EXPECT_EQ(page_offset(50), 50u);
  // Cut to 32 bits this value would become 0 and ask for the first page again, so the offset stops
  // at the largest value instead. The shift needs a 64-bit std::size_t.
  EXPECT_EQ(page_offset(std::size_t{1} << 32), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(page_offset(std::numeric_limits<std::size_t>::max()), std::numeric_limits<std::uint32_t>::max());
}

}  // namespace
}  // namespace tarlumen::app::screens::progress
