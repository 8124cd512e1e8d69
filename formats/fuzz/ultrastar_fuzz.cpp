// Fuzz target: the UltraStar reader on arbitrary bytes; a song it accepts must be well formed
// and survive a JSON round trip.
#include "fuzz_checks.hpp"
#include "tarlumen/formats/ultrastar.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarlumen::formats;
  fuzz::silence_logs();
  const auto parsed = ultrastar::parse_ultrastar({data, size}, "/song");
  if (parsed) {
    fuzz::check_round_trip(parsed->song, "/song");
    fuzz::require(parsed->warnings.size() <= WarningCollector::kLimit + 1);
  }
  return 0;
}
