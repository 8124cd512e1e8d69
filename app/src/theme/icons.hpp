// The icons the interface draws, each named after the glyph it shows; the value is the glyph's
// code point in the icon font's private use area.
// The atlas bakes exactly these: a new icon goes into interface_icons() as well, which the
// build checks.
#pragma once

#include <cstdint>

namespace tarlumen::app::theme {

enum class Icon : std::uint16_t {
  arrow_down = 0xE042,
  arrow_up = 0xE04A,
  award = 0xE04F,
  bar_chart = 0xE068,
  check = 0xE06C,
  chevron_down = 0xE06D,
  chevron_left = 0xE06E,
  chevron_right = 0xE06F,
  clock = 0xE087,
  flame = 0xE0D2,
  folder = 0xE0D7,
  home = 0xE0F5,
  info = 0xE0F9,
  log_out = 0xE10E,
  mic = 0xE118,
  mic_off = 0xE119,
  minus = 0xE11C,
  music_notes = 0xE122,
  pause = 0xE12E,
  play = 0xE13C,
  plus = 0xE13D,
  refresh = 0xE145,
  rotate_ccw = 0xE148,
  search = 0xE151,
  settings = 0xE154,
  snowflake = 0xE165,
  star = 0xE176,
  target = 0xE180,
  trash = 0xE18E,
  trending_up = 0xE191,
  triangle_alert = 0xE193,
  user = 0xE19F,
  x = 0xE1B2,
  pencil = 0xE1F9,
  trophy = 0xE373,
};

}  // namespace tarlumen::app::theme
