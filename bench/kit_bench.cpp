// Painting a dense note lane once per frame: a 20,000-note song, 8 s visible, a trail of every
// analysed frame so far, into a null painter (the lane's own cost), the recording painter and
// the toolkit's shape list on a headless context (what a frame really pays, labels included).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <vector>

#include "kit/paint/note_lane.hpp"
#include "ui/theme.hpp"
#include "theme/fonts.hpp"
#include "ui/context.hpp"
#include "ui/recording_painter.hpp"
#include "ui/ui.hpp"

namespace {

using namespace tarlumen;
using namespace tarlumen::app;

// Paints the same moment of one dense song through three kinds of painter, so that differences
// between the results come from what receives the shapes. DenseLane builds the song, scores and
// trail once per benchmark run, before timing starts, and session() offers them to paint_note_lane
// with a fixed view and song time. NullPainter only counts calls, and its count runs on over the
// frames; the recording painter is emptied before each frame. The toolkit variant wraps the same
// call in a complete ImGui frame.
class NullPainter final : public ui::Painter {
 public:
  void rect_filled(ui::Rect, float, theme::Colour, std::uint8_t) override { ++shapes; }
  void rect_stroke(ui::Rect, float, ui::Stroke, ui::StrokeKind, std::uint8_t) override { ++shapes; }
  void circle_filled(ui::Vec2, float, theme::Colour) override { ++shapes; }
  void circle_stroke(ui::Vec2, float, ui::Stroke, ui::StrokeKind) override { ++shapes; }
  void polyline(std::span<const ui::Vec2>, ui::Stroke, bool) override { ++shapes; }
  void convex_filled(std::span<const ui::Vec2>, theme::Colour) override { ++shapes; }
  void text(ui::Vec2, ui::Family, float, theme::Colour, std::string_view, float) override { ++shapes; }
  // Made-up metrics that need no font: "la" at size 20 measures 2 * 20 / 2 = 20 wide and 24 high.
  // The width follows the number of bytes, not of characters.
  ui::Vec2 text_size(ui::Family, float size, std::string_view text, float) override {
    return {static_cast<float>(text.size()) * size / 2.0F, size * 1.2F};
  }
  float row_height(ui::Family, float size) override { return size * 1.2F; }
  void image(ui::TextureId, ui::Rect, ui::Rect, theme::Colour) override { ++shapes; }
  void image_rounded(ui::TextureId, ui::Rect, ui::Rect, theme::Colour, float, std::uint8_t) override { ++shapes; }
  void push_clip(ui::Rect) override {}
  void pop_clip() override {}
  std::uint64_t shapes = 0;
};

struct DenseLane {
  core::Track track;
  kit::FlatNotes index;
  std::vector<scoring::TrailPoint> trail;
  std::vector<scoring::NoteTarget> targets;
  // One entry per phrase: the position in targets of its first note. With 10 notes a phrase,
  // phrase 3 starts at 30.
  std::vector<std::size_t> first_target;
  // Halfway through the song, at the start of phrase 1000, so there are notes on both sides of
  // this moment.
  double song_time = 1000.0;

  DenseLane() {
    // 2,000 phrases of 10 notes: 0.08 s notes every 0.1 s, 2,000 s in all.
    std::vector<core::Phrase> phrases;
    for (int p = 0; p < 2000; ++p) {
      std::vector<core::Note> notes;
      for (int i = 0; i < 10; ++i) {
        const double start = (p * 10 + i) * 0.1;
        const auto kind = static_cast<core::NoteKind>((p + i) % 4);
        // Pitches run from 55 to 74, inside the 50 to 78 of kView, so no note is lost above or
        // below the lane.
        notes.push_back({"la", start, 0.08, kind, static_cast<std::uint8_t>(55 + (p * 7 + i * 3) % 20)});
      }
      // Has to come before the inner loop, while the size of targets is still the index of this
      // phrase's first note.
      first_target.push_back(targets.size());
      // Runs before notes is moved into the phrase below, since its size is still needed here.
      for (std::size_t i = 0; i < notes.size(); ++i) {
        scoring::NoteTarget t;
        t.phrase_index = static_cast<std::uint32_t>(p);
        t.note_index = static_cast<std::uint32_t>(i);
        t.scored = true;
        // A note of 0.08 s covers 8 analysis frames of 10 ms; 5 of them count as hit, so each note
        // is partly sung.
        t.expected_frames = 8;
        t.frames.hit_frames = 5;
        targets.push_back(t);
      }
      phrases.push_back(core::Phrase::create(std::move(notes)).value());
    }
    track = core::Track::create(std::move(phrases)).value();
    // Built from the finished track, so it has to follow the assignment above.
    index = kit::FlatNotes::build(track);
    // One point per 10-ms analysis frame up to the song time.
    for (int k = 0; k <= 100000; ++k) {
      scoring::TrailPoint pt;
      pt.time_s = k * 0.01;
      // One point in 50 is unvoiced, which interrupts the voice every half second.
      pt.voiced = k % 50 != 0;
      pt.sung_midi = 64.0F + 6.0F * static_cast<float>(std::sin(k * 0.013));
      pt.has_target = true;
      pt.target_midi = 64.0F;
      // The grade changes every 7 points: k = 0 to 6 give 0, 7 to 13 give 1, and at 42 it is back
      // to 0.
      pt.grade = static_cast<scoring::PitchGrade>(k / 7 % 6);
      trail.push_back(pt);
    }
  }

  // The result holds the address of track, so it must not outlive this object.
  kit::SessionView session() const {
    return {&track, {}, true, trail, kit::NoteScorerView{targets, first_target}};
  }
};

const kit::LaneView kView{8.0, 0.25F, 50.0F, 78.0F};
const ui::Rect kLane{{0.0F, 0.0F}, {1400.0F, 420.0F}};

void BM_NoteLaneNullPainter(benchmark::State& state) {
  const DenseLane lane;
  const theme::Palette palette = theme::Palette::for_theme(Theme::Dark);
  NullPainter painter;
  for (auto _ : state) {
    const std::uint64_t n = kit::paint_note_lane(painter, kLane, kView, lane.song_time, lane.session(), lane.index,
                                                 palette, NoteNames::Letters);
    benchmark::DoNotOptimize(n);
  }
  // The painter is never reset, so its total is divided by the number of frames.
  state.counters["shapes_per_frame"] = static_cast<double>(painter.shapes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NoteLaneNullPainter)->Unit(benchmark::kMicrosecond);

void BM_NoteLaneRecordingPainter(benchmark::State& state) {
  const DenseLane lane;
  const theme::Palette palette = theme::Palette::for_theme(Theme::Dark);
  ui::RecordingPainter painter;
  painter.shapes.reserve(8192);
  for (auto _ : state) {
    painter.shapes.clear();
    const std::uint64_t n = kit::paint_note_lane(painter, kLane, kView, lane.song_time, lane.session(), lane.index,
                                                 palette, NoteNames::Letters);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_NoteLaneRecordingPainter)->Unit(benchmark::kMicrosecond);

void BM_NoteLaneToolkitFrame(benchmark::State& state) {
  const DenseLane lane;
  ui::Context ctx;
  ui::install_fonts(ctx);
  ui::configure_toolkit(ctx);
  // With no window, the display size and frame time that a platform backend would supply are set
  // by hand. GetIO needs a current ImGui context, so this comes after ctx is created.
  ImGui::GetIO().DisplaySize = {1440, 480};
  ImGui::GetIO().DeltaTime = 1.0F / 60.0F;
  // Some ImGui versions assert in NewFrame that Space is mapped when keyboard navigation is on; no
  // backend fills the map here.
  ImGui::GetIO().KeyMap[ImGuiKey_Space] = 1;
  const theme::Palette palette = theme::Palette::for_theme(Theme::Dark);
  int vertices = 0;
  for (auto _ : state) {
    ctx.prepare_frame();
    ImGui::NewFrame();
    ui::panel(ctx, "lane", {{0, 0}, {1440, 480}}, palette.bg, 20, ui::Layout::top_down(), [&](ui::Ui& u) {
      // Moved by 20, the lane covers 20 to 1420 by 20 to 440 and stays within the 1440 by 480
      // display.
      kit::paint_note_lane(u.painter(), kLane.translate({20, 20}), kView, lane.song_time, lane.session(), lane.index,
                           palette, NoteNames::Letters);
    });
    ctx.end_frame();
    ImGui::Render();
    // The draw data is valid only after Render and until the next NewFrame, so the count is copied
    // out in each iteration; the last one is reported.
    vertices = ImGui::GetDrawData()->TotalVtxCount;
  }
  state.counters["vertices"] = vertices;
}
BENCHMARK(BM_NoteLaneToolkitFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
