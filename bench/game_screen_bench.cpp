// One drawn frame of the game's main view into a recording painter for a dense song: 20 notes
// on screen, a full voice trail and 8 phrase popups.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/session.hpp"
#include "screens/game/game_screen.hpp"
#include "screens/game/main_view.hpp"
#include "ui/recording_painter.hpp"
#include "ui/ui.hpp"

namespace {

using namespace tarlumen;
using namespace tarlumen::app;

// Draws one hand-built moment of a game session over and over and times the drawing. dense_screen
// fills a song, a voice trail and popups around song time 300 s, sets the session to Running
// directly and hands it to a GameScreen. The benchmark builds that screen once, outside the timed
// loop, and passes it to main_view in each iteration. Nothing here advances the session between
// iterations, so they all start from the same state.
std::unique_ptr<screens::game::GameScreen> dense_screen() {
  // 0.3-s notes every 0.3 s: 20 notes across the 6-s lane; 600 s of song.
  std::vector<core::Phrase> phrases;
  for (int p = 0; p < 200; ++p) {
    std::vector<core::Note> notes;
    for (int i = 0; i < 10; ++i) {
      // Starts are 0.3 s apart and a note lasts 0.28 s, so neighbours leave a 0.02-s gap. Phrase
      // 100 starts at (100 * 10 + 0) * 0.3 = 300 s, the moment that is drawn.
      notes.push_back({"la", (p * 10 + i) * 0.3, 0.28, core::NoteKind::Normal,
                       static_cast<std::uint8_t>(55 + (p * 7 + i * 3) % 14)});
    }
    phrases.push_back(core::Phrase::create(std::move(notes)).value());
  }
  std::vector<core::Track> tracks;
  tracks.push_back(core::Track::create(std::move(phrases)).value());
  core::SongMeta meta;
  meta.title = "Dense";
  meta.artist = "Bench";
  auto song = std::make_shared<const core::Song>(core::Song::create(std::move(meta), {}, std::move(tracks)).value());
  game::GameSession s =
      game::GameSession::create({game::SessionTarget::song(song, 1), 0.0, false, core::Difficulty::Medium}, 0);
  s.state = game::SessionState::Running;
  s.last_song_time_s = 300.0;
  const std::size_t capacity = s.trail_capacity();
  for (std::size_t k = 0; k < capacity; ++k) {
    // The points end just before the song time: the last one, k = capacity - 1, lies at 300.0 - 1
    // * 0.01 = 299.99 s.
    const double t = 300.0 - static_cast<double>(capacity - k) * 0.01;
    s.trail.push_back({k % 50 != 0, 62.0F + 5.0F * static_cast<float>(std::sin(k * 0.013)), true, 62.0F,
                       static_cast<scoring::PitchGrade>(k / 7 % 6), 0.0F, t});
  }
  for (int i = 0; i < 8; ++i) s.popups.push_back({299.0 + i * 0.12, static_cast<scoring::PhraseGrade>(i % 5)});
  return screens::game::GameScreen::create(std::move(s), 1.0);
}

void BM_GameMainViewRecordingPainter(benchmark::State& state) {
  const auto screen = dense_screen();
  ui::RecordingPainter painter;
  painter.shapes.reserve(16384);
  std::uint64_t notes = 0;
  for (auto _ : state) {
    // Without this the list would grow with each iteration, and the shapes counter, read after the
    // loop, would no longer describe a single frame.
    painter.shapes.clear();
    ui::Ui ui(nullptr, painter, {{16.0F, 8.0F}, {1264.0F, 712.0F}}, ui::Layout::top_down());
    const screens::game::MainViewOutput out = screens::game::main_view(ui, {screen.get(), Language::En, NoteNames::Letters});
    notes = out.visible_notes;
    benchmark::DoNotOptimize(out);
  }
  state.counters["visible_notes"] = static_cast<double>(notes);
  state.counters["shapes"] = static_cast<double>(painter.shapes.size());
}
BENCHMARK(BM_GameMainViewRecordingPainter)->Unit(benchmark::kMicrosecond);

}  // namespace

