// Fuzz target: the JSON song reader on arbitrary bytes; what it accepts must be written and
// read back as the same song.
#include "fuzz_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarlumen::formats;
  fuzz::silence_logs();
  const auto song = json::read_song({data, size}, "/song");
  if (song) {
    fuzz::check_round_trip(*song, "/song");
    const auto text = json::write_song(*song, "/song");
    const auto back = json::read_song({reinterpret_cast<const std::uint8_t*>(text->data()), text->size()}, "/song");
    fuzz::require(back.has_value());
    const bool paths_survive = fuzz::survives(song->audio(), "/song") && fuzz::survives(song->instrumental(), "/song") &&
                               fuzz::survives(song->vocals(), "/song") && fuzz::survives(song->meta().cover, "/song") &&
                               fuzz::survives(song->meta().background, "/song");
    if (paths_survive) fuzz::require(*back == *song);
  }
  return 0;
}
