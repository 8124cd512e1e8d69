// Palettes: exact colours of a few roles per theme, the coinciding roles, the high-contrast
// rule, colour scaling, title-bar values and the derived widget visuals.
#include "theme/palette.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "theme/font_sizes.hpp"
#include "theme/style.hpp"

namespace tarlumen::app::theme {
namespace {

// Pins a sample of roles as literal values, so an accidental edit of a palette entry fails here
// with the theme and the expected hex value.
TEST(Palette, ExactColoursOfSomeRoles) {
  struct Case {
    Theme theme;
    // A pointer to a data member lets one loop read a different role in each row.
    Colour Palette::*role;
    std::uint32_t rgb;
  };
  const Case cases[] = {
      {Theme::Dark, &Palette::bg, 0x191a1e},          {Theme::Dark, &Palette::raised, 0x303136},
      {Theme::Dark, &Palette::accent_soft, 0x3f4635}, {Theme::Dark, &Palette::error, 0xf97676},
      {Theme::Dark, &Palette::key_black, 0x111215},   {Theme::Light, &Palette::bg, 0xf6f6f6},
      {Theme::Light, &Palette::panel, 0xececee},      {Theme::Light, &Palette::accent, 0x566e00},
      {Theme::Light, &Palette::accent_fill, 0xd3fa71}, {Theme::Light, &Palette::gold, 0x9b7300},
      {Theme::Light, &Palette::disabled, 0x7e848b},   {Theme::HighContrast, &Palette::raised, 0x1c1c1c},
      {Theme::HighContrast, &Palette::accent_soft, 0x004896},
      {Theme::HighContrast, &Palette::border, 0x606060},
      {Theme::HighContrast, &Palette::error, 0xff00ff}, {Theme::HighContrast, &Palette::gold, 0xffff00},
      {Theme::HighContrast, &Palette::track, 0x606060},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.theme));
    EXPECT_EQ(Palette::for_theme(c.theme).*c.role, Colour::rgb(c.rgb)) << std::hex << c.rgb;
  }
}

// These pairs must stay equal in all three themes, so changing one role of a pair means changing
// the other as well. Text and black keys must be fully opaque.
TEST(Palette, CoincidingRolesAndTheHighContrastRule) {
  for (const Theme t : {Theme::Dark, Theme::Light, Theme::HighContrast}) {
    const Palette p = Palette::for_theme(t);
    EXPECT_EQ(p.off_pitch, p.warning);
    EXPECT_EQ(p.note, p.accent2);
    EXPECT_EQ(p.voice, p.success);
    EXPECT_EQ(p.high_contrast(), t == Theme::HighContrast);
    EXPECT_EQ(p.text.a, 255);
    EXPECT_EQ(p.key_black.a, 255);
  }
}

TEST(Palette, ScaleColourFadesEveryChannel) {
  EXPECT_EQ(scale_colour(Colour{255, 100, 3, 255}, 0.5F), (Colour{128, 50, 2, 128}));
  EXPECT_EQ(scale_colour(Colour{10, 20, 30, 255}, 0.0F), (Colour{0, 0, 0, 0}));
  // The result is limited, not the factor: 200 * 2 = 400 stops at 255, whereas a factor held to 1
  // would have left 200. Negative results stop at 0.
  EXPECT_EQ(scale_colour(Colour{200, 200, 200, 200}, 2.0F), (Colour{255, 255, 255, 255}));
  EXPECT_EQ(scale_colour(Colour{200, 200, 200, 200}, -1.0F), (Colour{0, 0, 0, 0}));
}

// The packed form is 0x00BBGGRR, the layout of a Windows COLORREF. Red 0x12, green 0x34 and blue
// 0x56 become 0x00563412, and the dark background 0x191a1e becomes 0x001e1a19.
TEST(Palette, TitleBarColoursAreBlueGreenRed) {
  EXPECT_EQ(title_bar_colours(Theme::Dark), (TitleBarColours{0x001e1a19, 0x00f6f6f6}));
  EXPECT_EQ(title_bar_colours(Theme::Light), (TitleBarColours{0x00f6f6f6, 0x001e1a19}));
  EXPECT_EQ(title_bar_colours(Theme::HighContrast), (TitleBarColours{0x00000000, 0x00ffffff}));
  EXPECT_EQ(bgr_value(Colour::rgb(0x123456)), 0x00563412U);
}

// Some values here equal palette roles pinned above: the dark active fill is the dark accent_soft,
// and the light text cursor is the light accent. A change to such a role has to be checked against
// both tests.
TEST(Visuals, DarkAndLightShareTheLayoutWithTheirOwnColours) {
  const Visuals dark = visuals(Theme::Dark);
  const Visuals light = visuals(Theme::Light);
  EXPECT_EQ(dark.base, BaseStyle::Dark);
  EXPECT_EQ(light.base, BaseStyle::Light);
  EXPECT_FALSE(dark.text_override.has_value());
  EXPECT_EQ(dark.window_shadow, (Shadow{0, 12, 32, 0, Colour{0, 0, 0, 120}}));
  EXPECT_EQ(light.popup_shadow, (Shadow{0, 6, 16, 0, Colour{0, 0, 0, 40}}));
  EXPECT_EQ(light.window_outline, (Stroke{1.0F, Colour::rgb(0xc9cace)}));
  EXPECT_EQ(dark.selection_outline, (Stroke{2.0F, Colour::rgb(0xd3fa71)}));
  EXPECT_EQ(light.text_cursor, (Stroke{2.0F, Colour::rgb(0x566e00)}));
  EXPECT_EQ(dark.widgets.hovered.outline, (Stroke{1.0F, Colour::rgb(0xa2a2a4)}));
  EXPECT_EQ(dark.widgets.active.fill, Colour::rgb(0x3f4635));
  EXPECT_EQ(dark.widgets.inactive.weak_fill, Colour::rgb(0x232429));
  EXPECT_EQ(dark.widgets.noninteractive.outline, (Stroke{1.0F, Colour::rgb(0x323338)}));
}

// High contrast builds on the dark base style. Its window outline is 1.5 wide where light has 1.0,
// and its selection outline 2.5 where dark has 2.0.
TEST(Visuals, HighContrastWidensOutlinesAndDropsShadows) {
  const Visuals hc = visuals(Theme::HighContrast);
  EXPECT_EQ(hc.base, BaseStyle::Dark);
  // Comparing the optional with a colour also fails when it is empty, so this checks that an
  // override is present.
  EXPECT_EQ(hc.text_override, Colour::rgb(0xffffff));
  // A shadow counts as dropped when its alpha is 0; its offset and blur are not checked.
  EXPECT_EQ(hc.window_shadow.colour.a, 0);
  EXPECT_EQ(hc.popup_shadow.colour.a, 0);
  EXPECT_EQ(hc.window_outline.width, 1.5F);
  EXPECT_EQ(hc.selection_outline.width, 2.5F);
  const Colour grey = Colour::rgb(0x383838);
  EXPECT_EQ(hc.widgets.noninteractive.outline, (Stroke{1.5F, Colour::rgb(0xffffff)}));
  EXPECT_EQ(hc.widgets.hovered.outline, (Stroke{2.5F, Colour::rgb(0xffc800)}));
  EXPECT_EQ(hc.widgets.active.outline, (Stroke{2.5F, Colour::rgb(0xffc800)}));
  // Hovered, active and open share one fill, radius and zero expansion, so a widget keeps its size
  // when its state changes between them.
  for (const WidgetState* s : {&hc.widgets.hovered, &hc.widgets.active, &hc.widgets.open}) {
    EXPECT_EQ(s->fill, grey);
    EXPECT_EQ(s->weak_fill, grey);
    EXPECT_EQ(s->corner_radius, 12.0F);
    EXPECT_EQ(s->expansion, 0.0F);
  }
}

TEST(Visuals, TextStylesAndSpacing) {
  // The styles are read by position, so reordering the list breaks these checks even if the styles
  // themselves stay the same.
  const auto& styles = text_styles();
  EXPECT_EQ(styles[0].name, "small");
  EXPECT_EQ(styles[0].size, 13.0F);
  EXPECT_EQ(styles[3].family, Family::Semibold);
  EXPECT_EQ(styles[5].name, "display");
  EXPECT_EQ(styles[5].size, 96.0F);
  const Spacing s;
  EXPECT_EQ(s.item_spacing, (Vec2{12, 8}));
  EXPECT_FALSE(s.selectable_labels);
}

// A role's text is drawn from a size the atlas bakes before the first frame (or from the display
// size), so no role falls back to a scaled neighbour.
TEST(Visuals, EveryTextRoleIsBaked) {
  const auto sizes = interface_font_sizes();
  // The loop needs the roles to be numbered without gaps from 0 and BigValue to be the last. A
  // role added after it would not be checked.
  for (int i = 0; i <= static_cast<int>(TextRole::BigValue); ++i) {
    const Font font = static_cast<TextRole>(i);
    // Family and size must both match exactly; the same size in another family does not count as
    // baked.
    const bool baked = std::any_of(sizes.begin(), sizes.end(), [&](const FontSize& f) {
      return f.family == font.family && f.size == font.size;
    });
    EXPECT_TRUE(baked || font.size >= kDisplayFrom) << "role " << i;
  }
}

}  // namespace
}  // namespace tarlumen::app::theme
