// Renders the kit's painted graphics offscreen in a real window (Xvfb in CI), one picture per
// theme: a note lane in mid-song with its keys and octave labels, a siren lane, lyric rows in
// Russian and English, the progress row, keyboards and range bars, cents meters, deviation
// charts, cover placeholders and exercise pictures. Flat-colour probes check what must be exact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "kit/paint/charts.hpp"
#include "kit/paint/cover_tile.hpp"
#include "kit/paint/keyboard.hpp"
#include "kit/paint/lane.hpp"
#include "kit/paint/lyrics.hpp"
#include "kit/paint/note_lane.hpp"
#include "kit/widgets/progress_row.hpp"
#include "kit/paint/session_view.hpp"
#include "gallery_support.hpp"
#include "shell/shell.hpp"
#include "ui/theme.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

// The system's D-Bus library, which SDL opens, keeps a buffer it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace tarlumen::app::kit {
namespace {

using gallery_test::expect_colour;

using core::NoteKind;
using scoring::PitchGrade;
using theme::Palette;
using ui::Family;
using ui::Rect;
using ui::Vec2;

// Paints the kit's graphics in two columns, renders them offscreen once per theme and writes each
// result as a PNG, then probes a few pixels whose colour is known. The song, the invented singing
// and the siren are built once per gallery in a Scene, from fixed formulas, so the input is the
// same on each run. While painting, the left column stores where the lane ended up, and the test
// reads that back to find its probe points, so probing has to come after rendering.
constexpr int kWidth = 1600;
constexpr int kHeight = 1120;
// The moment shown in the lane. The invented singing stops here, and the probes need the same
// value to find the now line.
constexpr double kSongTime = 20.0;
// Shared by the octave labels, the keys, the lane and the probes; they line up only while all of
// them use the same pitch range.
const LaneView kView{6.0, 0.25F, 52.0F, 76.0F};

// The syllable comes before the kind here, the other way round from the note builder in the shared
// fixtures.
core::Note n(double start, double duration, std::uint8_t midi, std::string syllable, NoteKind kind = NoteKind::Normal) {
  return core::Note{std::move(syllable), start, duration, kind, midi};
}

// Unwraps both results directly, so the notes have to be ones that Phrase::create and
// Track::create accept.
core::Track make_track(std::vector<std::vector<core::Note>> phrases) {
  std::vector<core::Phrase> out;
  for (auto& p : phrases) out.push_back(core::Phrase::create(std::move(p)).value());
  return core::Track::create(std::move(out)).value();
}

// «Мимо летят облака, / Тает закат вдали» with a golden, a freestyle and a rap note in view.
core::Track russian_track() {
  // At 20.0 s the golden note, 19.45 to 20.35 s, is half sung. The first phrase ends at 16.8 s,
  // before the trail begins at 17.0 s.
  return make_track({
      {n(14.0, 0.6, 57, "Где"), n(14.8, 0.6, 59, "-то "), n(15.6, 1.2, 60, "там")},
      {n(18.2, 0.5, 60, "Ми"), n(18.9, 0.45, 62, "мо "), n(19.45, 0.9, 64, "ле", NoteKind::Golden),
       n(20.45, 0.4, 65, "тят "), n(21.0, 0.5, 67, "об", NoteKind::Freestyle), n(21.6, 0.4, 65, "ла", NoteKind::Rap),
       n(22.1, 0.9, 64, "ка")},
      {n(23.4, 0.5, 62, "Та"), n(24.0, 0.4, 64, "ет "), n(24.5, 0.6, 67, "за"), n(25.2, 0.8, 69, "кат")},
  });
}

core::Track english_track() {
  return make_track({
      {n(30.0, 0.5, 62, "O"), n(30.6, 0.4, 64, "ver "), n(31.1, 0.4, 65, "the "), n(31.6, 0.8, 67, "hills "),
       n(32.5, 0.4, 65, "we "), n(33.0, 1.0, 64, "go")},
      {n(35.0, 0.5, 60, "Sing"), n(35.6, 0.5, 62, "ing "), n(36.2, 0.9, 64, "home")},
  });
}

// What the singer did: close to the notes with a little vibrato, an octave jump in "мо",
// breaths between phrases and a slide into the golden note.
struct Performance {
  std::vector<scoring::TrailPoint> trail;
  std::vector<scoring::NoteTarget> targets;
  // For each phrase, the index of its first entry in `targets`, which is one flat list. The
  // Russian track has phrases of 3, 7 and 4 notes, so this holds 0, 3 and 10.
  std::vector<std::size_t> first_target;
};

// Works in two passes: first a target with frame counts for every note of the track, then one
// trail point per 10 ms between `from` and `to`. Notes that start after `to` still get a target,
// with no hits.
Performance perform(const core::Track& track, double from, double to) {
  Performance out;
  for (std::size_t p = 0; p < track.phrases().size(); ++p) {
    // Has to be stored before the notes of the phrase are added, or it would point past them.
    out.first_target.push_back(out.targets.size());
    for (std::size_t i = 0; i < track.phrases()[p].notes().size(); ++i) {
      const core::Note& note = track.phrases()[p].notes()[i];
      const auto expected = static_cast<std::uint32_t>(note.duration * 100.0);
      // The share of the note that has passed by `to`: 0 for notes still ahead, 1 for finished
      // ones. The golden note has 0.55 of 0.9 s behind it, so 90 * 0.611 * 0.85 = 46.75 gives 46
      // hit frames. Durations must not be zero.
      const double sung = std::clamp((to - note.start) / note.duration, 0.0, 1.0);
      // Pitch 62 scores lower to match the octave jump its trail gets below.
      const double quality = note.midi == 62 ? 0.55 : 0.85;
      scoring::NoteTarget target;
      target.phrase_index = static_cast<std::uint32_t>(p);
      target.note_index = static_cast<std::uint32_t>(i);
      target.scored = core::is_sung(note.kind);
      target.expected_frames = expected;
      target.frames.hit_frames = static_cast<std::uint32_t>(expected * sung * quality);
      out.targets.push_back(target);
    }
  }
  // Adding 0.01 over and over gathers rounding errors; the small slack keeps the last point at
  // `to` from being lost.
  for (double t = from; t <= to + 1e-9; t += 0.01) {
    scoring::TrailPoint pt;
    pt.time_s = t;
    const core::Note* at = nullptr;
    for (const auto& ph : track.phrases()) {
      for (const auto& note : ph.notes()) {
        // The end is exclusive, so where two notes touch, the shared instant belongs to the later
        // one.
        if (t >= note.start && t < note.start + note.duration) at = &note;
      }
    }
    if (at == nullptr) {
      // Between notes: a short slide when the gap is small, silence otherwise.
      pt.voiced = std::fmod(t, 1.0) < 0.35 && t > 18.0;
      // Between notes the clock decides: after 18 s the first 0.35 s of each second is voiced. A
      // pitch is filled in for silent points too, so `voiced` is what tells them apart.
      pt.sung_midi = 63.0F + static_cast<float>(std::sin(t * 3.0));
      pt.grade = pt.voiced ? PitchGrade::NoTarget : PitchGrade::Silent;
      out.trail.push_back(pt);
      continue;
    }
    pt.voiced = true;
    pt.has_target = true;
    pt.target_midi = at->midi;
    const double into = t - at->start;
    // Vibrato of 18 cents either way, 5.5 times a second.
    float dev = static_cast<float>(0.18 * std::sin(2.0 * std::numbers::pi * 5.5 * t));
    // Starts 0.9 semitones flat and rises evenly to the note within 80 ms; after 40 ms it is still
    // 0.45 flat.
    if (into < 0.08) dev += static_cast<float>(-0.9 * (0.08 - into) / 0.08);  // attack from below
    // For the note at 18.9 s this covers 19.05 to 19.20 s.
    if (at->midi == 62 && into > 0.15 && into < 0.3) dev += 12.0F;           // octave jump
    if (at->midi == 65 && at->kind == NoteKind::Normal) dev += 0.7F;        // a little sharp
    pt.sung_midi = static_cast<float>(at->midi) + dev;
    // The distance is not folded into one octave, so the jump counts as about 1200 cents and is
    // graded Off.
    const float cents = 100.0F * std::abs(pt.sung_midi - pt.target_midi);
    pt.cents = cents;
    // Kinds that are not sung are sorted out first, so they never become Pending or get a hit
    // grade, however close the voice is. For the others the first 50 ms wait as Pending, and both
    // limits, 50 and 100 cents, belong to the better grade.
    if (!core::is_sung(at->kind)) {
      pt.grade = PitchGrade::NoTarget;
    } else if (into < 0.05) {
      pt.grade = PitchGrade::Pending;
    } else {
      pt.grade = cents <= 50.0F ? PitchGrade::Hit : cents <= 100.0F ? PitchGrade::Near : PitchGrade::Off;
    }
    out.trail.push_back(pt);
  }
  return out;
}

// Owns everything the session views point to, so it has to outlive the painting. Members are
// initialised in the order they are declared: `index` and `perf` are made from `ru` and must stay
// below it.
struct Scene {
  core::Track ru = russian_track();
  core::Track en = english_track();
  kit::FlatNotes index = kit::FlatNotes::build(ru);
  Performance perf = perform(ru, 17.0, kSongTime);
  // Siren: up and back down over 8 s, sung a little behind the glide.
  core::Track no_notes;
  // Start, length, first and last pitch. The second glide starts at 6 s and pitch 67, exactly
  // where the first one ends.
  std::vector<core::GlideSegment> glides{{2.0, 4.0, 55.0F, 67.0F}, {6.0, 4.0, 67.0F, 55.0F}};
  std::vector<scoring::TrailPoint> siren_trail;
  // Set by left_column while painting; until then it holds no useful position.
  Rect lane;

  Scene() {
    // Runs to 5.0 s, the time at which the siren lane is painted.
    for (double t = 2.0; t <= 5.0; t += 0.01) {
      scoring::TrailPoint pt;
      pt.time_s = t;
      pt.voiced = true;
      pt.has_target = true;
      // Repeats the first glide by hand, from 55 to 67 over 4 s, so at 5 s the target is 64. A
      // change to `glides` has to be made here as well.
      pt.target_midi = static_cast<float>(55.0 + 12.0 * (t - 2.0) / 4.0);
      // The voice stays between 0.10 and 0.60 semitones below the glide, that is 10 to 60 cents,
      // which is why Hit and Near are enough as grades.
      pt.sung_midi = pt.target_midi - 0.35F + 0.25F * static_cast<float>(std::sin(t * 7.0));
      const float cents = 100.0F * std::abs(pt.sung_midi - pt.target_midi);
      pt.grade = cents <= 50.0F ? PitchGrade::Hit : PitchGrade::Near;
      siren_trail.push_back(pt);
    }
  }
};

void caption(ui::Ui& ui, const Palette& p, std::string_view text) {
  ui.label(text, Family::Semibold, 13.0F, p.text_muted);
}

// Each call takes the next free space from the top, so the order of the calls is the order on the
// picture.
void left_column(ui::Ui& ui, Scene& s, const Palette& p, NoteNames names) {
  ui::Painter& painter = ui.painter();
  caption(ui, p, "Note lane · 20.0 s · normal, golden, freestyle, rap · octave jump in the trail");
  const float lane_height = 340.0F;
  // One row is divided by hand: 36 px of octave labels, a gap of 4, 36 px of keys, a gap of 6, and
  // the rest for the lane.
  const Rect row = ui.allocate_exact_size({ui.available_width(), lane_height}).rect;
  const Rect labels{row.min, {row.min.x + 36.0F, row.max.y}};
  const Rect keys{{labels.max.x + 4.0F, row.min.y}, {labels.max.x + 40.0F, row.max.y}};
  s.lane = {{keys.max.x + 6.0F, row.min.y}, row.max};
  paint_octave_labels(painter, labels, kView, p, names);
  paint_piano_keys(painter, keys, kView.low_midi, kView.high_midi, p);
  // Notes with a scorer and no glides. The index passed along with it must have been built from
  // the same track.
  const kit::SessionView session{&s.ru, {}, false, s.perf.trail,
                                  kit::NoteScorerView{s.perf.targets, s.perf.first_target}};
  paint_note_lane(painter, s.lane, kView, kSongTime, session, s.index, p, names);

  paint_lyric_lines(ui, s.ru, {1, 2}, kSongTime, p);
  // Its own time, 31.8 s, falls inside "hills "; at the song time above the English phrases have
  // not begun.
  paint_lyric_lines(ui, s.en, {0, 1}, 31.8, p);
  song_progress_row(ui, 187.4, 240.0, "Game");

  caption(ui, p, "Siren · glides only");
  const Rect siren_row = ui.allocate_exact_size({ui.available_width(), 130.0F}).rect;
  const LaneView siren_view{8.0, 0.25F, 52.0F, 70.0F};
  const Rect siren_keys{siren_row.min, {siren_row.min.x + 36.0F, siren_row.max.y}};
  paint_piano_keys(painter, siren_keys, siren_view.low_midi, siren_view.high_midi, p);
  // The opposite of the first session: an empty track, glides and no scorer, together with an
  // empty note index to match the track.
  const kit::SessionView siren{&s.no_notes, s.glides, false, s.siren_trail, std::nullopt};
  paint_note_lane(painter, {{siren_keys.max.x + 6.0F, siren_row.min.y}, siren_row.max}, siren_view, 5.0, siren,
                  kit::FlatNotes{}, p, names);

  caption(ui, p, "Range: song C4–C5 above, voice G3–G4 below");
  // C4 is MIDI 60, so the voice range of 55 to 67 begins and ends a fourth below the song's.
  range_comparison_keys(ui, 60, 72, VoiceRange{55, 67}, p);
  caption(ui, p, "Range test: captured A2–E4, singing C#4");
  range_capture_keys(ui, 36, 84, VoiceRange{45, 64}, 61, 56.0F, p);
  caption(ui, p, "Exercises: hold, major, minor, siren");
  const Rect thumbs = ui.allocate_exact_size({ui.available_width(), 72.0F}).rect;
  const core::ExerciseKind kinds[] = {core::ExerciseKind::hold(), core::ExerciseKind::scale(core::ScaleMode::Major),
                                      core::ExerciseKind::scale(core::ScaleMode::Minor), core::ExerciseKind::siren()};
  for (int i = 0; i < 4; ++i) {
    // A step of 136 px is a 124 px picture and a gap of 12; the fourth ends at 532 px.
    exercise_thumbnail(ui.painter(), Rect::from_min_size({thumbs.min.x + static_cast<float>(i) * 136.0F, thumbs.min.y},
                                                         {124.0F, 72.0F}),
                       kinds[i], p);
  }
}

void right_column(ui::Ui& ui, const Palette& p) {
  for (const std::optional<float> c : {std::optional<float>{-50.0F}, {0.0F}, {12.0F}, {50.0F}}) {
    caption(ui, p, "Cents " + cents_meter_label(c));
    paint_cents_meter(ui, c, p);
  }
  std::vector<DeviationPoint> points;
  // 91 points, two seconds apart, reach exactly the 180 s passed to the chart as its duration.
  for (int i = 0; i <= 90; ++i) {
    const double t = i * 2.0;
    // Two sines stay within ±65 cents. Every 17th point, from the sixth on, is lifted by 90, so
    // some leave the scale: the one at 10 s is near 116. That brings the clamping at the edge into
    // the picture.
    points.push_back({t, static_cast<float>(40.0 * std::sin(t / 13.0) + 25.0 * std::sin(t / 3.1) +
                                            (i % 17 == 5 ? 90.0 : 0.0))});
  }
  caption(ui, p, "Deviation · medium (±50)");
  paint_deviation_chart(ui, points, 180.0, 50.0F, 170.0F, p, "No data");
  caption(ui, p, "Deviation · no data");
  paint_deviation_chart(ui, {}, 0.0, 25.0F, 150.0F, p, "Нет данных");

  caption(ui, p, "Cover placeholders · song ids 1–8");
  // Two rows of 88 px tiles with 10 px between them; the step of 98 px below is the same sum.
  const Rect tiles = ui.allocate_exact_size({ui.available_width(), 2 * 88.0F + 10.0F}).rect;
  for (int i = 0; i < 8; ++i) {
    const float x = tiles.min.x + static_cast<float>(i % 4) * 98.0F;
    const float y = tiles.min.y + static_cast<float>(i / 4) * 98.0F;
    // No cover source and no path, so the tile falls back to the placeholder for the song id.
    cover_tile(ui, Rect::from_min_size({x, y}, {88.0F, 88.0F}), 12, nullptr, i + 1, std::nullopt, p);
  }
  // To the right of the four columns, to show that the pattern does not stretch with a wide tile.
  const Rect wide = Rect::from_min_size({tiles.min.x + 4 * 98.0F, tiles.min.y}, {130.0F, 40.0F});
  cover_tile(ui, wide, 8, nullptr, 42, std::nullopt, p);
  cover_tile(ui, wide.translate({0.0F, 50.0F}), 8, nullptr, 43, std::nullopt, p);
  cover_tile(ui, wide.translate({0.0F, 100.0F}), 8, nullptr, 44, std::nullopt, p);

}

// Keeps the scene as a member, so the lane position noted during rendering is still there for the
// probes afterwards.
struct Gallery final : shell::FrameHandler {
  Theme theme = Theme::Dark;
  Scene scene;
  void ui(shell::Frame& frame) override {
    ui::Context& ctx = frame.context;
    ui::apply_theme(ctx, theme);
    const Palette p = Palette::for_theme(theme);
    // The light picture uses solfège names and the other two letters, so both ways of naming notes
    // are seen.
    const NoteNames names = theme == Theme::Light ? NoteNames::Solfege : NoteNames::Letters;
    ui::panel(ctx, "kit-left", Rect{{0, 0}, {1000, static_cast<float>(kHeight)}}, p.bg, 24.0F, ui::Layout::top_down(),
              [&](ui::Ui& ui) { left_column(ui, scene, p, names); });
    ui::panel(ctx, "kit-right", Rect{{1000, 0}, {static_cast<float>(kWidth), static_cast<float>(kHeight)}}, p.bg, 24.0F,
              ui::Layout::top_down(), [&](ui::Ui& ui) { right_column(ui, p); });
  }
};

TEST(KitGallery, PaintsEveryGraphicInEachTheme) {
  const auto opened = gallery_test::open_hidden_shell();
  ASSERT_NE(opened, nullptr);
  shell::Shell& shell = *opened;
  std::filesystem::create_directories(TARLUMEN_KIT_GALLERY_DIR);

  const std::pair<Theme, const char*> themes[] = {
      {Theme::Dark, "dark"}, {Theme::Light, "light"}, {Theme::HighContrast, "high_contrast"}};
  for (const auto& [theme, name] : themes) {
    // A new gallery for each theme, so no lane position is carried over from the picture before.
    Gallery gallery;
    gallery.theme = theme;
    auto image = shell.render_offscreen(gallery, kWidth, kHeight, 4);
    ASSERT_TRUE(image.has_value()) << image.error().message();
    const std::string path = std::string(TARLUMEN_KIT_GALLERY_DIR) + "/kit_gallery_" + name + ".png";
    // Written before the colour checks, so the picture is there to look at when one of them fails.
    ASSERT_TRUE(shell::write_png(path, *image)) << path;
    std::cout << "kit gallery written to " << path << "\n";

    // The lane's background shows in a white-key band away from notes; the now line is the voice colour.
    const Palette p = Palette::for_theme(theme);
    // Rebuilds the lane's mapping from the stored rectangle with the same view and time it was
    // painted with; any difference would move the probe points.
    const LaneMap map{gallery.scene.lane, kView, kSongTime};
    // Pitch 74 is above the highest note of the song, 69. The octave jump from 62 does reach it,
    // from 19.05 to 19.20 s, so the point is taken close to the left edge, away from the jump.
    expect_colour(*image, {map.rect.min.x + 6.0F, map.pitch_to_y(74.0F)}, p.card, 2, "lane background");
    expect_colour(*image, {map.now_x(), map.pitch_to_y(74.0F)}, p.voice, 8, "now line");
    // Inside the 24 px margin of the left panel, where nothing else is painted.
    expect_colour(*image, {4.0F, 4.0F}, p.bg, 1, "panel");
  }
}

}  // namespace
}  // namespace tarlumen::app::kit
