// The results screen's rules without a window: breakpoints, the chart's plot height, the level
// bar and its animation, the breakdown texts and counts, and the cards ending level.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/format.hpp"
#include "kit/widgets/access.hpp"
#include "results_fixtures.hpp"
#include "screens/results/results.hpp"
#include "theme/palette.hpp"
#include "ui_headless.hpp"

namespace tarlumen::app {
namespace {

using namespace screens::results;  // NOLINT(google-build-using-namespace): the rules under test
using screens::results::ResultsState;
using screens::results::SaveState;

// The widths are whole numbers on both sides of each limit: one row needs 1037, two rows need 748,
// and the body is narrow below 760. The card height depends on the mode alone.
TEST(ResultsRules, BreakpointsOfTheCardAndTheBody) {
  const struct {
    float width;
    CardMode mode;
  } cards[] = {{1037.0F, CardMode::OneRow}, {1036.0F, CardMode::TwoRows}, {748.0F, CardMode::TwoRows},
               {747.0F, CardMode::ThreeRows}, {0.0F, CardMode::ThreeRows}};
  for (const auto& c : cards) EXPECT_EQ(card_mode(c.width), c.mode) << c.width;
  EXPECT_FALSE(is_narrow(760.0F));
  EXPECT_TRUE(is_narrow(759.0F));
  EXPECT_EQ(score_card_height(CardMode::OneRow), 100.0F);
  EXPECT_EQ(score_card_height(CardMode::TwoRows), 156.0F);
  EXPECT_EQ(score_card_height(CardMode::ThreeRows), 256.0F);
}

// The plot gets what is left of the body after the other rows, kept within 140 to 300. With these
// inputs a body of 2000 would leave 1722 and one of 300 only 22, so they meet the upper and the
// lower limit.
TEST(ResultsRules, PlotHeightIsClampedAndLeavesRoomBelow) {
  PlotInputs tall{.body_height = 2000.0F, .score_card_used = 166.0F, .title_row = 22.0F, .caption_row = 16.0F};
  EXPECT_EQ(wide_plot_height(tall), 300.0F);
  PlotInputs small = tall;
  small.body_height = 300.0F;
  EXPECT_EQ(wide_plot_height(small), 140.0F);
  PlotInputs mid = tall;
  mid.body_height = 500.0F;  // 500 - 174 - 104 = 222
  EXPECT_FLOAT_EQ(wide_plot_height(mid), 222.0F);
  mid.phrases = true;  // a row of 52 + 26 below
  // 222 less the 78 of the phrase row is 144, just above the minimum; the streak row then pushes
  // it down to 140.
  EXPECT_FLOAT_EQ(wide_plot_height(mid), 144.0F);
  mid.streak = true;
  EXPECT_EQ(wide_plot_height(mid), 140.0F);
  PlotInputs nan = tall;
  // Comparisons with NaN are false, so std::clamp alone would hand the NaN on to the layout. It
  // has to end as the minimum height.
  nan.body_height = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(wide_plot_height(nan), 140.0F);
}

// Levels 1 to 4 take 100, 283, 520 and 800 XP. Level 4 therefore starts at 903: a total of 1702 is
// 799 of 800 into it, and 1703 opens level 5 with an empty bar. Without an outcome there is
// nothing to animate from.
TEST(ResultsRules, LevelBarWithoutAnOutcomeFollowsTheProfileTotal) {
  const struct {
    std::uint64_t xp;
    std::uint32_t level;
    float fraction;
  } cases[] = {{0, 1, 0.0F}, {1702, 4, 799.0F / 800.0F}, {1703, 5, 0.0F}, {99, 1, 0.99F}};
  for (const auto& c : cases) {
    const LevelView v = level_view(nullptr, c.xp, std::nullopt, 0.0);
    EXPECT_EQ(v.level, c.level) << c.xp;
    EXPECT_FLOAT_EQ(v.fraction, c.fraction) << c.xp;
    EXPECT_FALSE(v.animating);
  }
}

TEST(ResultsRules, LevelBarAnimatesAcrossTheBoundary) {
  const finish::SaveOutcome o = testing::rich_outcome();  // 2 at 200/283 -> 3 at 100/520
  // One minus 0.5 cubed. The bar moves fast at first, so at half the time it has covered seven
  // eighths of the way.
  EXPECT_DOUBLE_EQ(ease_out_cubic(0.5), 0.875);
  const double start = 100.0;
  // The total passed is 0, which alone would mean level 1; the result shows that an outcome takes
  // precedence over it.
  const LevelView first = level_view(&o, 0, start, start);
  EXPECT_TRUE(first.animating);
  EXPECT_EQ(first.level, 2u);
  EXPECT_NEAR(first.fraction, 200.0 / 283.0, 1e-5);  // 2.71
  // Half way: e = 0.875 of 2.7067 -> 3.1923, past the boundary.
  const LevelView half = level_view(&o, 0, start, start + 0.75);
  EXPECT_EQ(half.level, 3u);
  // The animated position is level plus fraction, from 2.7067 to 3.1923. At 0.875 of the way it is
  // 3.1316, shown as level 3 with 0.1316 of the bar. The whole part must be taken off, or the bar
  // would run over its end.
  EXPECT_NEAR(half.fraction, (2.0 + 200.0 / 283.0 + (1.0 + 100.0 / 520.0 - 200.0 / 283.0) * 0.875) - 3.0, 1e-5);
  // Early on the bar is still filling level 2.
  const LevelView early = level_view(&o, 0, start, start + 0.1);
  // 0.1 s of the 1.5 s eases to about 0.19 of the way, position 2.80. The boundary at 3 is crossed
  // after roughly 0.4 s.
  EXPECT_EQ(early.level, 2u);
  EXPECT_GT(early.fraction, first.fraction);
  const LevelView done = level_view(&o, 0, start, start + 1.5);
  EXPECT_FALSE(done.animating);
  EXPECT_EQ(done.level, 3u);
  EXPECT_NEAR(done.fraction, 100.0 / 520.0, 1e-6);  // 3.19
  // No start time: the final values.
  EXPECT_EQ(level_view(&o, 0, std::nullopt, 0.0).level, 3u);

  // An outcome whose level falls, here from 4 to 3, is not played backwards: the final values show
  // even at the very start time.
  finish::SaveOutcome down = o;
  down.level_before = 4;
  const LevelView at_once = level_view(&down, 0, start, start);
  EXPECT_EQ(at_once.level, 3u);
  EXPECT_NEAR(at_once.fraction, 100.0 / 520.0, 1e-6);
  finish::SaveOutcome free_level = o;
  // No XP needed for the next level would mean a division by zero; the bar is shown full instead.
  free_level.xp_for_next_after = 0;
  EXPECT_EQ(level_view(&free_level, 0, std::nullopt, 0.0).fraction, 1.0F);
}

// A small bias reads as none and is emphasised like a good value, while 12 cents either way is a
// warning whose arrow gives the direction. A missing value and a NaN or infinite one all end as
// "No data", so no number is ever formatted from them.
TEST(ResultsRules, BreakdownTexts) {
  const BiasView none = bias_view(Language::En, 0.6F);
  EXPECT_EQ(none.text, "no bias");
  EXPECT_EQ(none.look, ValueLook::Emphasised);
  EXPECT_FALSE(none.glyph);
  const BiasView sharp = bias_view(Language::En, 12.0F);
  EXPECT_EQ(sharp.text, kit::bias_text(Language::En, true, 12.0F));
  EXPECT_EQ(sharp.look, ValueLook::Warning);
  EXPECT_EQ(sharp.glyph, theme::Icon::arrow_up);
  const BiasView flat = bias_view(Language::En, -12.0F);
  EXPECT_EQ(flat.look, ValueLook::Warning);
  EXPECT_EQ(flat.glyph, theme::Icon::arrow_down);
  EXPECT_EQ(bias_view(Language::En, std::nullopt).text, "No data");
  EXPECT_EQ(bias_view(Language::En, std::nullopt).look, ValueLook::Plain);
  const BiasView nan = bias_view(Language::En, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(nan.look, ValueLook::Plain);
  EXPECT_EQ(nan.text, "No data");
  EXPECT_EQ(cents_view(Language::En, std::numeric_limits<float>::infinity()).text, "No data");
  EXPECT_EQ(cents_view(Language::En, 7.2F).look, ValueLook::Emphasised);

  // 87.5 percent is rounded, not cut off to 87.
  EXPECT_EQ(accuracy_text(0.875F), "88%");
  EXPECT_EQ(accuracy_text(0.5F), "50%");
  EXPECT_EQ(combo_text(12), "×12");
  EXPECT_EQ(xp_gained_text(Language::En, 120), "+120 XP");
  EXPECT_EQ(xp_gained_text(Language::Ru, 120), "+120 опыта");
  EXPECT_EQ(streak_chip_text(Language::En, 5, true), "Streak, days: 5 · day counted");
  EXPECT_EQ(streak_chip_text(Language::En, 5, false), "Streak, days: 5");

  scoring::SessionResult misses;
  misses.phrases.assign(6, scoring::PhraseGrade::Miss);
  // The five counts run from the best grade to the worst, so misses land in the last one.
  EXPECT_EQ(phrase_counts_of(misses), (std::array<std::uint32_t, 5>{0, 0, 0, 0, 6}));
}

TEST(ResultsRules, HeaderTitlesAndAgainToasts) {
  // An empty artist drops the separator along with the name, leaving no dot at the front.
  EXPECT_EQ(subtitle_text(Language::En, testing::song_spec(1, "Title", "")), "Medium level");
  EXPECT_EQ(subtitle_text(Language::En, testing::song_spec(1, "Title", "Anna")), "Anna · Medium level");
  EXPECT_EQ(title_text(Language::En, testing::song_spec(1, "Title", "Anna")), "Title");
  EXPECT_EQ(title_text(Language::En, testing::siren_spec()), "Siren");
  EXPECT_EQ(subtitle_text(Language::En, testing::siren_spec()), "Easy level");
  // An exercise has no title of its own, so its kind is translated, unlike a song's title.
  EXPECT_EQ(title_text(Language::Ru, testing::siren_spec()), "Сирена");

  const struct {
    game::StartFailure error;
    Text toast;
  } again[] = {{game::StartFailure::SourceFailed, Text::could_not_play_audio_file},
               {game::StartFailure::StreamFailed, Text::audio_unavailable},
               {game::StartFailure::AudioNotRunning, Text::audio_not_running_check_devices}};
  for (const auto& a : again) EXPECT_EQ(again_failure_text(a.error), a.toast) << game::failure_words(a.error);
  // Ten seconds exactly is long enough. NaN and infinity are both not less than 10, so a plain
  // comparison would let them through; they count as too short.
  EXPECT_TRUE(too_short(9.99));
  EXPECT_FALSE(too_short(10.0));
  EXPECT_TRUE(too_short(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(too_short(std::numeric_limits<double>::infinity()));
}

// The wide row at a tall and a short plot: the breakdown card ends where the chart card does.
TEST(ResultsRules, BreakdownEndsLevelWithTheChart) {
  testing::HeadlessUi h;
  // Larger than the 1200 by 900 area that the frames below draw into.
  ImGui::GetIO().DisplaySize = {1400.0F, 1000.0F};
  ResultsState state;
  state.spec = testing::song_spec(1);
  state.result = testing::results_result(8400);
  state.duration_s = 60.0;
  const theme::Palette palette = theme::Palette::for_theme(Theme::Dark);
  // The two ends of the range that wide_plot_height() can return, where the chart card is at its
  // tallest and its shortest.
  for (const float plot : {300.0F, 140.0F}) {
    h.frame([&](ui::Ui& ui) { wide_row(ui, state, Language::En, palette, plot); }, {{0, 0}, {1200, 900}});
    std::vector<ui::Rect> cards;
    for (const ui::Shape& s : h.painter.shapes) {
      // Cards carry no name among the painted shapes, so they are recognised by their fill colour
      // and corner radius together. Changing either in the card style makes the count below fail.
      if (s.kind == ui::ShapeKind::RectFilled && s.colour == palette.card && s.radius == 16.0F) cards.push_back(s.rect);
    }
    ASSERT_EQ(cards.size(), 2u) << plot;
    // The chart card is drawn first, the breakdown second. The breakdown keeps a fixed width of
    // 360 and the chart takes the rest less the gap of 16, which is 824 of 1200.
    EXPECT_FLOAT_EQ(cards[0].max.y, cards[1].max.y) << plot;
    EXPECT_FLOAT_EQ(cards[1].width(), 360.0F);
    EXPECT_FLOAT_EQ(cards[0].width(), 1200.0F - 360.0F - 16.0F);
  }
}

// "Level up!" and the XP chip show from the first frame of the animation on.
TEST(ResultsRules, LevelRowShowsTheChipsThroughout) {
  testing::HeadlessUi h;
  const finish::SaveOutcome o = testing::rich_outcome();
  const theme::Palette palette = theme::Palette::for_theme(Theme::Dark);
  // The start, the middle and after the end of the 1.5 s animation. At 0.0 the bar still shows
  // level 2, yet the chips already announce the new level.
  for (const double t : {0.0, 0.7, 2.0}) {
    h.frame([&](ui::Ui& ui) {
      level_block(ui, level_view(&o, 0, 0.0, t), &o, Language::En, palette, 400.0F, 56.0F);
    });
    std::vector<std::string> texts;
    for (const ui::Shape& s : h.painter.shapes) {
      if (s.kind == ui::ShapeKind::Text) texts.push_back(s.text);
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Level up!"), texts.end()) << t;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "+183 XP"), texts.end()) << t;
  }
  // Without an outcome neither chip may appear, so the level's name is the only text allowed.
  h.frame([&](ui::Ui& ui) {
    level_block(ui, level_view(nullptr, 0, std::nullopt, 0.0), nullptr, Language::En, palette, 400.0F, 56.0F);
  });
  for (const ui::Shape& s : h.painter.shapes) {
    if (s.kind == ui::ShapeKind::Text) {
      EXPECT_EQ(s.text, "Level 1");
    }
  }
}

// Every phrase cell is drawn, zero counts included, each with its accessible text; a result
// with only misses counts them in the last cell.
TEST(ResultsRules, PhraseCellsAndTheLevelBarAreNamed) {
  testing::HeadlessUi h;
  kit::AccessRecorder access;
  scoring::SessionResult misses;
  // Four of the five grades stay at zero, which shows that an empty count does not remove its
  // cell.
  misses.phrases.assign(3, scoring::PhraseGrade::Miss);
  const theme::Palette palette = theme::Palette::for_theme(Theme::Dark);
  h.frame([&](ui::Ui& ui) { phrase_counts(ui, misses, Language::En, palette); }, {{0, 0}, {700, 200}});
  for (const char* label : {"Perfect: 0", "Great: 0", "Good: 0", "OK: 0", "Miss: 3"}) {
    EXPECT_NE(access.find(label), nullptr) << label;
  }
  h.frame([&](ui::Ui& ui) {
    // The recorder still holds the phrase cells from the frame before; the bar is found by its own
    // label, so they do not get in the way.
    level_block(ui, level_view(nullptr, 1702, std::nullopt, 0.0), nullptr, Language::En, palette, 400.0F, 100.0F);
  });
  const kit::AccessInfo* bar = access.find("Level 4");
  ASSERT_NE(bar, nullptr);
  // The value is optional, so it is checked before being read. It is the filled part from 0 to 1,
  // here 799 of 800.
  ASSERT_TRUE(bar->value.has_value());
  EXPECT_NEAR(*bar->value, 799.0 / 800.0, 1e-6);
}

}  // namespace
}  // namespace tarlumen::app
