// Voice analysis on its own thread ("tarlumen-analysis"): reads the capture ring, brings the
// input to 48 kHz, runs the analyzer and the onset detector, feeds the played music to the
// playback-leak check, and posts pitch frames, clock pairs, onsets, lost-input notices and
// level readings into a lock-free ring that the interface drains. The interface holds the
// AnalysisWorker, which sends commands and stops and joins the thread when dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tarlumen/audio/clock.hpp"
#include "tarlumen/audio/resample.hpp"
#include "tarlumen/audio/rt/capture.hpp"
#include "tarlumen/audio/rt/render.hpp"
#include "tarlumen/audio/rt/ring.hpp"
#include "tarlumen/audio/shared.hpp"
#include "tarlumen/core/repaint.hpp"
#include "tarlumen/pitch/analyzer.hpp"
#include "tarlumen/pitch/detector.hpp"
#include "tarlumen/pitch/onset.hpp"

namespace tarlumen::app::audio {

inline constexpr std::uint32_t kAnalysisRate = 48000;
inline constexpr std::size_t kMessageRingCapacity = 4096;
inline constexpr std::size_t kAnalysisCommandCapacity = 64;
inline constexpr std::size_t kAnalysisReadSamples = 2048;
inline constexpr std::size_t kResamplePieceFrames = 1024;

struct AnalysisCommand {
  struct SetNoiseGate {
    float dbfs = 0;
  };
  struct SetConfidence {
    float value = 0;
  };
  struct SetOnsets {
    bool on = false;
  };
  struct Stop {};
  using Value = std::variant<SetNoiseGate, SetConfidence, SetOnsets, Stop>;
  Value value;

  std::string debug_string() const;  // SetOnsets(true), Stop, ...
};

struct AnalysisMessage {
  struct Pitch {
    pitch::PitchFrame frame;
  };
  // The same pair the clock fit takes (capture and device seconds).
  using ClockPair = tarlumen::audio::ClockPair;
  struct Onset {
    double time_s = 0;
    float level_dbfs = 0;
  };
  struct InputLost {
    std::uint64_t frames = 0;
  };
  struct Level {
    float peak = 0;
    float dbfs = 0;
  };
  using Value = std::variant<Pitch, ClockPair, Onset, InputLost, Level>;
  Value value;
};

// An error with an optional cause; shown as "text: cause".
struct AnalysisError {
  std::string text;
  std::optional<std::string> cause;
  std::string message() const { return cause ? text + ": " + *cause : text; }
};

// Where the pipeline posts its messages.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void push(AnalysisMessage message) = 0;
};

// Clock sources of the engine: its shared counters, and its capture statistics with the
// input rate when it has an input.
struct ClockSources {
  std::shared_ptr<tarlumen::audio::EngineShared> shared;
  std::shared_ptr<tarlumen::audio::CaptureStats> capture_stats;  // null without input
  std::uint32_t input_rate = 0;
  std::uint32_t output_rate = 0;
};

class AnalysisPipeline {
 public:
  static std::expected<AnalysisPipeline, AnalysisError> create(std::uint32_t input_rate,
                                                               const pitch::AnalyzerConfig& config,
                                                               pitch::DetectorAlgorithm algorithm);

  // One block of raw input with the frames lost before it.
  void process(std::span<const float> block, std::uint64_t lost, MessageSink& sink);
  void set_onsets(bool on) { onsets_enabled_ = on; }

  pitch::Analyzer& analyzer() { return analyzer_; }
  std::uint32_t input_rate() const { return input_rate_; }
  std::uint64_t input_frames() const { return input_frames_; }
  double resampler_delay_s() const { return resampler_delay_s_; }
  bool has_resampler() const { return resampler_.has_value(); }
  std::size_t resampled_capacity() const { return resampled_.capacity(); }

 private:
  AnalysisPipeline(pitch::Analyzer analyzer, pitch::OnsetDetector onsets, std::uint32_t input_rate)
      : analyzer_(std::move(analyzer)), onsets_(onsets), input_rate_(input_rate) {}
  void realign();
  void meter(std::span<const float> block, MessageSink& sink);

  pitch::Analyzer analyzer_;
  std::optional<tarlumen::audio::Resampler> resampler_;
  std::vector<float> resampled_;
  double resampler_delay_s_ = 0;
  pitch::OnsetDetector onsets_;
  double level_sum_ = 0;
  std::uint32_t level_count_ = 0;
  float level_peak_ = 0;
  std::uint32_t level_interval_ = 1;
  std::uint64_t input_frames_ = 0;
  std::uint32_t input_rate_ = 0;
  bool onsets_enabled_ = false;
};

// The cells shared by the worker and its thread.
struct AnalysisCells {
  std::atomic<bool> stop{false};
  std::atomic<bool> repaint_wanted{false};
  std::atomic<bool> finished{false};
  std::atomic<std::uint64_t> dropped_messages{0};
};

class AnalysisWorker {
 public:
  static std::expected<AnalysisWorker, AnalysisError> spawn(tarlumen::audio::CaptureReader capture,
                                                            std::optional<tarlumen::audio::MusicReference> music,
                                                            ClockSources clocks, const pitch::AnalyzerConfig& config,
                                                            pitch::DetectorAlgorithm algorithm, Repaint repaint);

  AnalysisWorker(AnalysisWorker&&) noexcept = default;
  AnalysisWorker& operator=(AnalysisWorker&&) = delete;
  ~AnalysisWorker() { shutdown(); }

  // Never blocks: a full command ring drops the command with a warning.
  void send(AnalysisCommand command);
  std::optional<AnalysisMessage> try_recv() { return messages_.try_pop(); }
  void set_repaint_wanted(bool on) { cells_->repaint_wanted.store(on, std::memory_order_relaxed); }
  bool repaint_wanted() const { return cells_->repaint_wanted.load(std::memory_order_relaxed); }
  std::uint64_t dropped_messages() const { return cells_->dropped_messages.load(std::memory_order_relaxed); }
  // Whether the thread has ended (by itself or after a stop).
  bool finished() const { return !thread_.joinable() || cells_->finished.load(std::memory_order_acquire); }
  // Sets the stop flag and joins the thread.
  void shutdown();

 private:
  AnalysisWorker() = default;
  tarlumen::audio::Consumer<AnalysisMessage> messages_;
  tarlumen::audio::Producer<AnalysisCommand> commands_;
  std::shared_ptr<AnalysisCells> cells_;
  std::thread thread_;
};

}  // namespace tarlumen::app::audio
