// Cover placeholders (stable per song id), cover tiles through the cover source, exercise pictures.
#include <gtest/gtest.h>

#include <map>

#include "kit/paint/cover_tile.hpp"
#include "kit/paint/pictogram.hpp"
#include "kit_fixtures.hpp"

namespace tarlumen::app::kit {
namespace {

using kit_test::coloured;
using ui::RecordingPainter;
using ui::ShapeKind;

const theme::Palette kDark = theme::Palette::for_theme(Theme::Dark);

TEST(CoverPlaceholder, StyleIsDerivedFromTheSongId) {
  // Reference outputs of SplitMix64 (state 0 gives the well-known first value).
  EXPECT_EQ(splitmix64(0), 0xE220A8397B1DCDAFULL);
  struct Case {
    std::int64_t id;
  };
  // The ids include one wider than 32 bits and a negative one, which wraps to the top of the
  // unsigned range in the cast before hashing.
  for (const std::int64_t id : {0LL, 1LL, 42LL, -1LL, 9'000'000'000LL}) {
    const std::uint64_t z = splitmix64(static_cast<std::uint64_t>(id));
    const PlaceholderStyle s = PlaceholderStyle::for_song(id);
    // Each part of the style reads its own place in the hash. For id 0 the hash ends in
    // ...7B1DCDAF, which gives pattern 3, background 0, ink set and bits 0xE220A839. Moving any of
    // these shifts would change the picture of existing songs.
    EXPECT_EQ(static_cast<std::uint64_t>(s.pattern), z & 3U) << id;
    EXPECT_EQ(s.background, (z >> 8) % 3U) << id;
    EXPECT_EQ(s.ink, ((z >> 16) & 1U) == 1U) << id;
    EXPECT_EQ(s.bits, z >> 32) << id;
    EXPECT_EQ(s, PlaceholderStyle::for_song(id));
  }
  // The same picture in every theme: only the colours differ.
  const PlaceholderStyle s = PlaceholderStyle::for_song(7);
  RecordingPainter dark, light;
  paint_cover_placeholder(dark, {{0, 0}, {96, 96}}, 12, s, kDark);
  paint_cover_placeholder(light, {{0, 0}, {96, 96}}, 12, s, theme::Palette::for_theme(Theme::Light));
  // Must stop the test on a mismatch, because the loop indexes both lists with one counter.
  ASSERT_EQ(dark.shapes.size(), light.shapes.size());
  for (std::size_t i = 0; i < dark.shapes.size(); ++i) {
    EXPECT_EQ(dark.shapes[i].rect, light.shapes[i].rect);
    EXPECT_EQ(dark.shapes[i].points, light.shapes[i].points);
  }
}

TEST(CoverPlaceholder, Patterns) {
  // The pattern is drawn in a centred square of 0.56 times the shorter side: here 26.88 px around
  // (100, 24), however wide the tile is.
  const ui::Rect wide{{0.0F, 0.0F}, {200.0F, 48.0F}};
  // The ink flag is fixed to false, which makes the pattern use the accent colour the checks below
  // filter by.
  auto paint = [&](PlaceholderPattern pattern, std::uint32_t bits, std::uint8_t background = 0) {
    RecordingPainter p;
    paint_cover_placeholder(p, wide, 8, {pattern, background, false, bits}, kDark);
    return p;
  };
  const float side = 0.56F * 48.0F;
  // Bars: p_k = 0 gives 0.3 S, p_k = 15 gives S.
  const RecordingPainter bars = paint(PlaceholderPattern::Bars, 0x000F000FU);
  // The background is a filled rectangle too, so the bars have to be told apart by colour.
  const auto ink = coloured(bars, ShapeKind::RectFilled, kDark.accent);
  ASSERT_EQ(ink.size(), 5U);
  EXPECT_NEAR(ink[0].rect.height(), side, 1e-4F);
  EXPECT_NEAR(ink[1].rect.height(), 0.3F * side, 1e-4F);
  // Five bars and four gaps of equal width make ninths of the square, so the first bar is centred
  // half a ninth from its left edge, at x = 88.05.
  EXPECT_NEAR(ink[0].rect.center().x, 100.0F - side / 2.0F + 0.5F * side / 9.0F, 1e-4F);
  EXPECT_EQ(bars.shapes.front().colour, kDark.raised);
  EXPECT_EQ(bars.of_kind(ShapeKind::RectStroke).at(0).stroke.colour, kDark.border);
  // Rings: two or three by bit 0.
  EXPECT_EQ(paint(PlaceholderPattern::Rings, 1).of_kind(ShapeKind::CircleStroke).size(), 3U);
  EXPECT_EQ(paint(PlaceholderPattern::Rings, 0).of_kind(ShapeKind::CircleStroke).size(), 2U);
  // Wave: 24 segments with 25 round joints.
  const RecordingPainter wave = paint(PlaceholderPattern::Wave, 0);
  EXPECT_EQ(wave.of_kind(ShapeKind::Polyline).size(), 24U);
  EXPECT_EQ(wave.of_kind(ShapeKind::CircleFilled).size(), 25U);
  // Steps: level 0 at the top of the pattern square, level 3 at its bottom.
  const RecordingPainter steps = paint(PlaceholderPattern::Steps, 0b11000000U, 2);
  const auto blocks = coloured(steps, ShapeKind::RectFilled, kDark.accent);
  ASSERT_EQ(blocks.size(), 4U);
  EXPECT_NEAR(blocks[0].rect.min.y, 24.0F - side / 2.0F, 1e-4F);
  EXPECT_NEAR(blocks[3].rect.max.y, 24.0F + side / 2.0F, 1e-4F);
  // The background is painted first, and its index picks the colour: 0 was the raised surface
  // above, 2 is the soft accent.
  EXPECT_EQ(steps.shapes.front().colour, kDark.accent_soft);
}

// A cover source with a fixed set of textures. It notes each request before looking it up, so a
// miss is recorded as well, and answers nullopt for a song it has no texture for.
struct FakeCovers final : kit::CoverSource {
  std::map<std::int64_t, ui::TextureId> loaded;
  std::vector<std::int64_t> asked;
  std::optional<ui::TextureId> request(std::int64_t song_id, std::string_view) override {
    asked.push_back(song_id);
    const auto it = loaded.find(song_id);
    if (it == loaded.end()) return std::nullopt;
    return it->second;
  }
};

TEST(CoverTile, PictureOrPlaceholder) {
  FakeCovers covers;
  covers.loaded[5] = 77;
  const ui::Rect rect{{10.0F, 10.0F}, {74.0F, 74.0F}};
  struct Case {
    std::int64_t id;
    std::optional<std::string_view> path;
    bool image;
    std::size_t asked;
  };
  // A loaded cover, one that was asked for but is not there, and a song without a path. The last
  // uses id 5, which does have a texture, to show that without a path the source is not even
  // asked.
  const Case cases[] = {{5, "/covers/a.jpg", true, 1}, {6, "/covers/b.jpg", false, 1}, {5, std::nullopt, false, 0}};
  for (const Case& c : cases) {
    // The source is shared by the cases, so its log has to start empty each time.
    covers.asked.clear();
    RecordingPainter painter;
    ui::Ui ui(nullptr, painter, {{0, 0}, {200, 200}}, ui::Layout::top_down());
    cover_tile(ui, rect, 12, &covers, c.id, c.path, kDark);
    EXPECT_EQ(covers.asked.size(), c.asked) << c.id;
    EXPECT_EQ(painter.of_kind(ShapeKind::Image).size(), c.image ? 1U : 0U) << c.id;
    if (c.image) {
      // The picture is cut to the same rounded corners as the border drawn over it.
      const ui::Shape picture = painter.of_kind(ShapeKind::Image)[0];
      EXPECT_EQ(picture.texture, 77U);
      EXPECT_EQ(picture.rect, rect);
      EXPECT_FLOAT_EQ(picture.radius, 12.0F);
      EXPECT_EQ(picture.rounded, ui::corners::kAll);
      EXPECT_FLOAT_EQ(painter.of_kind(ShapeKind::RectStroke).at(0).radius, 12.0F);
    }
  }
}

TEST(ExerciseThumbnail, KindsAndHighContrastBorder) {
  const ui::Rect rect{{0.0F, 0.0F}, {128.0F, 72.0F}};
  RecordingPainter major;
  exercise_thumbnail(major, rect, core::ExerciseKind::scale(core::ScaleMode::Major), kDark);
  const auto dots = major.of_kind(ShapeKind::CircleFilled);
  ASSERT_EQ(dots.size(), 5U);
  // y grows downwards, so the major scale climbs from the lower left to the upper right, 14 px in
  // from the sides and 12 px from top and bottom. Minor starts at the top left instead.
  EXPECT_EQ(dots.front().centre, (ui::Vec2{14.0F, 60.0F}));
  EXPECT_EQ(dots.back().centre, (ui::Vec2{114.0F, 12.0F}));
  RecordingPainter minor;
  exercise_thumbnail(minor, rect, core::ExerciseKind::scale(core::ScaleMode::Minor), kDark);
  EXPECT_EQ(minor.of_kind(ShapeKind::CircleFilled).front().centre, (ui::Vec2{14.0F, 12.0F}));
  RecordingPainter siren;
  exercise_thumbnail(siren, rect, core::ExerciseKind::siren(), kDark);
  EXPECT_EQ(siren.of_kind(ShapeKind::Polyline).size(), 24U);
  // The dark theme draws no frame; high contrast adds one.
  EXPECT_TRUE(siren.of_kind(ShapeKind::RectStroke).empty());
  RecordingPainter hc;
  exercise_thumbnail(hc, rect, core::ExerciseKind::hold(), theme::Palette::for_theme(Theme::HighContrast));
  EXPECT_EQ(hc.of_kind(ShapeKind::RectStroke).size(), 1U);
  EXPECT_FLOAT_EQ(hc.of_kind(ShapeKind::Polyline).at(0).stroke.width, 4.0F);
}

TEST(Pictogram, Geometry) {
  RecordingPainter check;
  paint_pictogram(check, 100.0F, 50.0F, 12.0F, PictogramKind::Check, kDark.success);
  const auto lines = check.of_kind(ShapeKind::Polyline);
  // With centre (100, 50) and size 12 the tick's corner is at -0.15 and +0.38 of the size, which
  // gives (98.2, 54.56). The stroke is 0.14 of the size, 1.68, and the round joint has half of
  // that as its radius.
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_NEAR(lines[0].points[0].x, 94.0F, 1e-4F);
  EXPECT_NEAR(lines[0].points[1].x, 98.2F, 1e-4F);
  EXPECT_NEAR(lines[0].points[1].y, 54.56F, 1e-4F);
  EXPECT_NEAR(lines[1].points[1].x, 106.0F, 1e-4F);
  EXPECT_NEAR(lines[1].points[1].y, 45.2F, 1e-4F);
  EXPECT_NEAR(lines[0].stroke.width, 1.68F, 1e-5F);
  const auto joints = check.of_kind(ShapeKind::CircleFilled);
  ASSERT_EQ(joints.size(), 1U);
  EXPECT_NEAR(joints[0].radius, 0.84F, 1e-5F);
  EXPECT_EQ(check.shapes[1].kind, ShapeKind::CircleFilled);  // right after the segment ending there

  RecordingPainter wave;
  paint_pictogram(wave, 0.0F, 0.0F, 10.0F, PictogramKind::Wave, kDark.success);
  EXPECT_EQ(wave.of_kind(ShapeKind::Polyline).size(), 12U);
  // Joints sit only between segments, so 12 segments have 11; the cover wave also rounds its two
  // ends and has one more than its segments.
  EXPECT_EQ(wave.of_kind(ShapeKind::CircleFilled).size(), 11U);
  // 0.14 of size 10 would be 1.4, but the stroke does not get thinner than 1.5.
  EXPECT_FLOAT_EQ(wave.shapes[0].stroke.width, 1.5F);
  EXPECT_NEAR(wave.shapes.back().points[1].y, 0.0F, 1e-5F);
  EXPECT_GT(wave.shapes[0].points[1].y, 0.0F);  // dips below the centre line first

  RecordingPainter seven;
  paint_pictogram(seven, 0.0F, 0.0F, 12.0F, static_cast<PictogramKind>(7), kDark.error);
  EXPECT_EQ(seven.of_kind(ShapeKind::Polyline).size(), 2U);
  // Two separate strokes, with no joint between them as the check mark has.
  EXPECT_TRUE(seven.of_kind(ShapeKind::CircleFilled).empty());
}

}  // namespace
}  // namespace tarlumen::app::kit
