// What the audio status chip shows, as plain values: the microphone state, the input device
// with its level while the analysis runs on it, and the audio error. The App fills it in each
// frame; the chip says what the user did with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "theme/choices.hpp"

namespace tarlumen::app::shell {

// Microphone state shown by the status chip; the names are the log values.
enum class MicStatus : std::uint8_t { Ready = 0, NoDevice = 1, Error = 2, Off = 3, Starting = 4 };

struct MicChip {
  MicStatus status = MicStatus::Off;
  Language language = Language::Ru;
  // The open input's name while the analysis thread runs on it; the popup's meter shows only then.
  std::optional<std::string> device;
  float peak = 0.0F;       // linear, 1 = full scale
  float dbfs = -200.0F;
  float noise_gate = -50.0F;  // dBFS
  std::optional<std::string> error;  // the audio service's error text, shown in the Error state
};

// What happened in the chip in this frame.
struct MicChipResult {
  bool audio_settings = false;  // the popup's "Audio settings" button was clicked
  bool meter_shown = false;     // the popup drew the input meter
};

}  // namespace tarlumen::app::shell

// The App keeps the microphone's state under the chip's name for it.
namespace tarlumen::app {
using shell::MicStatus;
}  // namespace tarlumen::app
