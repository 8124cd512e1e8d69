// Fuzz target: the MIDI track list and the import of every track (at most a few) on arbitrary
// bytes; never a read past the data, and imported tracks must be well formed.
#include "fuzz_checks.hpp"
#include "tarlumen/formats/midi.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarlumen::formats;
  fuzz::silence_logs();
  const std::span<const std::uint8_t> bytes(data, size);
  const auto list = midi::list_tracks(bytes);
  if (!list) return 0;
  for (std::size_t i = 0; i < list->size() && i < 4; ++i) {
    fuzz::require((*list)[i].index == i);
    const auto imported = midi::import_track(bytes, i);
    if (!imported) continue;
    fuzz::check_track(imported->track);
    if (imported->bpm) fuzz::require(std::isfinite(*imported->bpm) && *imported->bpm > 0);
  }
  fuzz::require(!midi::import_track(bytes, list->size()).has_value());
  return 0;
}
