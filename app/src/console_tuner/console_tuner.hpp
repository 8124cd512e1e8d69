// The console tuner: the microphone's pitch on one terminal line, rewritten in place every
// 50 ms, without a window or the database. Ctrl+C ends it; an error returns to main.
#pragma once

#include <chrono>
#include <cstdio>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "audio/analysis.hpp"
#include "tarlumen/audio/device/host.hpp"
#include "tarlumen/audio/engine.hpp"

namespace tarlumen::app::console_tuner {

inline constexpr const char* kLogTarget = "tarlumen_app::console_tuner";

// An error with its cause, shown as "text: cause".
struct ConsoleTunerError {
  std::string text;
  std::optional<std::string> cause;
  std::string message() const { return cause ? text + ": " + *cause : text; }
};

// What a test replaces: the audio layer, the output stream, the round period, and a hook run
// at the start of every round with the running engine and analysis worker.
struct RunDeps {
  tarlumen::audio::device::AudioHost* host = nullptr;  // none: the real audio layer
  std::FILE* out = stdout;
  std::chrono::milliseconds period{50};
  std::function<void(tarlumen::audio::AudioEngine&, audio::AnalysisWorker&)> each_round;
};

// The whole mode; it returns only with an error.
std::expected<void, ConsoleTunerError> run(const RunDeps& deps = {});

// "A4     +0 ct [----------o----------]   -20.0 dBFS" or "--           [----------|----------]  -200.0 dBFS":
// 49 single-byte characters while the level fits in 7; the bar starts at column 13.
std::string status_line(bool voiced, float midi, float level);

// "[", 21 cells of 5 cents with "|" in the middle, "]"; voiced, the cell of `cents` (within
// ±50) is "o".
std::string cents_bar(bool voiced, float cents);

}  // namespace tarlumen::app::console_tuner
