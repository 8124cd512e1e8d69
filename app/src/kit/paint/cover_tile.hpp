// Song cover tiles (the cover picture, or a generated placeholder that is the same for a song
// on every run) and the pictures of the exercise kinds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kit/paint/cover_source.hpp"
#include "tarlumen/core/exercise.hpp"
#include "theme/palette.hpp"
#include "ui/painter.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::kit {

enum class PlaceholderPattern : std::uint8_t { Bars = 0, Rings = 1, Wave = 2, Steps = 3 };

struct PlaceholderStyle {
  PlaceholderPattern pattern = PlaceholderPattern::Bars;
  std::uint8_t background = 0;  // 0 raised, 1 accent2_soft, 2 accent_soft
  bool ink = false;             // accent2 when set, accent when clear
  std::uint32_t bits = 0;       // pattern parameters

  // From one SplitMix64 step of the song id.
  static PlaceholderStyle for_song(std::int64_t song_id);
  std::uint32_t p(unsigned k) const { return (bits >> (4 * k)) & 15U; }
  std::uint32_t q(unsigned k) const { return (bits >> (2 * k)) & 3U; }
  constexpr bool operator==(const PlaceholderStyle&) const = default;
};

// One SplitMix64 output for a state.
std::uint64_t splitmix64(std::uint64_t state);

void paint_cover_placeholder(ui::Painter& painter, ui::Rect rect, std::uint8_t radius, const PlaceholderStyle& style,
                             const theme::Palette& palette);

// The cover when the cache holds it, else the placeholder. Asks the cache only for songs with a path.
void cover_tile(ui::Ui& ui, ui::Rect rect, std::uint8_t radius, kit::CoverSource* covers, std::int64_t song_id,
                std::optional<std::string_view> cover_path, const theme::Palette& palette);

void exercise_thumbnail(ui::Painter& painter, ui::Rect rect, core::ExerciseKind kind, const theme::Palette& palette);

}  // namespace tarlumen::app::kit
