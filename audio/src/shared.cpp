// Bus names, default gains and the gain sanitising rule.
#include "tarlumen/audio/shared.hpp"

#include <cmath>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen::audio {

// Names the buses and holds the rules for their gains: what each starts from, how a requested
// value is limited and how it is stored. BusGains::set limits before storing, so get and all
// return stored values without checking them again.
std::string_view bus_name(Bus bus) {
  switch (bus) {
    case Bus::Music: return "Music";
    case Bus::Voice: return "Voice";
    case Bus::Metronome: return "Metronome";
    case Bus::Effects: return "Effects";
  }
  return "Unknown";
}

float default_bus_gain(Bus bus) { return bus == Bus::Voice ? 0.5f : 1.0f; }

float sanitize_gain(float gain) {
  // Tested before the clamp so that +infinity gives silence rather than max_bus_gain; NaN also
  // becomes 0.
  if (!std::isfinite(gain)) return 0.0f;
  return safe_clamp(gain, 0.0f, max_bus_gain);
}

float BusGains::set(Bus bus, float gain) {
  const float v = sanitize_gain(gain);
  switch (bus) {
    case Bus::Music: music.store(v); break;
    case Bus::Voice: voice.store(v); break;
    case Bus::Metronome: metronome.store(v); break;
    case Bus::Effects: effects.store(v); break;
  }
  // The limited value, which can differ from the argument.
  return v;
}

float BusGains::get(Bus bus) const {
  switch (bus) {
    case Bus::Music: return music.load();
    case Bus::Voice: return voice.load();
    case Bus::Metronome: return metronome.load();
    case Bus::Effects: return effects.load();
  }
  return 0.0f;
}

std::array<float, bus_count> BusGains::all() const {
  return {music.load(), voice.load(), metronome.load(), effects.load()};
}

}  // namespace tarlumen::audio
