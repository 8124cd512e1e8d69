// Value formatters: plural rule, rounding and sign rules, notes, records, level curve and
// streak, history rows (in UTC) and exercise texts, in both languages.
#include "kit/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "tarlumen/goals/streak.hpp"
#include "tarlumen/goals/xp.hpp"

namespace tarlumen::app::kit {
namespace {

constexpr auto En = Language::En;
constexpr auto Ru = Language::Ru;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Russian picks the form by the last digits: 1 takes the singular, 2 to 4 the second form, the
// rest the third, but endings 11 to 14 always take the third. So 21 and 101 are singular while 11
// and 111 are not.
TEST(Plural, RussianAndEnglishForms) {
  struct Case {
    std::uint64_t n;
    const char* ru;
  };
  const Case cases[] = {
      {0, "0 центов"},   {1, "1 цент"},     {2, "2 цента"},     {4, "4 цента"},     {5, "5 центов"},
      {11, "11 центов"}, {12, "12 центов"}, {14, "14 центов"},  {21, "21 цент"},    {22, "22 цента"},
      {25, "25 центов"}, {101, "101 цент"}, {111, "111 центов"}, {112, "112 центов"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cents_or_no_data(Ru, true, static_cast<float>(c.n)), c.ru);
  }
  EXPECT_EQ(cents_or_no_data(En, true, 1), "1 cent");
  EXPECT_EQ(cents_or_no_data(En, true, 0), "0 cents");
  // English looks at the whole number, so 21 is plural here although it is singular in Russian.
  EXPECT_EQ(cents_or_no_data(En, true, 21), "21 cents");
  EXPECT_EQ(plural_form(En, 2), PluralForm::Many);
  EXPECT_EQ(plural_form(Ru, std::numeric_limits<std::uint64_t>::max()), PluralForm::Many);  // ...615
  // The count is the rounded magnitude: the sign is dropped and halves go up, so -2.5 gives 3.
  // Values too large for 64 bits clamp to the maximum and NaN counts as 0.
  EXPECT_EQ(plural_count(-2.5), 3U);
  EXPECT_EQ(plural_count(1e30), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(plural_count(std::nan("")), 0U);
}

// The sign is chosen after rounding: 0.4 and -0.4 both print a bare 0, and -2.5 becomes -3 with
// the typographic minus U+2212. A signed value turns NaN into 0, whereas cents_or_no_data reports
// a non-finite value as no data.
TEST(Format, SignedAndRoundedValues) {
  struct Case {
    std::string got;
    const char* expected;
  };
  // The bias text tests the raw value before rounding: 0.99 would round to 1 but is still "no
  // bias", while 1.0 is sharp by 1. Frequencies show a dash for NaN and use a decimal comma in
  // Russian. Levels drop the minus when they round to zero, so -0.3 is "0 dBFS", and signed
  // integers clamp to the 32-bit range.
  const Case cases[] = {
      {signed_cents_text(En, 12.4F), "+12 cents"},
      {signed_cents_text(En, -3.0F), "\u22123 cents"},
      {signed_cents_text(En, 0.4F), "0 cents"},
      {signed_cents_text(En, -0.4F), "0 cents"},
      {signed_cents_text(En, kNaN), "0 cents"},
      {signed_cents_text(En, -2.5F), "\u22123 cents"},
      {signed_cents_text(En, 1.0F), "+1 cent"},
      {signed_cents_text(Ru, 21.0F), "+21 цент"},
      {signed_cents_text(Ru, -3.0F), "\u22123 цента"},
      {signed_cents_text(Ru, 0.0F), "0 центов"},
      {cents_or_no_data(En, false, 5), "No data"},
      {cents_or_no_data(Ru, true, kInf), "Нет данных"},
      {cents_or_no_data(En, true, 6.5F), "7 cents"},
      {bias_text(En, true, 0.99F), "no bias"},
      {bias_text(En, true, 0.9F), "no bias"},
      {bias_text(En, true, 1.0F), "sharp by 1 cent"},
      {bias_text(En, true, 12.0F), "sharp by 12 cents"},
      {bias_text(En, true, -1.4F), "flat by 1 cent"},
      {bias_text(En, true, -1.6F), "flat by 2 cents"},
      {bias_text(Ru, true, -3.0F), "ниже на 3 цента"},
      {bias_text(En, false, 3.0F), "No data"},
      {bias_text(En, true, kNaN), "No data"},
      {hz_text(En, 440.0F), "440.0 Hz"},
      {hz_text(Ru, 440.0F), "440,0 Гц"},
      {hz_text(Ru, 261.63F), "261,6 Гц"},
      {hz_text(En, 0.25F), "0.2 Hz"},  // exact value, ties to even
      {hz_text(En, kNaN), "\u2014 Hz"},
      {dbfs_text(-0.3F), "0 dBFS"},
      {dbfs_text(-60.0F), "\u221260 dBFS"},
      {dbfs_text(-23.5F), "\u221224 dBFS"},
      {dbfs_text(3.0F), "3 dBFS"},
      {dbfs_text(-kInf), "\u2014 dBFS"},
      {dbfs_text(kNaN), "\u2014 dBFS"},
      {signed_int_text(5.0F), "+5"},
      {signed_int_text(-5.0F), "\u22125"},
      {signed_int_text(0.4F), "0"},
      {signed_int_text(-0.5F), "\u22121"},
      {signed_int_text(kNaN), "0"},
      {signed_int_text(-1e20F), "\u22122147483648"},
      {signed_int_text(1e20F), "+2147483647"},
  };
  // The texts were all produced while the table was being built; this loop just compares them.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, NoteLabelsAndRanges) {
  // The octave is the note number divided by 12, minus 1: 60 / 12 - 1 = 4, and remainder 0 is C.
  EXPECT_EQ(note_label(NoteNames::Letters, 60), "C4");
  EXPECT_EQ(note_label(NoteNames::Letters, 69), "A4");
  EXPECT_EQ(note_label(NoteNames::Solfege, 67), "Sol4");
  EXPECT_EQ(note_label(NoteNames::BarsOnly, 61), "C#4");
  // Division has to round down for negative notes: -1 falls in group -1 with remainder 11, giving
  // B and octave -2. Truncating toward zero would give octave -1.
  EXPECT_EQ(note_label(NoteNames::Letters, -1), "B-2");
  EXPECT_EQ(note_label(NoteNames::Letters, -12), "C-2");
  EXPECT_EQ(note_range_text(NoteNames::Letters, 0, 11), "C-1\u2013B-1");
  EXPECT_EQ(note_range_text(NoteNames::Solfege, 48, 79), "Do3\u2013Sol5");
  EXPECT_EQ(song_range_text(NoteRange{48, 79}, NoteNames::Letters), "C3\u2013G5");
  // A song without a known range shows a dash instead of an empty string.
  EXPECT_EQ(song_range_text(std::nullopt, NoteNames::Letters), "\u2014");
}

TEST(Format, RangeFitSentences) {
  EXPECT_EQ(range_fit_text(En, RangeFit::fits()), "The song fits your voice");
  EXPECT_EQ(range_fit_text(En, RangeFit::below_by(3)), "The lowest note of the song is 3 semitones below your range");
  EXPECT_EQ(range_fit_text(En, RangeFit::above_by(1)), "The highest note of the song is 1 semitone above your range");
  // Each sentence picks its plural from its own count, so "1 semitone" and "2 semitones" can
  // appear together, joined by one space.
  EXPECT_EQ(range_fit_text(En, RangeFit::both(1, 2)),
            "The lowest note of the song is 1 semitone below your range. "
            "The highest note of the song is 2 semitones above your range");
  // The three Russian forms are covered across this check and the next: 1 полутон, 3 полутона, 5
  // полутонов.
  EXPECT_EQ(range_fit_text(Ru, RangeFit::both(1, 3)),
            "Самая низкая нота песни на 1 полутон ниже вашего диапазона. "
            "Самая высокая нота песни на 3 полутона выше вашего диапазона");
  EXPECT_EQ(range_fit_text(Ru, RangeFit::above_by(5)), "Самая высокая нота песни на 5 полутонов выше вашего диапазона");
}

TEST(Format, ScoresRecordsAndCounts) {
  EXPECT_EQ(best_score_text(En, true, 9120), "9120");
  // With the flag false the score argument is ignored, so a leftover 9120 doesn't show.
  EXPECT_EQ(best_score_text(En, false, 9120), "None yet");
  EXPECT_EQ(record_text(En, 9500, true, 9120), "New record!");
  // With neither a new record nor an earlier best there is nothing to compare with, so the result
  // is no text at all.
  EXPECT_EQ(record_text(En, 9500, false, std::nullopt), std::nullopt);
  // The shortfall is best minus score, 9120 - 8780 = 340; the next check shows that equalling the
  // best drops that part.
  EXPECT_EQ(record_text(En, 8780, false, 9120), "Best: 9120, short by 340");
  EXPECT_EQ(record_text(En, 9120, false, 9120), "Best: 9120");
  EXPECT_EQ(record_text(Ru, 8780, false, 9120), "Рекорд: 9120, не хватило 340");
  EXPECT_EQ(best_accuracy_text(En, true, 0.87F), "Best accuracy: 87 %");
  EXPECT_EQ(best_accuracy_text(En, false, 0.87F), "Best accuracy: None yet");
  EXPECT_EQ(best_accuracy_text(En, true, kNaN), "Best accuracy: \u2014");
  EXPECT_EQ(count_of_text(En, 12, 128, true), "12 of 128");
  EXPECT_EQ(count_of_text(Ru, 12, 128, true), "12 из 128");
  // With the last flag false just the total is shown, without the "of" form.
  EXPECT_EQ(count_of_text(Ru, 12, 128, false), "128");
}

// Thresholds are checked from both sides: 382 XP is still level 2 and 383 is level 3. Level 1000
// is the cap, reached at 1263330318 and kept up to the largest 64-bit value.
TEST(Level, CurveBoundaries) {
  struct Case {
    std::uint64_t xp;
    std::uint32_t level;
  };
  const Case cases[] = {
      {0, 1},          {99, 1},         {100, 2},           {382, 2},          {383, 3},
      {902, 3},        {903, 4},        {1703, 5},          {11105, 9},        {11106, 10},
      {1263330317, 999}, {1263330318, 1000}, {std::numeric_limits<std::uint64_t>::max(), 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(goals::level_for_xp(c.xp).level, c.level) << c.xp;
}

TEST(Level, LevelAndStreakText) {
  // Counted in days since 1970-01-01.
  constexpr std::int32_t kWednesday = 20152;  // 2025-03-05
  // 1703 XP is the level 5 threshold from the curve test. The inner braces hold the stored streak
  // length, the last counted day and the week whose freeze was spent.
  EXPECT_EQ(level_streak_text({1703, {3, kWednesday, std::nullopt}}, En, kWednesday), "level 5 \u00b7 streak 3 days");
  EXPECT_EQ(level_streak_text({0, {1, kWednesday, std::nullopt}}, En, kWednesday), "level 1 \u00b7 streak 1 day");
  EXPECT_EQ(level_streak_text({1703, {2, kWednesday, std::nullopt}}, Ru, kWednesday), "уровень 5 \u00b7 серия 2 дня");
  // Without a last day the stored length of 9 is ignored and the streak shows 0.
  EXPECT_EQ(level_streak_text({0, {9, std::nullopt, std::nullopt}}, Ru, kWednesday), "уровень 1 \u00b7 серия 0 дней");
  // The streak rules decide what counts today: a missed day whose freeze is spent shows 0.
  const std::int32_t missed_week = goals::week_of_day(kWednesday - 1);
  // The freeze is unspent, so the gap is bridged and 4 days remain.
  EXPECT_EQ(level_streak_text({0, {4, kWednesday - 2, std::nullopt}}, En, kWednesday), "level 1 \u00b7 streak 4 days");
  EXPECT_EQ(level_streak_text({0, {4, kWednesday - 2, missed_week}}, En, kWednesday), "level 1 \u00b7 streak 0 days");
}

// Pins the process time zone to UTC around each test, because the formatter works in local time
// and the expected strings would otherwise depend on the machine.
class HistoryRows : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    // Copies the text before setenv runs, since the pointer from getenv may stop being valid once
    // the variable changes.
    saved_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", "UTC", 1);
    // Makes the C library reread TZ; TearDown needs the same call after restoring it.
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      // A variable that was unset is removed again, not left as an empty string, which is a
      // different setting.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(HistoryRows, DatesInLocalTime) {
  // 1741183620 is 20152 whole days plus 50820 seconds, that is 14 hours and 7 minutes.
  EXPECT_EQ(local_date_time_text(1741183620), "05.03.2025 14:07");
  EXPECT_EQ(local_date_time_text(0), "01.01.1970 00:00");
  // Times before 1970 are valid and count backwards: one minute before zero is the last minute of
  // 1969.
  EXPECT_EQ(local_date_time_text(-60), "31.12.1969 23:59");
  EXPECT_EQ(local_date_time_text(253402300740), "31.12.9999 23:59");
  // Sixty seconds after the previous value comes year 10000, which no longer fits the four-digit
  // format, so a dash is shown. The 64-bit extremes end the same way.
  EXPECT_EQ(local_date_time_text(253402300800), "\u2014");
  EXPECT_EQ(local_date_time_text(std::numeric_limits<std::int64_t>::max()), "\u2014");
  EXPECT_EQ(local_date_time_text(std::numeric_limits<std::int64_t>::min()), "\u2014");
}

TEST_F(HistoryRows, SongAndExerciseRows) {
  HistoryRow song;
  song.mode = SessionMode::Song;
  song.difficulty = "hard";
  song.started_at = 1741183620;
  song.score = 8999;
  song.accuracy = 0.875F;
  song.song_title = "Title";
  song.song_artist = "Artist";
  const HistoryRowTexts t = history_row_texts(En, song);
  EXPECT_EQ(t.date, "05.03.2025 14:07");
  EXPECT_EQ(t.mode, "Song");
  EXPECT_EQ(t.title, "Artist \u2014 Title");
  EXPECT_EQ(t.difficulty, "Hard");
  EXPECT_EQ(t.points, "8999");
  // 0.875 is exactly 87.5 percent and the half rounds up.
  EXPECT_EQ(t.accuracy, "88 %");
  EXPECT_EQ(t.grade, "A");

  HistoryRow empty_artist = song;
  // An empty artist also drops the separator, leaving just the title.
  empty_artist.song_artist = "";
  EXPECT_EQ(history_title_text(En, empty_artist), "Title");
  HistoryRow removed = song;
  // The missing title marks the song as removed; the artist is still set in this copy but isn't
  // shown.
  removed.song_title.reset();
  EXPECT_EQ(history_title_text(En, removed), "song removed from the library");
  EXPECT_EQ(history_title_text(Ru, removed), "песня удалена из библиотеки");

  HistoryRow exercise;
  exercise.mode = SessionMode::Exercise;
  exercise.exercise_code = "scale_minor";
  exercise.difficulty = "custom";
  // An out-of-range time costs the row just its date; the other texts are still filled in.
  exercise.started_at = std::numeric_limits<std::int64_t>::max();
  const HistoryRowTexts e = history_row_texts(Ru, exercise);
  EXPECT_EQ(e.date, "\u2014");
  EXPECT_EQ(e.mode, "Упражнение");
  EXPECT_EQ(e.title, "Гамма: минор");
  // A difficulty the formatter has no name for passes through unchanged, while "hard" above became
  // "Hard".
  EXPECT_EQ(e.difficulty, "custom");
  EXPECT_EQ(e.accuracy, "0 %");
  // An unknown code and a missing one both fall back to the generic exercise title.
  exercise.exercise_code = "unknown";
  EXPECT_EQ(history_title_text(En, exercise), "Exercise");
  exercise.exercise_code.reset();
  exercise.difficulty = "";
  EXPECT_EQ(history_title_text(En, exercise), "Exercise");
  EXPECT_EQ(history_row_texts(En, exercise).difficulty, "");
}

// Every screen's "m:ss" (library, pre-start, home, the chart axis, the progress row).
TEST(Format, DurationText) {
  const double max = std::numeric_limits<double>::max();
  // Minutes of the largest double, written out in full, so the split into minutes and seconds has
  // to be exact far beyond 64-bit integers.
  const std::string max_text =
      "2996155224770526180242123728861739279967842792097416609981957946719287679667142312676492643879447969525674"
      "315891906374403905355448157736379474459111725625283100831842942521367937424834839822149067931141807585565705"
      "076387281720382469430142655535389137913297103402412052812302953015321664687506733769735414306:08";
  // Rounding comes before the split, with halves going up, so 59.5 becomes 60 and prints "1:00",
  // not "0:60". Minutes don't roll over into hours: 3725 is 62:05. Values below zero give a dash
  // even when they would round to 0, as -0.4 does, but negative zero is accepted. 1e23 isn't
  // exactly representable, so its text comes from the stored value 99999999999999991611392.
  const std::pair<double, std::string> cases[] = {
      {0.0, "0:00"},
      {-0.0, "0:00"},
      {0.5, "0:01"},
      {59.4, "0:59"},
      {59.5, "1:00"},
      {59.6, "1:00"},
      {61.49, "1:01"},
      {61.5, "1:02"},
      {65.0, "1:05"},
      {192.4, "3:12"},
      {750.0, "12:30"},
      {3600.0, "60:00"},
      {3725.0, "62:05"},
      {10800.0, "180:00"},
      {18446744073709549568.0, "307445734561825826:08"},  // the last double below 2^64
      {18446744073709551616.0, "307445734561825860:16"},  // 2^64
      {1e23, "1666666666666666526856:32"},
      {max, max_text},
      {-0.4, "\u2014"},
      {-1.0, "\u2014"},
      {std::nan(""), "\u2014"},
      {std::numeric_limits<double>::infinity(), "\u2014"},
      {-std::numeric_limits<double>::infinity(), "\u2014"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(duration_text(seconds), text) << seconds;
}

// Each grade starts at its lower bound, inclusive: S at 9000, A at 8000, B at 6500, C at 5000. The
// score just below each bound gets the next grade down.
TEST(Format, GradeBoundaries) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {10000, "S"}, {9000, "S"}, {8999, "A"}, {8000, "A"}, {7999, "B"},
      {6500, "B"},  {6499, "C"}, {5000, "C"}, {4999, "D"}, {0, "D"},
  };
  for (const auto& [score, grade] : cases) EXPECT_EQ(grade_letter(score), grade) << score;
}

TEST(Format, ExerciseTexts) {
  EXPECT_EQ(shift_option_text(En, 0), "no shift");
  EXPECT_EQ(shift_option_text(En, 1), "every repeat");
  EXPECT_EQ(shift_option_text(En, 2), "every 2 repeats");
  EXPECT_EQ(shift_option_text(En, 21), "every 21 repeats");
  EXPECT_EQ(shift_option_text(Ru, 1), "каждый повтор");
  EXPECT_EQ(shift_option_text(Ru, 2), "каждые 2 повтора");
  EXPECT_EQ(shift_option_text(Ru, 5), "каждые 5 повторов");
  // The noun follows the last digits and is singular for 21, but the leading word keeps its plural
  // form; the form without a number is used for exactly 1.
  EXPECT_EQ(shift_option_text(Ru, 21), "каждые 21 повтор");

  // The outline gives the note range directly, and 38.4 seconds prints as 38.
  ExerciseOutline scale{NoteRange{48, 55}, {}, 38.4};
  EXPECT_EQ(exercise_settings_text(En, NoteNames::Letters, scale, 4), "C3\u2013G3 \u00b7 Repetitions: 4 \u00b7 38 s");
  EXPECT_EQ(exercise_settings_text(Ru, NoteNames::Letters, scale, 4), "C3\u2013G3 \u00b7 Повторений: 4 \u00b7 38 с");
  // Without a note range the text takes the extremes of the pitch pairs, skipping NaN: -1 is B-2,
  // and 72.6 rounds to 73, C#5. The 12.5 seconds print as 12, whereas duration_text rounds its
  // halves up.
  ExerciseOutline siren{std::nullopt, {{-1.0F, 60.4F}, {kNaN, 72.6F}}, 12.5};
  EXPECT_EQ(exercise_settings_text(En, NoteNames::Letters, siren, 2), "B-2\u2013C#5 \u00b7 Repetitions: 2 \u00b7 12 s");
  // With no finite pitch the range is left out together with its separator.
  ExerciseOutline nothing{std::nullopt, {{kNaN, kInf}}, 0.0};
  EXPECT_EQ(exercise_settings_text(En, NoteNames::Solfege, nothing, 1), "Repetitions: 1 \u00b7 0 s");

  EXPECT_EQ(exercise_summary_text(En, true, 38.0, 4, 1), "38 s \u2022 4 repeats \u2022 Medium");
  // The flag drops the duration and its bullet although 38.0 is still passed. The last argument
  // picks the difficulty name, with 0 as Easy.
  EXPECT_EQ(exercise_summary_text(En, false, 38.0, 1, 0), "1 repeat \u2022 Easy");
  EXPECT_EQ(exercise_summary_text(Ru, true, 38.0, 2, 2), "38 с \u2022 2 повтора \u2022 Сложный");
}

}  // namespace
}  // namespace tarlumen::app::kit
