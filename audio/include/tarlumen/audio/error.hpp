// AudioError: the one error type of the audio engine (devices, streams, decoding,
// resampling, parameters), with its display texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarlumen::audio {

struct AudioError {
  enum class Kind : std::uint8_t {
    Open = 0,
    UnsupportedFormat = 1,
    Decode = 2,
    TooLong = 3,
    DeviceNotFound = 4,
    NoDefaultDevice = 5,
    Stream = 6,
    Resample = 7,
    InvalidParam = 8,
  };

  Kind kind = Kind::InvalidParam;
  std::string text;     // payload of every variant but TooLong
  double seconds = 0;   // TooLong
  double limit = 0;     // TooLong

  static AudioError open(std::string text) { return {Kind::Open, std::move(text)}; }
  static AudioError unsupported_format(std::string text) { return {Kind::UnsupportedFormat, std::move(text)}; }
  static AudioError decode(std::string text) { return {Kind::Decode, std::move(text)}; }
  static AudioError too_long(double seconds, double limit) { return {Kind::TooLong, {}, seconds, limit}; }
  static AudioError device_not_found(std::string text) { return {Kind::DeviceNotFound, std::move(text)}; }
  // direction: "input" or "output"
  static AudioError no_default_device(std::string direction) { return {Kind::NoDefaultDevice, std::move(direction)}; }
  static AudioError stream(std::string text) { return {Kind::Stream, std::move(text)}; }
  static AudioError resample(std::string text) { return {Kind::Resample, std::move(text)}; }
  static AudioError invalid_param(std::string text) { return {Kind::InvalidParam, std::move(text)}; }

  // Display text, e.g. "audio file is too long: 2000 s, limit 1800 s".
  std::string message() const;
  // Diagnostic form naming the variant, e.g. `TooLong { seconds: 2000.4, limit: 1800 }`.
  std::string debug_string() const;

  friend bool operator==(const AudioError&, const AudioError&) = default;
};

std::string_view audio_error_kind_name(AudioError::Kind kind);

}  // namespace tarlumen::audio
