// Applying themes to the toolkit context and what ImGui's style becomes for each theme.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

#include "theme/palette.hpp"
#include "ui/colour.hpp"
#include "ui/context.hpp"
#include "ui/theme.hpp"

namespace tarlumen::app::theme {
namespace {

// Returns a copy, so a style kept by a test still holds the old values after the context changes.
ui::ToolkitStyle style(const ui::Context& c, BaseStyle base) {
  return c.read([base](const ui::ToolkitState& s) { return s.style(base); });
}

bool same_visuals(const ui::Context& c, BaseStyle base, const Visuals& v) { return style(c, base).visuals == v; }

// The state tells "nothing applied" from "Dark applied": its theme stays empty, and only
// current_theme falls back to Dark.
TEST(ThemeApply, NothingAppliedMeansDark) {
  ui::Context c;
  EXPECT_EQ(ui::current_theme(c), Theme::Dark);
  EXPECT_EQ(c.read([](const ui::ToolkitState& s) { return s.theme; }), std::nullopt);
}

// The widgets' own state: one value per type and widget id, made on first use and kept.
TEST(WidgetState, OneValuePerTypeAndWidget) {
  struct Counter {
    int n = 0;
  };
  struct Flag {
    bool on = false;
  };
  ui::Context c;
  // Looking up does not create: null comes back until widget_state has been called for that type
  // and id.
  EXPECT_EQ(c.find_widget_state<Counter>(7), nullptr);
  c.widget_state<Counter>(7).n = 3;
  c.widget_state<Counter>(8).n = 5;
  // The same id with another type is another value, so the counter stored under 7 keeps its 3.
  c.widget_state<Flag>(7).on = true;
  EXPECT_EQ(c.widget_state<Counter>(7).n, 3);
  EXPECT_EQ(c.widget_state<Counter>(8).n, 5);
  EXPECT_EQ(c.widget_state<Counter>().n, 0);  // the context-wide value is separate
  ASSERT_NE(c.find_widget_state<Flag>(7), nullptr);
  EXPECT_TRUE(c.find_widget_state<Flag>(7)->on);
  // Widget 8 has a Counter but no Flag; the type is as much a part of the key as the id.
  EXPECT_EQ(c.find_widget_state<Flag>(8), nullptr);
}

// There are three themes but two base styles. HighContrast and Dark share the dark one, so
// applying either replaces the other's visuals there, while Light has its own slot.
TEST(ThemeApply, EachThemeGoesIntoItsBaseStyleAndLeavesTheOther) {
  ui::Context c;
  const Visuals light_default = style(c, BaseStyle::Light).visuals;

  ui::apply_theme(c, Theme::HighContrast);
  EXPECT_EQ(ui::current_theme(c), Theme::HighContrast);
  // The preference picks which base style is active, so it must change together with the visuals
  // written into that style.
  EXPECT_EQ(c.read([](const ui::ToolkitState& s) { return s.preference; }), BaseStyle::Dark);
  EXPECT_TRUE(same_visuals(c, BaseStyle::Dark, visuals(Theme::HighContrast)));
  EXPECT_TRUE(same_visuals(c, BaseStyle::Light, light_default));

  ui::apply_theme(c, Theme::Dark);
  EXPECT_EQ(ui::current_theme(c), Theme::Dark);
  EXPECT_TRUE(same_visuals(c, BaseStyle::Dark, visuals(Theme::Dark)));

  ui::apply_theme(c, Theme::Light);
  EXPECT_EQ(ui::current_theme(c), Theme::Light);
  EXPECT_EQ(c.read([](const ui::ToolkitState& s) { return s.preference; }), BaseStyle::Light);
  EXPECT_TRUE(same_visuals(c, BaseStyle::Light, visuals(Theme::Light)));
  // Going to Light leaves the dark slot as the last dark theme set it.
  EXPECT_TRUE(same_visuals(c, BaseStyle::Dark, visuals(Theme::Dark)));
}

// Text styles and spacing go into both base styles, so a later change between dark and light
// themes keeps the same sizes. The visuals must come through unchanged, which lets this be called
// apart from apply_theme.
TEST(ThemeApply, ConfigureToolkitSetsTextStylesAndSpacingOfBothStyles) {
  ui::Context c;
  EXPECT_TRUE(c.read([](const ui::ToolkitState& s) { return s.native_theme_sync; }));
  const Visuals dark_before = style(c, BaseStyle::Dark).visuals;
  ui::configure_toolkit(c);
  EXPECT_FALSE(c.read([](const ui::ToolkitState& s) { return s.native_theme_sync; }));
  for (BaseStyle base : {BaseStyle::Dark, BaseStyle::Light}) {
    const ui::ToolkitStyle s = style(c, base);
    ASSERT_EQ(s.text_styles.size(), 9U);
    EXPECT_EQ(s.spacing.item_spacing, (Vec2{12, 8}));
    EXPECT_EQ(s.spacing.interact_size, (Vec2{36, 36}));
    EXPECT_EQ(s.spacing.scroll_bar_width, 8.0F);
    EXPECT_FALSE(s.spacing.selectable_labels);
  }
  EXPECT_EQ(style(c, BaseStyle::Dark).visuals, dark_before);  // visuals are apply's business
  const TextStyle title = ui::text_style(c, "title");
  EXPECT_EQ(title.family, Family::Bold);
  EXPECT_EQ(title.size, 32.0F);
  // An unknown name gives the body style at size 16 and not an error, so a misspelt name shows up
  // as body text.
  EXPECT_EQ(ui::text_style(c, "no such style").name, "body");
  EXPECT_EQ(ui::text_style(c, "no such style").size, 16.0F);
}

// ImGui wants straight colours as floats from 0 to 1, while the palette is premultiplied. The
// conversion goes through to_straight's 8-bit result, so translucent colours carry its rounding.
ImVec4 straight(Colour c) {
  const Colour s = ui::to_straight(c);
  return {s.r / 255.0F, s.g / 255.0F, s.b / 255.0F, s.a / 255.0F};
}

// The label names the style slot in a failure message, since the four channel checks look the same
// for each slot.
void expect_colour(const ImVec4& got, Colour want, const char* what) {
  const ImVec4 w = straight(want);
  EXPECT_FLOAT_EQ(got.x, w.x) << what;
  EXPECT_FLOAT_EQ(got.y, w.y) << what;
  EXPECT_FLOAT_EQ(got.z, w.z) << what;
  EXPECT_FLOAT_EQ(got.w, w.w) << what;
}

TEST(ThemeApply, ImGuiStyleFollowsTheAppliedThemeAndZoom) {
  for (Theme theme : {Theme::Dark, Theme::Light, Theme::HighContrast}) {
    SCOPED_TRACE(static_cast<int>(theme));
    ui::Context c;
    ui::configure_toolkit(c);
    ui::apply_theme(c, theme);
    // The zoom is set after the theme and is still expected in each size below, so sizes are
    // scaled when the ImGui style is written and not when the theme is applied: a rounding of 12
    // becomes 18.
    c.set_zoom(1.5F);
    ImGuiStyle st;
    // Writes into a local ImGuiStyle, so the test needs no frame and does not touch the style
    // ImGui draws with.
    c.read([&](const ui::ToolkitState& s) { ui::write_imgui_style(s, st); });
    const Palette p = Palette::for_theme(theme);
    expect_colour(st.Colors[ImGuiCol_WindowBg], p.bg, "panel fill");
    expect_colour(st.Colors[ImGuiCol_PopupBg], p.raised, "window fill");
    expect_colour(st.Colors[ImGuiCol_Text], p.text, "text");
    expect_colour(st.Colors[ImGuiCol_TextDisabled], p.text_muted, "weak text");
    expect_colour(st.Colors[ImGuiCol_FrameBg], p.input, "text field");
    expect_colour(st.Colors[ImGuiCol_TextSelectedBg], p.accent_soft, "selection");
    expect_colour(st.Colors[ImGuiCol_Button], p.card, "button background");
    // HighContrast has its own grey for hovered and pressed controls; the other two themes take
    // palette colours.
    expect_colour(st.Colors[ImGuiCol_ButtonHovered], theme == Theme::HighContrast ? Colour::rgb(0x383838) : p.raised,
                  "hovered button");
    expect_colour(st.Colors[ImGuiCol_FrameBgActive], theme == Theme::HighContrast ? Colour::rgb(0x383838) : p.accent_soft,
                  "pressed");
    EXPECT_EQ(st.Colors[ImGuiCol_NavHighlight].w, 0.0F);  // our focus ring replaces it
    EXPECT_FLOAT_EQ(st.FrameRounding, 12.0F * 1.5F);
    EXPECT_FLOAT_EQ(st.WindowRounding, 16.0F * 1.5F);
    EXPECT_FLOAT_EQ(st.PopupRounding, 12.0F * 1.5F);
    EXPECT_FLOAT_EQ(st.ItemSpacing.x, 12.0F * 1.5F);
    EXPECT_FLOAT_EQ(st.FramePadding.y, 8.0F * 1.5F);
    EXPECT_FLOAT_EQ(st.WindowPadding.x, 24.0F * 1.5F);
    EXPECT_FLOAT_EQ(st.ScrollbarSize, 8.0F * 1.5F);
    // The border is 1.5 logical px in HighContrast and 1 in the others, so 2.25 and 1.5 after
    // zoom.
    EXPECT_FLOAT_EQ(st.PopupBorderSize, theme == Theme::HighContrast ? 1.5F * 1.5F : 1.5F);
    // An opacity is not a length and is not multiplied by the zoom.
    EXPECT_FLOAT_EQ(st.DisabledAlpha, 0.5F);
  }
}

}  // namespace
}  // namespace tarlumen::app::theme
