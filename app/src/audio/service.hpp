// AudioService: the interface-side owner of everything that makes sound or listens - the
// audio engine, the analysis worker, the song clock and the capture-to-song clock fit - and of
// the short histories the screens read each frame (pitch frames, onsets, the input level).
// Started with the profile's settings, polled once per frame on the main thread, stopped by
// releasing it (engine first, then the analysis thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/analysis.hpp"
#include "settings.hpp"
#include "tarlumen/audio/clock.hpp"
#include "tarlumen/audio/device/host.hpp"
#include "tarlumen/audio/engine.hpp"
#include "tarlumen/core/repaint.hpp"

namespace tarlumen::app::audio {

enum class AudioNotice : std::uint8_t {
  StreamFailed = 0,
  SourceFailed = 1,
  AnalysisUnavailable = 2,
  AnalysisStopped = 3,
  DefaultDevicesUsed = 4,
};

struct AudioPollResult {
  std::vector<AudioNotice> notices;  // each value at most once
  bool source_ready = false;
  bool started = false;
  bool finished = false;
};

// "cannot start the audio engine" with the engine's error as its cause.
struct AudioServiceError {
  tarlumen::audio::AudioError cause;
  std::string message() const { return "cannot start the audio engine: " + cause.message(); }
};

// Copies of the engine's handles that the song clock and the analysis thread read.
struct EngineHandles {
  std::shared_ptr<tarlumen::audio::EngineShared> shared;
  std::optional<std::pair<std::shared_ptr<tarlumen::audio::CaptureStats>, std::uint32_t>> capture;  // with input rate
  std::uint32_t output_rate = 0;
};

class AudioService {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  static constexpr std::size_t kFrameHistory = 256;
  static constexpr std::size_t kOnsetHistory = 64;

  // host: none for the real audio layer. echo_cancel: remove the played song from the
  // microphone before pitch detection (off only to compare with it on).
  static std::expected<AudioService, AudioServiceError> start(const ProfileSettings& settings,
                                                              std::optional<float> noise_gate_dbfs, Repaint repaint,
                                                              tarlumen::audio::device::AudioHost* host = nullptr,
                                                              bool echo_cancel = true);

  AudioService(AudioService&&) noexcept = default;
  AudioService& operator=(AudioService&&) = delete;
  ~AudioService() = default;  // members go in the order below: engine first

  AudioPollResult poll() { return poll_at(std::chrono::steady_clock::now()); }
  AudioPollResult poll_at(Instant now);

  // One step of the poll, for each engine event and analysis message in turn.
  void handle_event(const tarlumen::audio::EngineEvent& event, AudioPollResult& result);
  void handle_message(const AnalysisMessage& message);

  std::vector<pitch::PitchFrame> frames;
  std::vector<std::pair<double, float>> onsets;  // (time_s, level_dbfs)
  std::pair<float, float> level{0.0f, -200.0f};  // (peak, dbfs)
  std::optional<double> last_pitch_time;
  std::optional<Instant> frames_taken_at;
  float noise_gate_dbfs = -50.0f;
  tarlumen::audio::SongClock song_clock;
  tarlumen::audio::ClockSync clock_sync;
  std::uint64_t underruns_seen = 0;
  bool analysis_stopped_reported = false;

 private:
  AudioService(tarlumen::audio::AudioEngine engine_in, std::uint32_t output_rate)
      : clock_sync(std::max<std::uint32_t>(output_rate, 1)), engine(std::move(engine_in)) {}
  std::vector<AudioNotice> notices_;
  Instant last_drift_report_{};

 public:
  // Released in reverse order: the engine, then its handles, then the analysis worker.
  std::optional<AnalysisWorker> analysis;
  EngineHandles engine_handles;
  tarlumen::audio::AudioEngine engine;
};

}  // namespace tarlumen::app::audio
