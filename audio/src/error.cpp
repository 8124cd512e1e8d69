// Display and diagnostic texts of AudioError.
#include "tarlumen/audio/error.hpp"

#include <cmath>
#include <cstdio>

#include "tarlumen/core/text.hpp"

namespace tarlumen::audio {
namespace {

// A float with no decimals (rounded to nearest, ties to even on the exact value).
std::string no_decimals(double v) {
  // Infinities and NaN have no digits to round, so they take the shared f64 formatter instead of
  // the C library's own spelling.
  if (!std::isfinite(v)) return text::format_f64(v);
  // The largest finite double needs 309 digits, so with a sign and the terminator 512 bytes hold
  // it without truncation.
  char buf[512];
  // For example, 599.6 becomes "600" and 2.5 becomes "2".
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

}  // namespace

std::string_view audio_error_kind_name(AudioError::Kind kind) {
  switch (kind) {
    case AudioError::Kind::Open: return "Open";
    case AudioError::Kind::UnsupportedFormat: return "UnsupportedFormat";
    case AudioError::Kind::Decode: return "Decode";
    case AudioError::Kind::TooLong: return "TooLong";
    case AudioError::Kind::DeviceNotFound: return "DeviceNotFound";
    case AudioError::Kind::NoDefaultDevice: return "NoDefaultDevice";
    case AudioError::Kind::Stream: return "Stream";
    case AudioError::Kind::Resample: return "Resample";
    case AudioError::Kind::InvalidParam: return "InvalidParam";
  }
  // Reached only by a value outside the enumerators; leaving out a default label lets compilers
  // warn when a new kind has no name here.
  return "Unknown";
}

std::string AudioError::message() const {
  switch (kind) {
    case Kind::Open: return "audio file cannot be opened: " + text;
    case Kind::UnsupportedFormat: return "audio format is not supported: " + text;
    case Kind::Decode: return "audio decoding failed: " + text;
    case Kind::TooLong:
      return "audio file is too long: " + no_decimals(seconds) + " s, limit " + no_decimals(limit) + " s";
    case Kind::DeviceNotFound: return "audio device not found: " + text;
    // Here the text sits inside the sentence: "output" gives "no default output device".
    case Kind::NoDefaultDevice: return "no default " + text + " device";
    case Kind::Stream: return "audio stream error: " + text;
    case Kind::Resample: return "resampler error: " + text;
    case Kind::InvalidParam: return "invalid parameter: " + text;
  }
  return text;
}

// Builds on the kind's name. TooLong shows its two numbers without first rounding them to whole
// seconds as message() does; the other kinds show their text in quotes.
std::string AudioError::debug_string() const {
  const std::string name(audio_error_kind_name(kind));
  if (kind == Kind::TooLong) {
    return name + " { seconds: " + text::format_f64(seconds) + ", limit: " + text::format_f64(limit) + " }";
  }
  return name + "(\"" + text + "\")";
}

}  // namespace tarlumen::audio
