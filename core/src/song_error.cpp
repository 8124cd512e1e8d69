// SongError factories and display texts.
#include "tarlumen/core/song.hpp"

#include "tarlumen/core/text.hpp"

namespace tarlumen::core {

// Each factory sets the kind and just the fields that message() reads for that kind, so the two
// must be changed together.
SongError SongError::note_start(double value) {
  SongError e;
  e.kind = Kind::NoteStart;
  e.value = value;
  return e;
}

SongError SongError::note_duration(double value) {
  SongError e;
  e.kind = Kind::NoteDuration;
  e.value = value;
  return e;
}

SongError SongError::midi_pitch(std::int32_t pitch) {
  SongError e;
  e.kind = Kind::MidiPitch;
  e.pitch = pitch;
  return e;
}

SongError SongError::empty_phrase() {
  SongError e;
  e.kind = Kind::EmptyPhrase;
  return e;
}

// The index is zero-based and names the later element of the offending pair, as Phrase::create
// passes it.
SongError SongError::notes_overlap(std::size_t index) {
  SongError e;
  e.kind = Kind::NotesOverlap;
  e.index = index;
  return e;
}

SongError SongError::phrases_overlap(std::size_t index) {
  SongError e;
  e.kind = Kind::PhrasesOverlap;
  e.index = index;
  return e;
}

SongError SongError::no_vocal_tracks() {
  SongError e;
  e.kind = Kind::NoVocalTracks;
  return e;
}

SongError SongError::range_inverted(std::uint8_t low, std::uint8_t high) {
  SongError e;
  e.kind = Kind::RangeInverted;
  e.low = low;
  e.high = high;
  return e;
}

// Reads only the fields that belong to the kind. There is no default label; a kind outside the
// cases falls through to the general text at the end.
std::string SongError::message() const {
  switch (kind) {
    case Kind::NoteStart:
      // format_f64 spells out the special values, so a NaN start reads "note start NaN is not a
      // finite non-negative number".
      return "note start " + text::format_f64(value) + " is not a finite non-negative number";
    case Kind::NoteDuration:
      return "note duration " + text::format_f64(value) + " is not a finite positive number";
    case Kind::MidiPitch:
      return "midi pitch " + std::to_string(pitch) + " is out of range 0..=127";
    case Kind::EmptyPhrase:
      return "phrase has no notes";
    case Kind::NotesOverlap:
      return "notes are not ordered or overlap at index " + std::to_string(index);
    case Kind::PhrasesOverlap:
      return "phrases are not ordered or overlap at index " + std::to_string(index);
    case Kind::NoVocalTracks:
      return "song has no vocal tracks";
    case Kind::RangeInverted:
      // std::to_string promotes the bytes to int, so 72 and 60 appear as digits and not as
      // characters.
      return "vocal range low " + std::to_string(low) + " is above high " + std::to_string(high);
  }
  return "invalid song";
}

}  // namespace tarlumen::core
