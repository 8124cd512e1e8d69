// Premultiplied to straight alpha.
#include "ui/colour.hpp"

namespace tarlumen::app::ui {

Colour to_straight(Colour c) {
  // Also keeps the division below from dividing by zero.
  if (c.a == 0) return {0, 0, 0, 0};
  if (c.a == 255) return c;
  const auto unmultiply = [a = static_cast<unsigned>(c.a)](std::uint8_t v) {
    // Adding half of alpha rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A
    // channel above its alpha would pass 255, hence the cap.
    const unsigned straight = (static_cast<unsigned>(v) * 255U + a / 2U) / a;
    return static_cast<std::uint8_t>(straight > 255U ? 255U : straight);
  };
  return {unmultiply(c.r), unmultiply(c.g), unmultiply(c.b), c.a};
}

}  // namespace tarlumen::app::ui
