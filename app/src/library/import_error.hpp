// Why a MIDI import or the read of its track list failed. The details (a file system message,
// the converter's reason) go to the log where they happen; the kind is what the dialog shows.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarlumen::app::library::import {

enum class ImportError : std::uint8_t {
  TitleEmpty,
  MidiUnreadable,
  MidiDamaged,
  TrackMissing,
  TrackWithoutNotes,
  AudioTypeUnsupported,
  AudioNotFound,
  AudioTooLarge,
  WriteFailed,
  Internal,  // the job never answered
};

// The words of a failure in the logs ("task failed" error).
constexpr std::string_view error_words(ImportError error) {
  switch (error) {
    case ImportError::TitleEmpty: return "song title is empty";
    case ImportError::MidiUnreadable: return "MIDI file cannot be read";
    case ImportError::MidiDamaged: return "MIDI file is damaged or not supported";
    case ImportError::TrackMissing: return "the selected MIDI track does not exist";
    case ImportError::TrackWithoutNotes: return "the selected MIDI track has no notes";
    case ImportError::AudioTypeUnsupported: return "audio file type is not supported";
    case ImportError::AudioNotFound: return "audio file not found";
    case ImportError::AudioTooLarge: return "audio file is too large";
    case ImportError::WriteFailed: return "song files cannot be written";
    case ImportError::Internal: break;
  }
  return "internal error";
}

}  // namespace tarlumen::app::library::import
