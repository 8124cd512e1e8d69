// Analyzer frame flow and the pitch smoother. process() allocates nothing: the window, the
// detector's buffers and the leak detector's buffers are all made in the constructor.
#include "tarlumen/pitch/analyzer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"
#include "tarlumen/pitch/level.hpp"

namespace tarlumen::pitch {

namespace {

constexpr std::string_view kTarget = "tarlumen_pitch::analyzer";

float hz_to_midi(float hz) { return 12.0f * std::log2(hz / 440.0f) + 69.0f; }
float midi_to_hz(float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); }

}  // namespace

std::optional<float> PitchSmoother::push(bool voiced, float midi) {
  std::optional<float> entry;
  if (voiced && std::isfinite(midi)) {
    unvoiced_run_ = 0;
    float x = midi;
    if (!reference_) {
      octave_jumps_ = 0;
      reference_ = x;
    } else {
      const float ref = *reference_;
      const float k = std::round((x - ref) / 12.0f);  // ties away from zero
      if (k == 0.0f || std::fabs(x - ref - 12.0f * k) > 0.7f) {
        octave_jumps_ = 0;
        reference_ = 0.2f * x + 0.8f * ref;
      } else {
        octave_jumps_ += 1;
        if (octave_jumps_ <= 2) {
          x -= 12.0f * k;
          reference_ = 0.2f * x + 0.8f * ref;
        } else {
          // The third jump in a row is a real change of register.
          octave_jumps_ = 0;
          reference_ = x;
        }
      }
    }
    entry = x;
  } else {
    octave_jumps_ = 0;
    if (unvoiced_run_ < 255) unvoiced_run_ += 1;
    if (unvoiced_run_ == 2) reference_.reset();
  }
  history_ = {history_[1], history_[2], entry};
  const std::optional<float>& mid = history_[1];
  if (!mid) return std::nullopt;
  if (!history_[0] || !history_[2]) return mid;
  const float a = *history_[0];
  const float b = *mid;
  const float c = *history_[2];
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

Analyzer::Analyzer(std::unique_ptr<Detector> detector, const AnalyzerConfig& config)
    : detector_(std::move(detector)),
      rate_(std::max<std::uint32_t>(detector_->sample_rate(), 1)),
      window_(std::max<std::size_t>(sat_int<std::size_t>(detector_->window_size()), 1), 0.0f),
      hop_(safe_clamp<std::uint64_t>(config.hop, 1, window_.size())),
      noise_gate_dbfs_(config.noise_gate_dbfs),
      confidence_threshold_(config.confidence_threshold),
      smoothing_(config.smoothing),
      leak_(rate_, window_.size()),
      echo_(rate_, EchoConfig{.enabled = config.echo_cancel}) {
  raw_window_.assign(window_.size(), 0.0f);
}

void Analyzer::set_noise_gate(float dbfs) {
  if (!std::isfinite(dbfs)) return;
  noise_gate_dbfs_ = dbfs;
  log::debug(kTarget, "analyzer noise gate changed", {{"noise_gate_dbfs", dbfs}});
}

void Analyzer::set_confidence_threshold(float value) {
  if (!std::isfinite(value)) return;
  confidence_threshold_ = std::clamp(value, 0.0f, 1.0f);
  log::debug(kTarget, "analyzer confidence threshold changed", {{"confidence_threshold", confidence_threshold_}});
}

void Analyzer::realign(std::uint64_t position) {
  if (position > clock_) echo_.skip(position - clock_);
  clock_ = std::max(clock_, position);
  fill_ = 0;
  smoother_.reset();
  previous_.reset();
}

std::size_t Analyzer::take(std::span<const float> input, std::span<const float> raw) {
  const std::size_t n = std::min(input.size(), window_.size() - fill_);
  std::copy_n(input.data(), n, window_.data() + fill_);
  std::copy_n(raw.data(), n, raw_window_.data() + fill_);
  fill_ += n;
  clock_ += n;
  return n;
}

std::optional<PitchFrame> Analyzer::make_frame() {
  const std::span<const float> window = window_;
  const std::uint64_t w = window_.size();
  PitchFrame frame;
  const std::uint64_t centre = clock_ - w + w / 2;
  frame.time_s = static_cast<double>(centre) / static_cast<double>(rate_);
  frame.level_dbfs = level_dbfs(window);
  // The leak check compares the microphone with the music: it reads the window before
  // cancelling, where the leak it judges is still whole (on the cleaned window the residual echo
  // of rests no longer correlates well enough and a third to two thirds of them came out voiced).
  const bool cancelling = echo_.active();
  const std::span<const float> leak_window = cancelling ? std::span<const float>(raw_window_) : window;
  const float leak_level = cancelling ? level_dbfs(leak_window) : frame.level_dbfs;

  // The frame stands for the window's centre: a voice that has ended before it (or not yet
  // begun) fills only part of the window, whose pitch is then unreliable, and is not there.
  // The margin keeps a steady sound at the gate, whose centre may be a little quieter, voiced.
  constexpr float kCentreMarginDb = 3.0f;
  const std::size_t centre_span = std::min<std::size_t>(hop_, w);
  const float centre_dbfs = level_dbfs(window.subspan(w / 2 - centre_span / 2, centre_span));
  const bool centre_quiet = noise_gate_dbfs_ - kCentreMarginDb > centre_dbfs;
  if (!(noise_gate_dbfs_ > frame.level_dbfs) && !centre_quiet) {
    if (const Detection pitch = detector_->detect(window)) {
      if (pitch->clarity >= confidence_threshold_) {
        // Most of the window was the music's echo: what the canceller leaves is residual echo.
        const bool echo = cancelling && frame.level_dbfs < leak_level - echo::kExplainedDb;
        if (echo) echo_rejections_ += 1;
        if (!echo && !leak_.check_frame(leak_window, leak_level, clock_)) {
          frame.hz = pitch->hz;
          frame.clarity = pitch->clarity;
        }
      } else {
        frame.clarity = pitch->clarity;
        if (frame.level_dbfs < playback::kQuietDbfs) leak_.learn_quiet_frame(leak_window, leak_level, clock_);
      }
    }
  }

  // Slide: keep the newest window - hop samples.
  std::memmove(window_.data(), window_.data() + hop_, (w - hop_) * sizeof(float));
  std::memmove(raw_window_.data(), raw_window_.data() + hop_, (w - hop_) * sizeof(float));
  fill_ = w - hop_;

  if (!smoothing_) return frame;
  const std::optional<float> smoothed = frame.hz ? smoother_.push(true, hz_to_midi(*frame.hz)) : smoother_.push(false, 0.0f);
  std::optional<PitchFrame> out = std::exchange(previous_, frame);
  if (out) out->hz = smoothed ? std::optional<float>(midi_to_hz(*smoothed)) : std::nullopt;
  return out;
}

}  // namespace tarlumen::pitch
