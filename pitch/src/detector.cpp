// The detector factory: validates through the core, builds YIN or MPM, logs the configuration.
#include "tarlumen/pitch/detector.hpp"

#include "tarlumen/core/log.hpp"
#include "tarlumen/pitch/mpm.hpp"
#include "tarlumen/pitch/yin.hpp"

namespace tarlumen::pitch {

// Turns an algorithm choice into a ready Detector and logs the settings it was built with.
// create() hands the configuration to Yin or Mpm and passes their DetectorError back unchanged, so
// the log line appears only after success. Both functions treat every value other than Yin as MPM,
// so a new algorithm needs a branch in each.
std::string_view algorithm_name(DetectorAlgorithm algorithm) {
  return algorithm == DetectorAlgorithm::Yin ? "yin" : "mpm";
}

namespace detector {

std::expected<std::unique_ptr<Detector>, DetectorError> create(DetectorAlgorithm algorithm,
                                                               const DetectorConfig& config) {
  std::unique_ptr<Detector> made;
  if (algorithm == DetectorAlgorithm::Yin) {
    auto yin = Yin::create(config);
    if (!yin) return std::unexpected(yin.error());
    made = std::move(*yin);
  } else {
    auto mpm = Mpm::create(config);
    if (!mpm) return std::unexpected(mpm.error());
    made = std::move(*mpm);
  }
  log::debug("tarlumen_pitch::detector", "pitch detector created",
             {{"algorithm", algorithm_name(algorithm)},
              {"sample_rate", config.sample_rate},
              {"window_size", config.window_size},
              {"min_hz", config.min_hz},
              {"max_hz", config.max_hz}});
  return made;
}

}  // namespace detector

}  // namespace tarlumen::pitch
