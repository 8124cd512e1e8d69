/*
 * Turns typed failures into the text keys that the screens display. Each function is a plain
 * switch that keeps no state, and none has a default label, so an enum check by the compiler still
 * works when a kind is added. Values without a text of their own leave the switch and get the
 * general text after it.
 */
#include "app/error_text.hpp"

namespace tarlumen::app {

Text error_text_key(const workers::WorkerError& error) {
  using Kind = workers::WorkerError::Kind;
  switch (error.kind) {
    case Kind::Invalid:
      return Text::value_not_allowed;
    case Kind::Database:
      return Text::database_error;
    case Kind::NotFound:
      return Text::record_not_found;
    case Kind::DuplicateName:
      return Text::profile_name_taken;
    case Kind::SchemaTooNew:
      return Text::database_too_new;
    case Kind::Internal:
    // Both kinds share the general text, so the user cannot tell them apart.
    case Kind::Job:
      break;
  }
  return Text::internal_error;
}

Text start_error_text(game::StartFailure error) {
  switch (error) {
    case game::StartFailure::SourceFailed: return Text::could_not_play_audio_file;
    case game::StartFailure::StreamFailed: return Text::audio_unavailable;
    case game::StartFailure::AudioNotRunning: return Text::audio_not_running_check_devices;
  }
  // Reached only by a value outside the three enumerators, since each of those returns above.
  return Text::could_not_start_attempt_audio;
}

Text import_error_text(library::import::ImportError error) {
  using library::import::ImportError;
  switch (error) {
    case ImportError::MidiUnreadable: return Text::midi_file_unreadable;
    case ImportError::MidiDamaged: return Text::midi_file_damaged;
    case ImportError::TrackMissing: return Text::selected_track_not_in_file;
    case ImportError::TrackWithoutNotes: return Text::selected_track_has_no_notes;
    case ImportError::AudioNotFound: return Text::audio_file_not_found;
    case ImportError::AudioTypeUnsupported: return Text::unsupported_audio_format;
    case ImportError::AudioTooLarge: return Text::audio_file_too_large;
    case ImportError::TitleEmpty: return Text::enter_song_title;
    case ImportError::WriteFailed: return Text::song_files_not_writable;
    case ImportError::Internal: break;
  }
  return Text::internal_error;
}

Text root_error_text(library::RootError error) {
  switch (error) {
    // The only case leaves the switch for the return below, so any value gives the same text.
    case library::RootError::FolderNotFound: break;
  }
  return Text::folder_not_found;
}

}  // namespace tarlumen::app
