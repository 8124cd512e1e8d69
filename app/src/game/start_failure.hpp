// Why an attempt could not start, or stopped before its end: its audio source did not load,
// the output stream failed, or there was no audio service to play it. The details (a file
// that cannot be opened) go to the log where they happen; the kind is what the screens show.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarlumen::app::game {

enum class StartFailure : std::uint8_t { SourceFailed, StreamFailed, AudioNotRunning };

// The words of a failure in the logs ("session failed" reason).
constexpr std::string_view failure_words(StartFailure failure) {
  switch (failure) {
    case StartFailure::SourceFailed:
      return "audio source failed";
    case StartFailure::StreamFailed:
      return "audio stream failed";
    case StartFailure::AudioNotRunning:
      break;
  }
  return "audio is not running";
}

}  // namespace tarlumen::app::game
