// Playback-leak rejection: decides whether a confident microphone window is only the played music
// arriving through the air. The last 0.25 s of the music (mid, side, left, right), decimated to
// 6000 Hz, is searched for a segment that correlates with the decimated window; on quiet input a
// 12-band spectral test with per-band leak levels learned from earlier frames decides the rest.
//
// Ring invariant: each ring is mirrored (value at p and p + 1500), so the 1500 newest values lie
// contiguously at write_pos .. write_pos + 1499, oldest first, and every segment of the search
// stays inside the 3000 stored values.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tarlumen/pitch/fft.hpp"

namespace tarlumen::pitch {

namespace playback {

inline constexpr std::uint32_t kRate = 6000;       // decimated rate of reference and microphone
inline constexpr std::size_t kRingLen = 1500;      // 0.25 s at 6000 Hz
inline constexpr std::size_t kBandFftLen = 256;
inline constexpr std::size_t kBands = 12;
inline constexpr float kQuietDbfs = -38.0f;

// Phase-accumulator decimation to 6000 Hz: each output is the plain mean of the inputs since the
// previous output (a non-finite input counts as 0).
struct Decimator {
  std::uint64_t phase = 0;
  float sum = 0.0f;
  std::uint32_t count = 0;

  // Returns true and sets `out` when this input completes an output value.
  bool push(float x, std::uint32_t rate, float& out) {
    phase += kRate;
    count += 1;
    sum += std::isfinite(x) ? x : 0.0f;
    if (phase < rate) return false;
    out = sum / static_cast<float>(count);
    phase -= rate;
    sum = 0.0f;
    count = 0;
    return true;
  }
};

struct ReferenceRing {
  std::vector<float> samples = std::vector<float>(2 * kRingLen, 0.0f);
  std::size_t write_pos = 0;
  std::uint64_t nonzero = 0;  // ring positions (of 1500) holding a value other than 0.0
  Decimator decimator;

  void append(float value);
  // The 1500 newest values, oldest first.
  std::span<const float> window() const { return {samples.data() + write_pos, kRingLen}; }
};

enum class Verdict : std::uint8_t { None, Weak, Strong };

struct Correlation {
  Verdict verdict = Verdict::None;
  float score = 0.0f;     // best squared normalised correlation
  std::uint64_t lag = 0;  // alignment g of the best score inside the ring window
};

// Squared normalised cross-correlation of the mean-free `mic` (energy mic_energy) against every
// n-long segment of the 1500-value ring window, newest alignment first.
Correlation correlate(std::span<const float> mic, float mic_energy, std::span<const float> ring_window,
                      float level_dbfs, bool recent_leak);

using BandEnergies = std::array<float, kBands>;
// Power of each bin of the 256-point band spectrum (bins 3 ... 127 lie inside the bands).
using BinPowers = std::array<float, kBandFftLen / 2>;

// Hann-windowed 256-point spectrum of a block, summed into 12 bands.
class BandAnalyser {
 public:
  BandAnalyser();
  // The last min(size, 256) samples of `block`; 12 zeros when the transform is missing.
  BandEnergies band_energies(std::span<const float> block);
  // The same, also keeping the power of every bin of the bands in `bins` (others left as given).
  BandEnergies band_energies(std::span<const float> block, BinPowers& bins);

 private:
  std::array<float, kBandFftLen> hann_{};
  std::optional<RealFft> fft_;
};

// The band edges in bins of 6000 / 256 Hz.
inline constexpr std::array<std::size_t, kBands + 1> kBandEdges = {3, 4, 6, 8, 11, 15, 21, 29, 40, 55, 76, 104, 128};

// A band gain may rise only when the microphone's spectrum follows the reference's at least this
// closely (see spectrum_shape_correlation): leaked music is the reference through a smooth
// loudspeaker and room response, a voice has partials and formants of its own.
inline constexpr double kMinShapeCorrelation = 0.8;

// Pearson correlation of the log bin powers of the microphone and of the reference over the bins
// of the bands (3 ... 127). Bins where both sides are negligible (the reference below 1e-6 of its
// mean bin power and the microphone below the same share of its own) do not take part; 0 when
// fewer than three bins do or either side is flat. mic_total and ref_total: the band totals.
double spectrum_shape_correlation(const BinPowers& mic, double mic_total, const BinPowers& ref, double ref_total);

}  // namespace playback

struct LastLeak {
  std::uint64_t position = 0;  // analyzer sample clock of the frame
  float level_dbfs = 0.0f;
};

class PlaybackLeakDetector {
 public:
  // rate: the analyzer's sample rate; window: its window length (room for the decimated window).
  PlaybackLeakDetector(std::uint32_t rate, std::size_t window);

  // Interleaved stereo frames (left, right) at the output device's rate.
  void push_reference(std::span<const float> interleaved, std::size_t frames, std::uint32_t rate);

  // true: the frame is leaked music.
  bool check_frame(std::span<const float> window, float level_dbfs, std::uint64_t clock);
  // Learns band gains from a quiet, unconfident frame (which most likely hears only the music).
  void learn_quiet_frame(std::span<const float> window, float level_dbfs, std::uint64_t clock);

  // Steps of check_frame, public so that tests can drive them directly.
  // Decimates the window into mic() and removes its mean; false when the frame cannot be compared.
  bool prepare_mic(std::span<const float> window, float& energy);
  // Spectral leak test against the learned band gains, then learning (when best_score >= 0.09):
  // falling gains always, rising ones and first measurements only while the frame's band shape
  // follows the reference's, so that a quiet voice heard over unrelated music is not learned
  // as leaked music.
  bool check_spectrum(float best_score, std::uint64_t best_lag, float up_step, float down_step);
  std::span<const float> mic() const { return mic_; }

  // State, for the analyzer's owner and for tests.
  const std::array<float, playback::kBands>& gain_db() const { return gain_db_; }
  const std::array<std::uint16_t, playback::kBands>& gain_count() const { return gain_count_; }
  std::uint64_t rejections() const { return rejections_; }
  const std::optional<LastLeak>& last_leak() const { return last_leak_; }
  const playback::ReferenceRing& ring(std::size_t index) const { return rings_[index]; }  // mid, side, left, right

 private:
  enum Channel : std::uint8_t { Mid = 0, Side = 1, Left = 2, Right = 3 };

  bool reject(std::string_view channel, int found, float level_dbfs);

  std::uint32_t rate_;
  std::array<playback::ReferenceRing, 4> rings_;
  std::vector<float> mic_;
  playback::BandAnalyser bands_;
  std::array<float, playback::kBands> gain_db_{};
  std::array<std::uint16_t, playback::kBands> gain_count_{};
  std::uint64_t rejections_ = 0;
  std::optional<LastLeak> last_leak_;
};

}  // namespace tarlumen::pitch
