// Pitch detector interface: one window of mono samples in, at most one pitch estimate out.
// detector::create builds the MPM or YIN estimator over the shared FFT autocorrelation core.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarlumen::pitch {

struct DetectorConfig {
  std::uint64_t window_size = 2048;
  std::uint32_t sample_rate = 48000;
  float min_hz = 65.0f;
  float max_hz = 1100.0f;
};

enum class DetectorAlgorithm : std::uint8_t { Yin = 0, Mpm = 1 };

std::string_view algorithm_name(DetectorAlgorithm algorithm);  // "yin", "mpm"

struct Pitch {
  float hz = 0.0f;       // inside [min_hz, max_hz]
  float clarity = 0.0f;  // 0..1, how periodic the window is
};

// Absent: silence, invalid input, nothing periodic, or a frequency outside the range.
using Detection = std::optional<Pitch>;

struct DetectorError {
  enum class Kind : std::uint8_t { SampleRateTooLow, BadRange, WindowTooLong, WindowTooShort };
  Kind kind;
  std::string message() const;
};

// One detector per analysis thread: built on the caller's thread, then moved to the thread that
// uses it; never used from two threads at once.
class Detector {
 public:
  virtual ~Detector() = default;
  virtual std::uint32_t sample_rate() const = 0;
  virtual std::uint64_t window_size() const = 0;
  // Changes only the detector's own buffers; never allocates.
  virtual Detection detect(std::span<const float> window) = 0;
};

namespace detector {

// Logs DEBUG "pitch detector created" on success; a failure logs nothing here.
std::expected<std::unique_ptr<Detector>, DetectorError> create(DetectorAlgorithm algorithm,
                                                               const DetectorConfig& config);

}  // namespace detector

}  // namespace tarlumen::pitch
