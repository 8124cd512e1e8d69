// One interface frame of a singing attempt: GameSession::tick over a five-minute song with a
// scripted audio seam that delivers two pitch frames per tick (20 ms of song), the voice trail
// full from the start, so the tick drops its oldest quarter now and then. The run walks the song
// once; it fails when a tick after the first allocates.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/session.hpp"
#include "tarlumen/testing/alloc_counter.hpp"

namespace {

using namespace tarlumen;
namespace game = tarlumen::app::game;

// Phrases of eight 0.5-s notes every 0.6 s, over 300 s.
std::shared_ptr<const core::Song> five_minute_song() {
  std::vector<core::Phrase> phrases;
  for (int p = 0; p < 62; ++p) {
    std::vector<core::Note> notes;
    for (int i = 0; i < 8; ++i) {
      const double start = 0.5 + (p * 8 + i) * 0.6;
      notes.push_back({"la", start, 0.5, core::NoteKind::Normal, static_cast<std::uint8_t>(55 + (p * 3 + i * 2) % 12)});
    }
    phrases.push_back(core::Phrase::create(std::move(notes)).value());
  }
  std::vector<core::Track> tracks;
  tracks.push_back(core::Track::create(std::move(phrases)).value());
  return std::make_shared<const core::Song>(core::Song::create({}, std::nullopt, std::move(tracks)).value());
}

// Song time advances 20 ms per tick; each tick delivers the two frames of those 20 ms, sung
// near the note with a little vibrato. Capture time and song time coincide.
class TwoFramesPerTick final : public game::SessionAudio {
 public:
  explicit TwoFramesPerTick(const core::Track& track) {
    for (const auto& phrase : track.phrases()) {
      for (const auto& note : phrase.notes()) notes_.push_back(&note);
    }
  }
  void take_frames(std::vector<pitch::PitchFrame>& into) override {
    into.clear();
    for (int k = 0; k < 2; ++k) {
      const double t = clock_ + 0.01 * k;
      while (next_ < notes_.size() && notes_[next_]->end() <= t) ++next_;
      const float midi = next_ < notes_.size() ? static_cast<float>(notes_[next_]->midi) : 60.0F;
      const float sung = midi + 0.3F * static_cast<float>(std::sin(t * 30.0));
      into.push_back({440.0F * std::exp2((sung - 69.0F) / 12.0F), t, 0.9F, -20.0F});
    }
    clock_ += 0.02;
  }
  void reset_song_timing() override {}
  std::uint32_t output_rate() const override { return 48000; }
  LoadResult load_file(const std::filesystem::path&, double, audio::Bus) override { return {}; }
  LoadResult load_clip(audio::AudioClip, double, audio::Bus) override { return {}; }
  LoadResult load_silence(std::uint64_t, double, audio::Bus) override { return {}; }
  void send(audio::RenderCommand) override { sent_ += 1; }
  void unload() override {}
  std::optional<game::SourceStatus> source_status() const override { return game::SourceStatus{true, 0, 48000}; }
  std::uint64_t song_frame() const override { return static_cast<std::uint64_t>(clock_ * 48000.0); }
  std::uint64_t underruns() const override { return 0; }
  bool source_finished() const override { return false; }
  double song_time_now() override { return clock_; }
  std::optional<double> song_time_at(double capture_s) const override { return capture_s; }

 private:
  std::vector<const core::Note*> notes_;
  std::size_t next_ = 0;
  double clock_ = 0.0;
  std::uint64_t sent_ = 0;
};

constexpr std::int64_t kTicks = 14900;  // 298 s: the song's end is not reached

void BM_GameSessionTick(benchmark::State& state) {
  auto song = five_minute_song();
  game::GameSession session = game::GameSession::create(
      {game::SessionTarget::song(song, 1), 0.0, false, core::Difficulty::Medium}, 0);
  TwoFramesPerTick audio(song->main_track());
  (void)session.load_source(audio);
  session.tick(audio, {.source_ready = true});
  session.tick(audio, {.started = true});
  session.enable_sync_clicks();
  scoring::TrailPoint old;
  old.time_s = -1.0;
  session.trail.assign(session.trail_capacity(), old);
  session.tick(audio, {});  // the first tick

  std::size_t allocations = 0;
  {
    const tarlumen::testing::CountAllocations counter;
    for (auto _ : state) session.tick(audio, {});
    allocations = counter.allocations();
  }
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["trail"] = static_cast<double>(session.trail.size());
  state.counters["score"] = static_cast<double>(session.scorer.live().score);
  if (session.state != game::SessionState::Running) state.SkipWithError("the attempt stopped early");
  if (allocations != 0) state.SkipWithError("a tick after the first allocated");
}
BENCHMARK(BM_GameSessionTick)->Iterations(kTicks)->Unit(benchmark::kMicrosecond);

}  // namespace
