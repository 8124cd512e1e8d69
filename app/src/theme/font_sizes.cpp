// The sizes and icons of the interface, gathered from its text styles, widgets and screens.
#include "theme/font_sizes.hpp"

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
constexpr std::array<std::uint16_t, 35> kIcons{
    0xE068, 0xE042, 0xE04A, 0xE04F, 0xE06C, 0xE06D, 0xE06E, 0xE06F, 0xE087, 0xE0D2, 0xE0D7, 0xE0F5,
    0xE0F9, 0xE10E, 0xE118, 0xE119, 0xE11C, 0xE122, 0xE12E, 0xE13C, 0xE13D, 0xE145, 0xE148, 0xE151,
    0xE154, 0xE165, 0xE176, 0xE180, 0xE18E, 0xE191, 0xE193, 0xE19F, 0xE1B2, 0xE1F9, 0xE373,
};

}  // namespace

std::span<const FontSize> interface_font_sizes() { return kSizes; }

std::span<const std::uint16_t> interface_icons() { return kIcons; }

}  // namespace tarlumen::app::theme
