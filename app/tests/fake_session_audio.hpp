// A scripted audio seam for driving a GameSession without devices: pending frames, a song
// clock set by the test, a capture-to-song mapping by offset, the source status and a record
// of every load, command and unload.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/session_audio.hpp"

namespace tarlumen::app::testing {

namespace ta = tarlumen::audio;

// One command as the render callback would have received it.
struct SentCommand {
  enum class Kind : std::uint8_t { Play, Pause, TriggerClip, ScheduleClip, Other };
  Kind kind = Kind::Other;
  std::size_t clip = 0;
  ta::Bus bus = ta::Bus::Music;
  std::uint64_t song_frame = 0;
};

struct LoadCall {
  std::string kind;  // "file", "clip" or "silence"
  double start_s = 0.0;
  ta::Bus bus = ta::Bus::Music;
  std::uint64_t frames = 0;  // silence frames or clip samples
  std::filesystem::path path;
};

class FakeSessionAudio final : public game::SessionAudio {
 public:
  void take_frames(std::vector<pitch::PitchFrame>& into) override {
    into.assign(pending.begin(), pending.end());
    pending.clear();
    takes += 1;
  }
  void reset_song_timing() override { timing_resets += 1; }
  std::uint32_t output_rate() const override { return rate; }
  LoadResult load_file(const std::filesystem::path& path, double start_s,
                                                  ta::Bus bus) override {
    loads.push_back({"file", start_s, bus, 0, path});
    return loaded();
  }
  LoadResult load_clip(ta::AudioClip clip, double start_s, ta::Bus bus) override {
    loads.push_back({"clip", start_s, bus, clip.samples.size(), {}});
    return loaded();
  }
  LoadResult load_silence(std::uint64_t frames, double start_s, ta::Bus bus) override {
    loads.push_back({"silence", start_s, bus, frames, {}});
    return loaded();
  }
  void send(ta::RenderCommand command) override {
    SentCommand sent;
    if (std::holds_alternative<ta::RenderCommand::Play>(command.value)) sent.kind = SentCommand::Kind::Play;
    if (std::holds_alternative<ta::RenderCommand::Pause>(command.value)) sent.kind = SentCommand::Kind::Pause;
    if (const auto* t = std::get_if<ta::RenderCommand::TriggerClip>(&command.value)) {
      sent = {SentCommand::Kind::TriggerClip, t->clip, t->bus, 0};
    }
    if (const auto* s = std::get_if<ta::RenderCommand::ScheduleClip>(&command.value)) {
      sent = {SentCommand::Kind::ScheduleClip, s->clip, s->bus, s->song_frame};
    }
    commands.push_back(sent);
  }
  void unload() override {
    unloads += 1;
    status.reset();
  }
  std::optional<game::SourceStatus> source_status() const override { return status; }
  std::uint64_t song_frame() const override { return frame; }
  std::uint64_t underruns() const override { return underrun_count; }
  bool source_finished() const override { return finished; }
  double song_time_now() override { return now; }
  std::optional<double> song_time_at(double capture_s) const override {
    if (!song_offset) return std::nullopt;
    return capture_s + *song_offset;
  }

  std::size_t count(SentCommand::Kind kind) const {
    std::size_t n = 0;
    for (const auto& c : commands) n += c.kind == kind;
    return n;
  }
  // Adds a voiced (hz) or unvoiced (no hz) frame captured at capture_s.
  void add_frame(double capture_s, std::optional<float> hz) { pending.push_back({hz, capture_s, 0.9F, -20.0F}); }

  std::vector<pitch::PitchFrame> pending;
  std::uint32_t rate = 48000;
  std::optional<game::SourceStatus> status;
  std::uint64_t frame = 0;
  std::uint64_t underrun_count = 0;
  bool finished = false;
  double now = 0.0;
  std::optional<double> song_offset = 0.0;  // song time = capture time + offset; none: no mapping
  std::optional<ta::AudioError> load_error;
  std::vector<SentCommand> commands;
  std::vector<LoadCall> loads;
  int unloads = 0;
  int timing_resets = 0;
  int takes = 0;

 private:
  LoadResult loaded() const {
    if (load_error) return std::unexpected(*load_error);
    return {};
  }
};

}  // namespace tarlumen::app::testing
