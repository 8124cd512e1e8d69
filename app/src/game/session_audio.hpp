// What a singing attempt needs of the running audio: the pending pitch frames, the song clock
// and its capture-to-song mapping, and the transport it plays its source through. The App
// implements it over the audio service; tests drive a session through a fake. Interface thread
// only; no operation waits.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "tarlumen/audio/error.hpp"
#include "tarlumen/audio/rt/render.hpp"
#include "tarlumen/audio/shared.hpp"
#include "tarlumen/pitch/analyzer.hpp"

namespace tarlumen::app::game {

// The transport's current source.
struct SourceStatus {
  bool ready = false;               // enough audio is buffered to start
  std::uint64_t total_frames = 0;   // the whole source, 0 while the decoder does not know it
  std::uint32_t sample_rate = 0;    // of those frames
};

// What an attempt reads of one frame's audio poll.
struct SessionPoll {
  bool source_failed = false;  // a source failure notice
  bool stream_failed = false;  // a stream failure notice
  bool source_ready = false;   // a source-ready engine event arrived
  bool started = false;        // the transport reported Started
  bool finished = false;       // the transport reported Finished
};

class SessionAudio {
 public:
  virtual ~SessionAudio() = default;

  // Replaces `into` with the pending pitch frames, oldest first, empties the pending list and
  // stamps them taken now (the analysis keeps asking for repaints while that stamp is fresh).
  // `into` keeps its room.
  virtual void take_frames(std::vector<pitch::PitchFrame>& into) = 0;
  // Song time starts again from the next source: the transport timeline is emptied and the
  // song clock forgets its last reading.
  virtual void reset_song_timing() = 0;
  virtual std::uint32_t output_rate() const = 0;

  // Each loads a new source into the transport, paused at start_s on `bus`.
  using LoadResult = std::expected<void, tarlumen::audio::AudioError>;
  virtual LoadResult load_file(const std::filesystem::path& path, double start_s, tarlumen::audio::Bus bus) = 0;
  virtual LoadResult load_clip(tarlumen::audio::AudioClip clip, double start_s, tarlumen::audio::Bus bus) = 0;
  virtual LoadResult load_silence(std::uint64_t frames, double start_s, tarlumen::audio::Bus bus) = 0;
  // Queues a command for the render callback; a full ring drops it with a warning.
  virtual void send(tarlumen::audio::RenderCommand command) = 0;
  // Stops the current source's feeder and clears it; harmless without one.
  virtual void unload() = 0;
  // None while no source is loaded.
  virtual std::optional<SourceStatus> source_status() const = 0;

  // The render callback's counters: song frames played, output underruns, end of the source.
  virtual std::uint64_t song_frame() const = 0;
  virtual std::uint64_t underruns() const = 0;
  virtual bool source_finished() const = 0;

  // The song second heard now (never decreasing while the transport plays).
  virtual double song_time_now() = 0;
  // The song second playing at a capture-clock time; none while no mapping exists.
  virtual std::optional<double> song_time_at(double capture_s) const = 0;
};

}  // namespace tarlumen::app::game
