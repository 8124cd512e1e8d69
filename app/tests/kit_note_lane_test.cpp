// The note lane: note culling and geometry, hit fill, star, labels, glides and the voice trail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/paint/note_lane.hpp"
#include "kit_fixtures.hpp"

namespace tarlumen::app::kit {
namespace {

using scoring::PitchGrade;
using kit_test::target;
using kit_test::coloured;
using kit_test::note;
using kit_test::voiced;
using ui::Rect;
using ui::RecordingPainter;
using ui::ShapeKind;

const theme::Palette kDark = theme::Palette::for_theme(Theme::Dark);
// 1200 x 240 px, 6 s visible (200 px per second), 24 semitones (10 px each), now line at x = 300.
const Rect kLane{{0.0F, 0.0F}, {1200.0F, 240.0F}};
const LaneView kView{6.0, 0.25F, 48.0F, 72.0F};

struct Lane {
  core::Track track;
  kit::FlatNotes index;
  std::vector<scoring::TrailPoint> trail;
  std::vector<scoring::NoteTarget> targets;
  std::vector<std::size_t> first_target;
  std::vector<core::GlideSegment> glides;
  bool ignore_octave = false;
  RecordingPainter painter;

  explicit Lane(core::Track t) : track(std::move(t)), index(kit::FlatNotes::build(track)) {}

  std::uint64_t paint(double song_time, NoteNames names = NoteNames::Letters, LaneView view = kView) {
    kit::SessionView s{&track, glides, ignore_octave, trail, std::nullopt};
    if (!targets.empty()) s.scorer = kit::NoteScorerView{targets, first_target};
    return paint_note_lane(painter, kLane, view, song_time, s, index, kDark, names);
  }
  std::vector<ui::Shape> bars(theme::Colour c) const { return coloured(painter, ShapeKind::RectFilled, c); }
};

TEST(NoteLane, EmptyLaneDrawsNothing) {
  Lane lane(kit_test::track({{note(10.0, 1.0, 60)}}));
  kit::SessionView s{&lane.track, {}, false, {}, std::nullopt};
  for (const Rect r : {Rect{{0, 0}, {0, 240}}, Rect{{0, 0}, {1200, -1}}}) {
    EXPECT_EQ(paint_note_lane(lane.painter, r, kView, 10.0, s, lane.index, kDark, NoteNames::Letters), 0U);
  }
  EXPECT_TRUE(lane.painter.shapes.empty());
}

TEST(NoteLane, VisibleNotesByBisection) {
  // Notes every second from 0 to 99 s; at 50 s the window is 48.5 .. 54.5 s.
  std::vector<core::Note> notes;
  for (int i = 0; i < 100; ++i) notes.push_back(note(i, 0.5, 60));
  Lane lane(kit_test::track({notes}));
  EXPECT_EQ(lane.paint(50.0), 6U);  // 49 (ends 49.5), 50, 51, 52, 53, 54
  const auto bars = lane.bars(kDark.note);
  ASSERT_EQ(bars.size(), 6U);
  EXPECT_FLOAT_EQ(bars.front().rect.min.x, 300.0F - 200.0F);
  EXPECT_EQ(lane.painter.shapes.front().colour, kDark.card);
  EXPECT_EQ(lane.painter.shapes.front().rect, kLane);
}

TEST(NoteLane, SecondLines) {
  auto vertical = [](const RecordingPainter& painter) {
    std::vector<float> xs;
    for (const auto& s : coloured(painter, ShapeKind::Polyline, kDark.track)) {
      if (s.points[0].x == s.points[1].x) xs.push_back(s.points[0].x);
    }
    return xs;
  };
  Lane lane(kit_test::track({{note(10.0, 1.0, 60)}}));
  lane.paint(10.0);  // 8.5 .. 14.5 s: whole seconds 9 to 14
  const std::vector<float> xs = vertical(lane.painter);
  ASSERT_EQ(xs.size(), 6U);
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], 100.0F + 200.0F * static_cast<float>(i), 1e-3F);
  Lane wide(kit_test::track({{note(10.0, 1.0, 60)}}));
  wide.paint(10.0, NoteNames::Letters, {1000.0, 0.25F, 48.0F, 72.0F});
  EXPECT_EQ(vertical(wide.painter).size(), 64U);
  Lane still(kit_test::track({{note(10.0, 1.0, 60)}}));
  EXPECT_EQ(still.paint(10.5, NoteNames::Letters, {std::nan(""), 0.25F, 48.0F, 72.0F}), 0U);
  EXPECT_TRUE(vertical(still.painter).empty());
}

TEST(NoteLane, NoteGeometry) {
  const LaneMap map{kLane, kView, 10.0};
  // 5 ms on a 1200-px lane over 6 s is 1 px of time: drawn 2 px wide.
  const NoteBar tiny = note_bar(map, 60, 10.0, 0.005);
  EXPECT_FLOAT_EQ(tiny.x1 - tiny.x0, 2.0F);
  // 10-px bands (inset 1, bar 8, radius 4); a 12-px band gives inset 1.2, bar 9.6, radius 4.8 -> 5.
  const NoteBar ten = note_bar(map, 60, 10.0, 1.0);
  EXPECT_FLOAT_EQ(ten.height(), 8.0F);
  const LaneMap twelve{{{0, 0}, {1200, 288}}, kView, 10.0};
  const NoteBar b12 = note_bar(twelve, 60, 10.0, 1.0);
  EXPECT_NEAR(b12.top - b12.band_top, 1.2F, 1e-5F);
  EXPECT_NEAR(b12.height(), 9.6F, 1e-4F);
  EXPECT_FLOAT_EQ(whole_radius(b12.radius), 5.0F);
  const LaneMap thirty{{{0, 0}, {1200, 720}}, kView, 10.0};
  const NoteBar b30 = note_bar(thirty, 60, 10.0, 1.0);
  EXPECT_NEAR(b30.height(), 27.0F, 1e-4F);
  EXPECT_FLOAT_EQ(b30.radius, 10.0F);
  // With window_s 0 every note collapses to a 2-px bar at the now line.
  const LaneMap still{kLane, {0.0, 0.25F, 48.0F, 72.0F}, 10.0};
  const NoteBar collapsed = note_bar(still, 60, 3.0, 20.0);
  EXPECT_FLOAT_EQ(collapsed.x0, 300.0F);
  EXPECT_FLOAT_EQ(collapsed.x1, 302.0F);
}

TEST(NoteLane, HitFillFromTheScorer) {
  // Phrase 3 note 0: 40 % of its width in success, through a clip narrowed to that part.
  Lane lane(kit_test::track({{note(1, 0.5, 60)}, {note(2, 0.5, 60)}, {note(3, 0.5, 60)},
                             {note(10, 1.0, 60), note(11.5, 1.0, 62, core::NoteKind::Freestyle)}}));
  lane.first_target = {0, 1, 2, 3};
  lane.targets = {target(0, 0, true, 10, 0), target(1, 0, true, 10, 0), target(2, 0, true, 10, 0),
                  target(3, 0, true, 50, 20), target(3, 1, false, 50, 50)};
  lane.paint(10.0);
  const auto fills = lane.bars(kDark.success);
  ASSERT_EQ(fills.size(), 1U);
  EXPECT_FLOAT_EQ(fills[0].rect.min.x, 300.0F);
  EXPECT_FLOAT_EQ(fills[0].rect.max.x, 500.0F);  // the whole rounded bar ...
  EXPECT_FLOAT_EQ(fills[0].clip.max.x, 380.0F);  // ... cut at 40 %
  EXPECT_FLOAT_EQ(fills[0].clip.min.y, fills[0].rect.min.y);

  // Cases of hit_fraction: a target that names another note, an unscored one, over-full counts.
  const std::vector<scoring::NoteTarget> targets{target(0, 0, true, 4, 2), target(0, 1, false, 4, 4), target(1, 0, true, 4, 9),
                                                 target(7, 7, true, 4, 4)};
  const std::vector<std::size_t> first{0, 2, 3};
  const std::optional<kit::NoteScorerView> s = kit::NoteScorerView{targets, first};
  struct Case {
    std::size_t phrase, note;
    float want;
  };
  for (const Case c : {Case{0, 0, 0.5F}, {0, 1, 0.0F}, {1, 0, 1.0F}, {2, 0, 0.0F}, {5, 0, 0.0F}, {1, 9, 0.0F}}) {
    EXPECT_FLOAT_EQ(hit_fraction(s, c.phrase, c.note), c.want) << c.phrase << "/" << c.note;
  }
  EXPECT_FLOAT_EQ(hit_fraction(std::nullopt, 0, 0), 0.0F);

  // A real scorer's view: seven hit frames of a 0.2-s note.
  const std::vector<core::Phrase> phrases = {kit_test::phrase({note(10.0, 0.2, 60)})};
  scoring::NoteScorer scorer(phrases, {});
  for (int k = 0; k < 7; ++k) scorer.judge(10.06 + 0.01 * k, 60.0F);
  const auto& real = scorer.targets()[0];
  EXPECT_EQ(real.frames.hit_frames, 7U);
  EXPECT_FLOAT_EQ(hit_fraction(kit::NoteScorerView::of(scorer), 0, 0), 7.0F / static_cast<float>(real.expected_frames));
}

TEST(NoteLane, FreestyleDashesAndGoldenStar) {
  Lane lane(kit_test::track({{note(10.0, 0.2, 60, core::NoteKind::Rap)}, {note(11.0, 0.2, 60, core::NoteKind::Golden)}}));
  lane.paint(10.0, NoteNames::BarsOnly);
  // Rap note 40 px wide: dashes at 0, 12, 24, 36 on both edges plus the two sides.
  EXPECT_EQ(coloured(lane.painter, ShapeKind::Polyline, kDark.disabled).size(), 10U);
  EXPECT_TRUE(lane.bars(kDark.note).empty());
  const auto star = coloured(lane.painter, ShapeKind::Polyline, kDark.on_accent);
  ASSERT_EQ(star.size(), 10U);
  // Golden bar 40 x 8: R = min(0.38 * 8, 16) = 3.04, vertex 0 straight up from the centre.
  const ui::Shape gold = lane.bars(kDark.gold).at(0);
  const ui::Vec2 c = gold.rect.center();
  EXPECT_NEAR(star[0].points[0].x, c.x, 1e-4F);
  EXPECT_NEAR(c.y - star[0].points[0].y, 3.04F, 1e-4F);
  EXPECT_NEAR(std::hypot(star[0].points[1].x - c.x, star[0].points[1].y - c.y), 0.45F * 3.04F, 1e-4F);
}

TEST(NoteLane, NoteLabels) {
  // Small style 13 px: a label needs 24.7 px of free space before the note.
  Lane lane(kit_test::track({{note(10.0, 0.5, 60), note(10.6, 0.5, 62), note(11.25, 0.5, 68)}}));
  lane.paint(10.0);
  auto texts = lane.painter.of_kind(ShapeKind::Text);
  ASSERT_EQ(texts.size(), 2U);  // first note, then the one 30 px after its neighbour; not the 20-px gap
  EXPECT_EQ(texts[0].text, "C4");
  EXPECT_EQ(texts[1].text, "G#4");
  EXPECT_FLOAT_EQ(texts[0].rect.max.x, 296.0F);
  EXPECT_EQ(texts[0].colour, kDark.text);

  Lane solfege(kit_test::track({{note(11.25, 0.5, 68)}}));
  solfege.paint(10.0, NoteNames::Solfege);
  EXPECT_EQ(solfege.painter.of_kind(ShapeKind::Text).at(0).text, "Sol#4");
  Lane bars(kit_test::track({{note(11.25, 0.5, 68)}}));
  bars.paint(10.0, NoteNames::BarsOnly);
  EXPECT_TRUE(bars.painter.of_kind(ShapeKind::Text).empty());
}

TEST(NoteLane, IndexEntryOutOfRangeIsSkipped) {
  Lane lane(kit_test::track({{note(10.0, 0.5, 60)}, {note(11.0, 0.5, 60)}}));
  lane.index.refs[1].phrase = 9;
  lane.index.starts.push_back(12.0);
  lane.index.ends.push_back(12.5);
  lane.index.refs.push_back({0, 5});  // note index past the phrase
  EXPECT_EQ(lane.paint(10.0), 1U);
  EXPECT_EQ(lane.bars(kDark.note).size(), 1U);
}

TEST(NoteLane, SirenDrawsOnlyGlides) {
  Lane lane(kit_test::track({{note(10.0, 1.0, 60)}}));
  lane.glides = {{9.0, 2.0, 55.0F, 65.0F}, {11.0, 2.0, 65.0F, 55.0F}, {30.0, 2.0, 55.0F, 65.0F}};
  EXPECT_EQ(lane.paint(10.0), 2U);
  EXPECT_TRUE(lane.bars(kDark.note).empty());
  const auto bands = coloured(lane.painter, ShapeKind::Polyline, kDark.note);
  ASSERT_EQ(bands.size(), 2U);
  EXPECT_FLOAT_EQ(bands[0].stroke.width, 10.0F);  // one semitone
  EXPECT_EQ(coloured(lane.painter, ShapeKind::Polyline, theme::scale_colour(kDark.text, 0.6F)).size(), 2U);
}

TEST(NoteLane, OctaveFolding) {
  struct Case {
    float p, ref, want;
  };
  for (const Case c : {Case{71.8F, 60.0F, 59.8F}, {48.2F, 60.0F, 60.2F}, {66.0F, 60.0F, 54.0F}, {59.0F, 60.0F, 59.0F}}) {
    EXPECT_NEAR(fold_octave(c.p, c.ref), c.want, 1e-4F) << c.p;
  }
  const LaneView tall{6.0, 0.25F, 48.0F, 84.0F};
  const LaneMap map{kLane, tall, 10.0};
  for (const bool ignore : {true, false}) {
    Lane lane(kit_test::track({{note(10.0, 1.0, 60)}}));
    lane.ignore_octave = ignore;
    scoring::TrailPoint target = voiced(9.0, 60.0F);
    target.voiced = false;
    target.has_target = true;
    target.target_midi = 60.0F;
    lane.trail = {target, voiced(9.5, 71.8F)};
    lane.paint(10.0, NoteNames::Letters, tall);
    const auto dots = coloured(lane.painter, ShapeKind::CircleFilled, kDark.success);
    ASSERT_FALSE(dots.empty());
    EXPECT_NEAR(dots[0].centre.y, map.pitch_to_y(ignore ? 59.8F : 71.8F), 1e-3F);
  }
  // Far above the lane without folding: clamped 3 px inside the top.
  Lane high(kit_test::track({{note(10.0, 1.0, 60)}}));
  high.trail = {voiced(9.5, 90.0F)};
  high.paint(10.0);
  EXPECT_FLOAT_EQ(coloured(high.painter, ShapeKind::CircleFilled, kDark.success).at(0).centre.y, 3.0F);
}

TEST(NoteLane, TrailRunsDotsAndPictograms) {
  Lane lane(kit_test::track({{note(10.0, 1.0, 60)}}));
  // Two dots (0.06 s apart), then a segment, then a dot (7 semitones within 0.04 s).
  lane.trail = {voiced(10.00, 60.0F, PitchGrade::NoTarget), voiced(10.06, 60.0F, PitchGrade::NoTarget),
                voiced(10.10, 60.5F, PitchGrade::NoTarget), voiced(10.14, 67.5F, PitchGrade::NoTarget)};
  lane.paint(10.3);
  const theme::Colour neutral = theme::scale_colour(kDark.text, 0.45F);
  const auto discs = coloured(lane.painter, ShapeKind::CircleFilled, neutral);
  EXPECT_EQ(std::count_if(discs.begin(), discs.end(), [](const ui::Shape& s) { return s.radius == 1.5F; }), 3);
  const auto runs = coloured(lane.painter, ShapeKind::Polyline, neutral);
  ASSERT_EQ(runs.size(), 1U);
  EXPECT_FLOAT_EQ(runs[0].stroke.width, 3.0F);

  // Slots: 10.20 and 10.24 share slot 40 (one check), 10.26 opens slot 41; Near and Off marks.
  Lane marks(kit_test::track({{note(10.0, 1.0, 60)}}));
  marks.trail = {voiced(10.20, 60.0F), voiced(10.24, 60.0F), voiced(10.26, 60.0F), voiced(10.50, 61.0F, PitchGrade::Near),
                 voiced(10.75, 66.0F, PitchGrade::Off), voiced(11.00, 60.0F, PitchGrade::Pending)};
  marks.paint(11.0);
  // A check is two segments of 1.68 px; count its long first segments (from x - 6).
  int checks = 0, waves = 0, crosses = 0;
  for (const ui::Shape& s : marks.painter.of_kind(ShapeKind::Polyline)) {
    if (std::abs(s.stroke.width - 1.68F) > 1e-4F) continue;
    const float dx = s.points[1].x - s.points[0].x;
    if (s.stroke.colour == kDark.success && std::abs(dx - 4.2F) < 1e-3F) ++checks;
    if (s.stroke.colour == kDark.off_pitch) ++waves;
    if (s.stroke.colour == kDark.error) ++crosses;
  }
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(waves, 12);
  EXPECT_EQ(crosses, 2);
  EXPECT_EQ(quarter_slot(10.24), 40);
  EXPECT_EQ(quarter_slot(10.26), 41);
  EXPECT_EQ(quarter_slot(std::nan("")), 0);
  EXPECT_EQ(quarter_slot(1e300), std::numeric_limits<std::int64_t>::max());
}

TEST(NoteLane, RecentMarker) {
  auto marker_discs = [](Lane& lane, double song_time) {
    lane.paint(song_time);
    return coloured(lane.painter, ShapeKind::CircleFilled, kDark.card).size();
  };
  scoring::TrailPoint silent = voiced(10.15, 0.0F, PitchGrade::Silent);
  silent.voiced = false;
  struct Case {
    std::vector<scoring::TrailPoint> trail;
    double song_time;
    std::size_t want;
  };
  const Case cases[] = {
      {{voiced(10.0, 60.0F), voiced(10.1, 60.0F)}, 10.2, 1U},  // newest voiced and recent
      {{voiced(10.0, 60.0F), voiced(10.1, 60.0F), silent}, 10.2, 0U},  // newest unvoiced
      {{voiced(9.0, 60.0F)}, 10.0, 0U},  // older than 0.25 s
      {{}, 10.0, 0U},
      {{voiced(1.0, 60.0F)}, 10.0, 0U},  // nothing visible
  };
  for (const Case& c : cases) {
    Lane lane(kit_test::track({{note(10.0, 1.0, 60)}}));
    lane.trail = c.trail;
    EXPECT_EQ(marker_discs(lane, c.song_time), c.want) << c.trail.size();
  }
  Lane lane(kit_test::track({{note(10.0, 1.0, 60)}}));
  lane.trail = {voiced(10.1, 60.0F, PitchGrade::Near)};
  lane.paint(10.2);
  const auto ring = lane.painter.of_kind(ShapeKind::CircleStroke);
  ASSERT_EQ(ring.size(), 1U);
  EXPECT_FLOAT_EQ(ring[0].centre.x, 300.0F);
  EXPECT_EQ(ring[0].stroke.colour, kDark.voice);
  EXPECT_EQ(coloured(lane.painter, ShapeKind::CircleFilled, kDark.off_pitch).back().radius, 8.0F);
}

}  // namespace
}  // namespace tarlumen::app::kit
