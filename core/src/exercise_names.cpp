// Exercise kind codes and ExerciseError display texts.
#include "tarlumen/core/exercise.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::core {

// Translates exercise kinds to and from their text codes, and builds and words exercise errors.
// code and from_code use the same four strings, so a change to one must be made in the other. Each
// ExerciseError factory sets the kind and the fields that message reads for that kind, so the two
// must stay in step.
std::string_view ExerciseKind::code() const {
  switch (type) {
    case Type::Hold: return "hold";
    case Type::Scale: return mode == ScaleMode::Major ? "scale_major" : "scale_minor";
    case Type::Siren: return "siren";
  }
  return "hold";
}

// Matches the whole code exactly, including case; anything else, empty text too, gives nullopt.
std::optional<ExerciseKind> ExerciseKind::from_code(std::string_view code) {
  if (code == "hold") return hold();
  if (code == "scale_major") return scale(ScaleMode::Major);
  if (code == "scale_minor") return scale(ScaleMode::Minor);
  if (code == "siren") return siren();
  return std::nullopt;
}

ExerciseError ExerciseError::parameter_out_of_range(std::string name, double value) {
  ExerciseError e;
  e.kind = Kind::ParameterOutOfRange;
  e.name = std::move(name);
  e.value = value;
  return e;
}

ExerciseError ExerciseError::range_too_narrow(std::uint8_t width, std::uint8_t required) {
  ExerciseError e;
  e.kind = Kind::RangeTooNarrow;
  e.width = width;
  e.required = required;
  return e;
}

ExerciseError ExerciseError::tonic_out_of_range(std::uint8_t tonic) {
  ExerciseError e;
  e.kind = Kind::TonicOutOfRange;
  e.tonic = tonic;
  return e;
}

ExerciseError ExerciseError::from_song(SongError error) {
  ExerciseError e;
  e.kind = Kind::Song;
  e.song = error;
  return e;
}

std::string ExerciseError::message() const {
  switch (kind) {
    case Kind::ParameterOutOfRange:
      // format_f64 drops the fraction of whole values, so a count passed as a double reads
      // naturally: "parameter repetitions = 13 is out of range".
      return "parameter " + name + " = " + text::format_f64(value) + " is out of range";
    case Kind::RangeTooNarrow:
      return "vocal range of " + std::to_string(width) + " semitones is too narrow, " +
             std::to_string(required) + " required";
    case Kind::TonicOutOfRange:
      return "tonic " + std::to_string(tonic) + " does not fit the vocal range";
    case Kind::Song:
      return song.message();
  }
  return "invalid exercise";
}

}  // namespace tarlumen::core
