// The sizes and icons of the interface, gathered from its text styles, widgets and screens.
#include "theme/font_sizes.hpp"

#include <algorithm>
#include <array>

namespace tarlumen::app::theme {

namespace {

// A text role's font, baked with the interface's text glyphs.
constexpr FontSize baked(TextRole role) {
  const Font font = role_font(role);
  return {font.family, font.size};
}

constexpr std::array kSizes{
    // Regular
    FontSize{Family::Regular, 10.0F}, baked(TextRole::Small), baked(TextRole::Secondary),
    baked(TextRole::Notice), baked(TextRole::Body), FontSize{Family::Regular, 18.0F},
    FontSize{Family::Regular, 22.0F},
    // Medium
    baked(TextRole::Hint), baked(TextRole::Meta), baked(TextRole::BodyMedium),
    baked(TextRole::HeadingMedium), FontSize{Family::Medium, 24.0F},
    // Semibold
    baked(TextRole::Chip), baked(TextRole::Tag), baked(TextRole::Button),
    baked(TextRole::ItemTitle), baked(TextRole::Subheading), baked(TextRole::Lead),
    baked(TextRole::PanelTitle),
    // Bold
    baked(TextRole::Heading), FontSize{Family::Bold, 26.0F}, FontSize{Family::Bold, 28.0F},
    baked(TextRole::Title), baked(TextRole::Score),
    // the game's score, the big values and the results' score, the grade letter
    FontSize{Family::Bold, 34.0F, Glyphs::Figures}, FontSize{Family::Bold, 40.0F, Glyphs::Figures},
    FontSize{Family::Bold, 52.0F, Glyphs::Figures},
    // Icons
    FontSize{Family::Icons, 16.0F}, FontSize{Family::Icons, 18.0F}, FontSize{Family::Icons, 20.0F},
    FontSize{Family::Icons, 22.0F},
    // the home screen's cards and panels
    FontSize{Family::Icons, 30.0F}, FontSize{Family::Icons, 32.0F},
    // the empty states and the game's warning
    FontSize{Family::Icons, 40.0F},
    // the tuner's note readout, 56 to 104 px by the window's height, and the range test's held
    // note at 56 px
    FontSize{Family::Bold, 104.0F, Glyphs::Display}, FontSize{Family::Regular, 104.0F, Glyphs::Display},
    // Monospace (the performance overlay)
    FontSize{Family::Monospace, 13.0F}, baked(TextRole::Monospace),
};

// The first icon of the list must be in the font, or the toolkit leaves the icon font unset.
constexpr std::array kIcons{
    Icon::bar_chart, Icon::arrow_down, Icon::arrow_up, Icon::award, Icon::check, Icon::chevron_down,
    Icon::chevron_left, Icon::chevron_right, Icon::clock, Icon::flame, Icon::folder, Icon::home,
    Icon::info, Icon::log_out, Icon::mic, Icon::mic_off, Icon::minus, Icon::music_notes,
    Icon::pause, Icon::play, Icon::plus, Icon::refresh, Icon::rotate_ccw, Icon::search,
    Icon::settings, Icon::snowflake, Icon::star, Icon::target, Icon::trash, Icon::trending_up,
    Icon::triangle_alert, Icon::user, Icon::x, Icon::pencil, Icon::trophy,
};

// Whether a code point is one of the enum's icons. Without a default the compiler names an icon
// added to the enum but not here; the assert below then asks for it in the list above, once.
constexpr bool is_icon(std::uint16_t code_point) {
  switch (static_cast<Icon>(code_point)) {
    case Icon::arrow_down: case Icon::arrow_up: case Icon::award: case Icon::bar_chart:
    case Icon::check: case Icon::chevron_down: case Icon::chevron_left: case Icon::chevron_right:
    case Icon::clock: case Icon::flame: case Icon::folder: case Icon::home: case Icon::info:
    case Icon::log_out: case Icon::mic: case Icon::mic_off: case Icon::minus:
    case Icon::music_notes: case Icon::pause: case Icon::play: case Icon::plus: case Icon::refresh:
    case Icon::rotate_ccw: case Icon::search: case Icon::settings: case Icon::snowflake:
    case Icon::star: case Icon::target: case Icon::trash: case Icon::trending_up:
    case Icon::triangle_alert: case Icon::user: case Icon::x: case Icon::pencil: case Icon::trophy:
      return true;
  }
  return false;
}

constexpr bool every_icon_listed() {
  std::size_t icons = 0;
  for (std::uint32_t cp = 0; cp <= UINT16_MAX; ++cp) {
    if (!is_icon(static_cast<std::uint16_t>(cp))) continue;
    ++icons;
    if (std::ranges::find(kIcons, static_cast<Icon>(cp)) == kIcons.end()) return false;
  }
  return icons == kIcons.size();
}
static_assert(every_icon_listed(), "every icon is baked into the atlas, once");

}  // namespace

std::span<const FontSize> interface_font_sizes() { return kSizes; }

std::span<const Icon> interface_icons() { return kIcons; }

}  // namespace tarlumen::app::theme
