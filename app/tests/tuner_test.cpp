// The tuner: taking pitch frames into the trace and the shown note, the lane's centre, the
// readout's texts and colours, the trace's runs, and the screen over the screen harness.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "screens/tuner/pitch_view.hpp"
#include "screens/tuner/state.hpp"
#include "screens/tuner/tuner_screen.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "theme/palette.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app {
namespace {

using screens::tuner::TunerState;
using testing::ScreenHarness;

// Tests the tuner from its state functions up to the whole screen. push_frame feeds hand-made
// pitch frames into a TunerState, which holds the trace, the last time and the shown note, and the
// view tests check the centre, labels, readout and runs worked out from such values. The screen
// tests put frames into the fake audio service's queue, call frame() to draw, and then look for
// shapes and texts in the recording painter. Frame times are in seconds and should rise from push
// to push, since an earlier time restarts the trace.
pitch::PitchFrame voiced_at(double t, float midi) {
  // Pitch 69 is 440 Hz and each 12 semitones double the frequency, so 57 gives 220 Hz.
  return {440.0F * std::exp2((midi - 69.0F) / 12.0F), t, 0.9F, -20.0F};
}
// No frequency marks a frame without voice. It still has a time and so takes a place in the trace.
pitch::PitchFrame unvoiced_at(double t) { return {std::nullopt, t, 0.1F, -60.0F}; }

// Copies the ring's times, oldest first, into a plain vector that can be compared with an expected
// list.
std::vector<double> times(const TunerState& s) {
  std::vector<double> out;
  for (std::size_t i = 0; i < s.trace.size(); ++i) out.push_back(s.trace[i].time);
  return out;
}

TEST(TunerPushFrame, TimesPruneRestartAndHold) {
  struct Case {
    const char* name;
    std::vector<pitch::PitchFrame> frames;
    std::vector<double> trace;
    double last_time;
    bool shown;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // With frames at 0, 5 and 11 s the first is 11 s old at the end and goes, while the second, 6 s
  // old, stays. A note voiced at 1.0 is still shown at 1.25, 0.25 s later, but not at 1.31, 0.31 s
  // later. A frequency of 0 Hz has no finite logarithm and so no pitch, yet its frame still enters
  // the trace.
  const Case cases[] = {
      {"non-finite times change nothing", {voiced_at(2.0, 60), voiced_at(inf, 62), voiced_at(nan, 62)}, {2.0}, 2.0, true},
      {"older than ten seconds goes", {voiced_at(0.0, 60), voiced_at(5.0, 60), voiced_at(11.0, 60)}, {5.0, 11.0}, 11.0,
       true},
      {"an earlier frame restarts", {voiced_at(4.0, 60), voiced_at(5.0, 60), unvoiced_at(1.0)}, {1.0}, 1.0, false},
      {"held 0.3 s after the voice", {voiced_at(1.0, 60), unvoiced_at(1.25)}, {1.0, 1.25}, 1.25, true},
      {"then dropped", {voiced_at(1.0, 60), unvoiced_at(1.25), unvoiced_at(1.31)}, {1.0, 1.25, 1.31}, 1.31, false},
      {"a non-finite pitch is unvoiced", {{0.0F, 3.0, 0.9F, -20.0F}}, {3.0}, 3.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TunerState s;
    for (const auto& f : c.frames) screens::tuner::push_frame(s, f);
    EXPECT_EQ(times(s), c.trace);
    EXPECT_EQ(s.last_time, c.last_time);
    EXPECT_EQ(s.current.has_value(), c.shown);
  }
}

TEST(TunerPushFrame, TheRingDropsItsOldestAndNeverGrows) {
  TunerState s;
  const std::size_t capacity = s.trace.capacity();
  // 1017 frames are one more than the ring holds, so the frame at 0 s is dropped and the one at
  // 0.005 s becomes the front. They span 5.08 s, under the ten-second limit, so age removes
  // nothing here.
  for (int i = 0; i < 1017; ++i) screens::tuner::push_frame(s, voiced_at(i * 0.005, 60));
  EXPECT_EQ(capacity, 1016u);
  EXPECT_EQ(s.trace.capacity(), capacity);
  ASSERT_EQ(s.trace.size(), 1016u);
  EXPECT_DOUBLE_EQ(s.trace.front().time, 0.005);
  EXPECT_DOUBLE_EQ(s.trace.back().time, 1016 * 0.005);
  // Fixes the memory of a full ring: 1016 points of 16 bytes are 16256 bytes.
  EXPECT_EQ(sizeof(screens::tuner::TracePoint), 16u);
}

TEST(TunerPushFrame, TheCentreFollowsOnlyOutOfItsBand) {
  TunerState s;
  // The centre moves just enough to keep the note within 7 semitones: 70.2 gives 63.2, and 60 is
  // within 7 of that, so nothing changes. 100 would give 93 and 20 would give 27, but the results
  // stop at 84 and 48.
  const std::pair<float, float> steps[] = {{70.2F, 63.2F}, {60.0F, 63.2F}, {100.0F, 84.0F}, {20.0F, 48.0F}};
  double t = 0.0;
  for (const auto& [midi, centre] : steps) {
    screens::tuner::push_frame(s, voiced_at(t += 0.01, midi));
    EXPECT_NEAR(s.target_centre, centre, 1e-3) << midi;
  }
  // If either argument is not finite the result is 57, so a bad value can't stay in the centre.
  EXPECT_EQ(screens::tuner::next_target_centre(std::numeric_limits<float>::quiet_NaN(), 60.0F), 57.0F);
  EXPECT_EQ(screens::tuner::next_target_centre(60.0F, std::numeric_limits<float>::infinity()), 57.0F);
}

TEST(TunerView, AxisLabelsAreRebuiltOnlyWhenTheLanguageChanges) {
  TunerState s;
  // The result tells whether the labels were rebuilt: true on the first call, when there are none
  // yet, and after a change of language.
  EXPECT_TRUE(screens::tuner::refresh_axis_labels(s, Language::Ru));
  EXPECT_FALSE(screens::tuner::refresh_axis_labels(s, Language::Ru));
  EXPECT_EQ(s.axis_labels.size(), 6u);
  EXPECT_TRUE(screens::tuner::refresh_axis_labels(s, Language::En));
  EXPECT_FALSE(screens::tuner::refresh_axis_labels(s, Language::En));
  // The labels start with U+2212, the minus sign, not a hyphen. The literals are split after \x92
  // because a hex escape takes in all hex digits that follow, so the "10" would become part of it.
  const std::vector<std::string> en = {"\xe2\x88\x92" "10 s", "\xe2\x88\x92" "8 s", "\xe2\x88\x92" "6 s",
                                       "\xe2\x88\x92" "4 s",  "\xe2\x88\x92" "2 s", "Now"};
  EXPECT_EQ(s.axis_labels, en);
}

TEST(TunerView, EasingSnapsAndAsksForRepaintsUntilThen) {
  TunerState s;
  s.target_centre = 63.0F;
  EXPECT_TRUE(screens::tuner::ease_view_centre(s, 0.3F));
  // The view starts at 57 and closes 1 - exp(-1), about 0.632, of the gap in 0.3 s: 57 + 6 * 0.632
  // = 60.79.
  EXPECT_NEAR(s.view_centre, 60.79F, 0.01F);
  int frames = 0;
  while (screens::tuner::ease_view_centre(s, 0.3F)) ++frames;
  // Exponential easing only gets closer and closer, so the exact comparison relies on the final
  // snap to the target. The false that ended the loop is what lets repaints stop.
  EXPECT_EQ(s.view_centre, 63.0F);
  EXPECT_LT(frames, 10);
  EXPECT_FALSE(screens::tuner::ease_view_centre(s, std::numeric_limits<float>::quiet_NaN()));
}

TEST(TunerView, ReadoutNamesVerdictsAndSizes) {
  using screens::tuner::Verdict;
  struct Case {
    float midi;
    NoteNames names;
    const char* name;
    float cents;
  };
  // 59.5 rounds up to 60, which is C4, and so reads 50 cents below it. -0.6 rounds to -1, named
  // B-2, and lies 40 cents above it. BarsOnly has no names of its own here and reads as letters.
  const Case cases[] = {{69.0F, NoteNames::Letters, "A4", 0.0F},  {59.5F, NoteNames::Letters, "C4", -50.0F},
                        {-0.6F, NoteNames::Letters, "B-2", 40.0F}, {67.0F, NoteNames::Solfege, "Sol4", 0.0F},
                        {67.0F, NoteNames::BarsOnly, "G4", 0.0F}};
  for (const Case& c : cases) {
    const auto note = screens::tuner::readout_note(c.midi, c.names);
    EXPECT_EQ(note.name, c.name);
    EXPECT_NEAR(note.cents, c.cents, 1e-3) << c.midi;
  }
  EXPECT_EQ(screens::tuner::readout_note(std::numeric_limits<float>::quiet_NaN(), NoteNames::Letters).semitone, 0);
  // The in-tune band includes both ends, -10 and 10 cents; a hundredth of a cent beyond them
  // changes the verdict.
  EXPECT_EQ(screens::tuner::verdict_of(-10.0F), Verdict::InTune);
  EXPECT_EQ(screens::tuner::verdict_of(10.0F), Verdict::InTune);
  EXPECT_EQ(screens::tuner::verdict_of(-10.01F), Verdict::Flat);
  EXPECT_EQ(screens::tuner::verdict_of(10.01F), Verdict::Sharp);
  EXPECT_EQ(screens::tuner::readout_size(100.0F), 56.0F);
  EXPECT_EQ(screens::tuner::readout_size(500.0F), 72.0F);  // 75 rounds down
  EXPECT_EQ(screens::tuner::readout_size(2000.0F), 104.0F);
  // An infinite width gives the smallest size, not the largest, which a plain clamp would give.
  EXPECT_EQ(screens::tuner::readout_size(std::numeric_limits<float>::infinity()), 56.0F);
}

TEST(TunerView, TraceRunsSplitAtJumpsAndGaps) {
  TunerState s;
  // Each frame is timed 10 ms after the last one. The step from 60 to 61 stays within a run, but
  // the seven semitones from 61 to 68 start a new one. A run's end is one past its last point, so
  // the runs are 0 to 2 and 2 to 3.
  for (const float m : {60.0F, 61.0F, 68.0F}) screens::tuner::push_frame(s, voiced_at(s.last_time + 0.01, m));
  auto runs = screens::tuner::trace_runs(s.trace);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].begin, 0u);
  EXPECT_EQ(runs[0].end, 2u);
  EXPECT_EQ(runs[1].begin, 2u);
  EXPECT_EQ(runs[1].end, 3u);
  ui::RecordingPainter painter;
  screens::tuner::paint_trace(s.trace, painter, {{0, 0}, {1000, 240}}, s.last_time, 48.0F, 72.0F,
                              theme::Colour::rgb(0x00ff00));
  // The run of two points becomes a line. The run of one point can't, so it is drawn as a dot.
  EXPECT_EQ(painter.of_kind(ui::ShapeKind::Polyline).size(), 1u);
  ASSERT_EQ(painter.of_kind(ui::ShapeKind::CircleFilled).size(), 1u);
  EXPECT_FLOAT_EQ(painter.of_kind(ui::ShapeKind::CircleFilled)[0].centre.x, 1000.0F);
  // The lane shows 48 to 72, and 68 is 20 of those 24 semitones above the bottom. As y grows
  // downwards, that is 240 - 200 = 40.
  EXPECT_FLOAT_EQ(painter.of_kind(ui::ShapeKind::CircleFilled)[0].centre.y, 240.0F - 20.0F / 24.0F * 240.0F);

  screens::tuner::push_frame(s, unvoiced_at(s.last_time + 0.01));
  screens::tuner::push_frame(s, voiced_at(s.last_time + 0.01, 68.5F));
  screens::tuner::push_frame(s, voiced_at(s.last_time + 0.01, 69.0F));
  runs = screens::tuner::trace_runs(s.trace);
  // The unvoiced point takes index 3 and belongs to no run, so the third run starts at 4. From
  // 68.5 to 69 is no jump, and both points share it.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[2].begin, 4u);
  EXPECT_EQ(runs[2].end, 6u);
}

// The tuner over the harness, with the frames the fake audio service hands out.
struct TunerHarness : ScreenHarness {
  // Opening the tuner discards the frames already queued, so tests must fill audio->frames after
  // this constructor has run.
  TunerHarness() {
    start();
    open(ScreenId::Tuner);
  }
  // The cast is unchecked, so call this only while the tuner is the current screen, not after a
  // test has moved to another one.
  screens::tuner::TunerScreen& screen() { return static_cast<screens::tuner::TunerScreen&>(*app->current.screen); }
  theme::Palette palette() const { return theme::Palette::for_theme(Theme::Dark); }
};

TEST(TunerScreen, ReadoutInBothLanguages) {
  TunerHarness h;
  h.audio->frames = {voiced_at(1.0, 69.0F)};
  h.frame();
  ASSERT_NE(h.find_text("A4"), nullptr);
  // The harness starts in Russian, which writes the number with a decimal comma; the English
  // readout below has a point.
  ASSERT_NE(h.find_text("440,0 Гц"), nullptr);
  const ui::Shape* verdict = h.find_text(tr(Language::Ru, Text::in_tune));
  ASSERT_NE(verdict, nullptr);
  EXPECT_EQ(verdict->colour, h.palette().success);

  h.set_language(Language::En);
  // 69.11 is 11 cents above A4, one past the in-tune band, so the advice is to go lower. The
  // frequency is 440 * 2^(0.11 / 12), about 442.8 Hz.
  h.audio->frames = {voiced_at(1.1, 69.11F)};
  h.frame();
  EXPECT_NE(h.find_text("442.8 Hz"), nullptr);
  const ui::Shape* lower = h.find_text("A bit lower");
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(lower->colour, h.palette().warning);
  EXPECT_EQ(h.find_text("+11 cents")->colour, h.palette().warning);

  h.audio->frames = {voiced_at(1.2, 59.5F)};
  h.frame();
  EXPECT_NE(h.find_text("C4"), nullptr);
  EXPECT_NE(h.find_text("A bit higher"), nullptr);
  EXPECT_NE(h.find_text("\xe2\x88\x92" "50 cents"), nullptr);
}

TEST(TunerScreen, EnterDropsTheQueuedHistoryAndCountsIt) {
  tarlumen::testing::LogCapture capture;
  // Uses the plain harness because the frames have to be queued between start() and open(), which
  // TunerHarness does in one go.
  ScreenHarness h;
  h.start();
  h.audio->frames = {voiced_at(1.0, 60.0F), voiced_at(1.1, 60.0F), unvoiced_at(1.2)};
  h.open(ScreenId::Tuner);
  // Unvoiced frames count as well, so all three are reported.
  EXPECT_EQ(capture.once("tuner opened").field("stale_frames"), "3");
  EXPECT_TRUE(h.audio->frames.empty());
  EXPECT_EQ(h.audio->level_views.size(), 1u);
  h.frame();
  auto& tuner = static_cast<screens::tuner::TunerScreen&>(*h.app->current.screen);
  EXPECT_TRUE(tuner.state().trace.empty());
  EXPECT_NE(h.find_text(tr(Language::Ru, Text::sing_note)), nullptr);

  h.audio->frames = {voiced_at(2.0, 60.0F)};
  h.frame();
  EXPECT_EQ(tuner.state().trace.size(), 1u);
  // The tuner reference must not be used from here on, because opening another screen replaces the
  // current one.
  h.open(ScreenId::Progress);
  EXPECT_EQ(capture.once("tuner closed").field("trace_points"), "1");
}

TEST(TunerScreen, WithoutLiveInputTheNoticeKeepsTheHistory) {
  tarlumen::testing::LogCapture capture;
  TunerHarness h;
  // Set after the constructor has opened the tuner, so this is input that stops while the screen
  // is already showing.
  h.audio->analysis_running = false;
  h.audio->frames = {voiced_at(1.0, 60.0F)};
  h.frame();
  EXPECT_NE(h.find_text(tr(Language::Ru, Text::no_microphone_check_settings)), nullptr);
  // Without live input the queue is left alone, unlike on entry, where it is emptied.
  EXPECT_EQ(h.audio->frames.size(), 1u);
  EXPECT_EQ(h.find_text("\xe2\x80\x94"), nullptr);

  // The notice's action opens the audio settings.
  const ui::Shape* action = h.find_text(tr(Language::Ru, Text::open_settings));
  ASSERT_NE(action, nullptr);
  h.click(action->rect.center());
  EXPECT_EQ(h.app->current_id(), ScreenId::Settings);

  ScreenHarness none;
  // The error has to be in place before start(), so that the audio fails as the app comes up.
  none.audio->start_error = "no devices";
  none.start();
  none.open(ScreenId::Tuner);
  // The capture covers both harnesses. A count of 1 shows that the first one, whose audio had
  // started, did not log this message.
  EXPECT_EQ(capture.count("tuner opened without audio"), 1u);
  none.frame();
  EXPECT_NE(none.find_text(tr(Language::Ru, Text::no_microphone_check_settings)), nullptr);
}

TEST(TunerScreen, TheChipOpensTheAudioSettings) {
  TunerHarness h;
  // The fake host reports the request by itself, so no click on a drawn chip is needed.
  h.host->chip_asks_settings = true;
  h.frame();
  EXPECT_EQ(h.app->current_id(), ScreenId::Settings);
}

TEST(TunerScreen, LabelsFollowTheLanguageAndAreBuiltOnce) {
  TunerHarness h;
  h.frame();
  const std::vector<std::string> ru = {"\xe2\x88\x92" "10 с", "\xe2\x88\x92" "8 с", "\xe2\x88\x92" "6 с",
                                       "\xe2\x88\x92" "4 с",  "\xe2\x88\x92" "2 с", "Сейчас"};
  EXPECT_EQ(h.screen().state().axis_labels, ru);
  h.set_language(Language::En);
  h.frame();
  EXPECT_EQ(h.screen().state().axis_labels.front(), "\xe2\x88\x92" "10 s");
  EXPECT_EQ(h.screen().state().axis_labels.back(), "Now");
  EXPECT_EQ(h.screen().state().axis_labels.size(), 6u);
  // The screen has built them for this language: another frame would not rebuild them.
  TunerState copy = h.screen().state();
  EXPECT_FALSE(screens::tuner::refresh_axis_labels(copy, Language::En));
  EXPECT_NE(h.find_text("Now"), nullptr);
  EXPECT_NE(h.find_text("Voice pitch"), nullptr);
}

TEST(TunerScreen, TheCardPlacesMarkerLabelsAndTrace) {
  TunerHarness h;
  h.set_language(Language::En);
  // 57 is the lane's centre, so the marker sits in the middle of the lane.
  h.audio->frames = {voiced_at(1.0, 56.0F), voiced_at(1.5, 57.0F)};
  h.frame();
  const theme::Palette p = h.palette();
  const ui::Shape* card = nullptr;
  // Finds the card by its fill, colour and corner radius, keeping the last match. The pointer
  // leads into the painter's shapes, so it has to be used before another frame is drawn.
  for (const ui::Shape& s : h.painter.shapes) {
    if (s.kind == ui::ShapeKind::RectFilled && s.colour == p.card && s.radius == 16.0F) card = &s;
  }
  ASSERT_NE(card, nullptr);
  const ui::Rect inner{{card->rect.min.x + 16.0F, card->rect.min.y + 16.0F},
                       {card->rect.max.x - 16.0F, card->rect.max.y - 16.0F}};
  const float plot_left = inner.min.x + 76.0F;
  // The 36 px to the right of the plot hold the marker's band, and the "Now" label is centred on
  // the plot's right edge.
  const float plot_right = inner.max.x - 36.0F;

  const ui::Shape* title = h.find_text("Voice pitch");
  ASSERT_NE(title, nullptr);
  EXPECT_FLOAT_EQ(title->rect.min.x, inner.min.x + 40.0F);
  const ui::Shape* first = h.find_text("\xe2\x88\x92" "10 s");
  const ui::Shape* now = h.find_text("Now");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(now, nullptr);
  EXPECT_FLOAT_EQ(first->rect.min.x, plot_left);
  EXPECT_FLOAT_EQ(now->rect.center().x, plot_right);
  EXPECT_FLOAT_EQ(now->rect.max.y, inner.max.y);
  EXPECT_EQ(now->colour, p.text_muted);

  // The marker: the band at 22 %, the card-coloured halo, the disc and its ring.
  const float pt = title->rect.max.y + 12.0F;
  const float pb = inner.max.y - 24.0F;
  const ui::Vec2 centre{plot_right, (pt + pb) / 2.0F};
  std::vector<float> radii;
  for (const ui::Shape& s : h.painter.shapes) {
    if ((s.kind == ui::ShapeKind::CircleFilled || s.kind == ui::ShapeKind::CircleStroke) &&
        std::fabs(s.centre.x - centre.x) < 0.01F && std::fabs(s.centre.y - centre.y) < 0.01F) {
      radii.push_back(s.radius);
    }
  }
  // The radii come in painting order: the halo first, so that it lies under the disc and the ring.
  EXPECT_EQ(radii, (std::vector<float>{8.0F, 6.0F, 6.0F}));
  const theme::Colour band = theme::scale_colour(p.accent2, 0.22F);
  // 22 % of a full alpha of 255 is 56.1, stored as 56.
  EXPECT_EQ(band.a, 56);
  bool band_found = false;
  for (const ui::Shape& s : h.painter.of_kind(ui::ShapeKind::RectFilled)) {
    if (s.colour == band && s.rect.min.x == plot_right && s.rect.max.x == inner.max.x) {
      band_found = std::fabs(s.rect.center().y - centre.y) < 0.01F && s.rect.height() == 12.0F;
    }
  }
  EXPECT_TRUE(band_found);

  // Half a second of trace: one line from 0.5 s before "now" to "now", clipped to the plot.
  const ui::Shape* trace = nullptr;
  for (const ui::Shape& s : h.painter.shapes) {
    if (s.kind == ui::ShapeKind::Polyline && s.stroke.colour == p.accent2 && s.stroke.width == 2.5F) trace = &s;
  }
  ASSERT_NE(trace, nullptr);
  ASSERT_EQ(trace->points.size(), 2u);
  EXPECT_NEAR(trace->points[1].x, plot_right, 1e-3);
  // The lane spans ten seconds, so half a second is 0.05 of the plot's width.
  EXPECT_NEAR(trace->points[0].x, plot_right - 0.05F * (plot_right - plot_left), 1e-3);
  EXPECT_FLOAT_EQ(trace->clip.min.x, plot_left);
  EXPECT_FLOAT_EQ(trace->clip.max.x, plot_right);
}

TEST(TunerScreen, ACardTooNarrowForTheLaneShowsItsTitleOnly) {
  TunerHarness h;
  h.set_window_size({160.0F, 720.0F});  // 112 px of panel: 80 inside the card's margins
  h.audio->frames = {voiced_at(1.0, 57.0F)};
  h.frame();
  // The plot gives up 76 px on its left and 36 px on its right, together 112, so a card with that
  // inner width or less has no room for a lane.
  ASSERT_LE(h.host->panels.back().width() - 32.0F, 112.0F);
  EXPECT_NE(h.find_text(tr(Language::Ru, Text::voice_pitch)), nullptr);
  EXPECT_EQ(h.find_text(tr(Language::Ru, Text::now)), nullptr);
  for (const ui::Shape& s : h.painter.of_kind(ui::ShapeKind::CircleStroke)) {
    EXPECT_NE(s.radius, 6.0F) << "no current-note marker";
  }
}

TEST(TunerScreen, AMovedTargetKeepsAskingForRepaints) {
  TunerHarness h;
  // 75 is more than 7 semitones above the starting centre of 57, so the target jumps to 75 - 7 =
  // 68 while the view eases there over several frames.
  h.audio->frames = {voiced_at(1.0, 75.0F)};
  h.frame();
  const int asked = h.host->repaints;
  h.frame();
  EXPECT_GT(h.host->repaints, asked);
  // The limit of 200 frames makes a view that doesn't settle fail the next check instead of
  // hanging the test.
  for (int i = 0; i < 200 && h.screen().state().view_centre != h.screen().state().target_centre; ++i) h.frame();
  EXPECT_EQ(h.screen().state().view_centre, 68.0F);
  const int settled = h.host->repaints;
  h.frame();
  // Once the view has reached its target a further frame asks for no repaint, so a still lane does
  // not keep the app drawing.
  EXPECT_EQ(h.host->repaints, settled);
}

}  // namespace
}  // namespace tarlumen::app
