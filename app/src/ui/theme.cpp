// Theme application on our toolkit model and its mapping onto ImGui's style.
#include "ui/theme.hpp"

#include <imgui.h>


#include "tarlumen/core/log.hpp"
#include "theme/fonts.hpp"
#include "ui/colour.hpp"
#include "ui/context.hpp"

namespace tarlumen::app::ui {

using theme::BaseStyle;
using theme::Colour;
using theme::Family;
using theme::Spacing;
using theme::Visuals;
using theme::WidgetStates;
using theme::base_style;
using theme::text_styles;
using theme::visuals;

namespace {

constexpr std::string_view kFontsTarget = "tarlumen_app::theme::fonts";

ImVec4 vec4(Colour premultiplied) {
  const Colour c = ui::to_straight(premultiplied);
  return {c.r / 255.0F, c.g / 255.0F, c.b / 255.0F, c.a / 255.0F};
}

}  // namespace

Theme current_theme(const Context& context) {
  return context.read([](const ui::ToolkitState& s) { return s.theme.value_or(Theme::Dark); });
}

void apply_theme(Context& context, Theme theme) {
  const BaseStyle base = base_style(theme);
  context.write([&](ui::ToolkitState& s) { s.preference = base; });
  const Visuals v = visuals(theme);
  context.write([&](ui::ToolkitState& s) { s.style(base).visuals = v; });
  context.write([&](ui::ToolkitState& s) { s.theme = theme; });
}

void configure_toolkit(ui::Context& context) {
  context.write([](ui::ToolkitState& s) { s.native_theme_sync = false; });
  for (BaseStyle base : {BaseStyle::Dark, BaseStyle::Light}) {
    context.write([base](ui::ToolkitState& s) {
      ui::ToolkitStyle& style = s.style(base);
      style.text_styles.assign(text_styles().begin(), text_styles().end());
      style.spacing = Spacing{};
    });
  }
}

TextStyle text_style(const ui::Context& context, std::string_view name) {
  return context.read([name](const ui::ToolkitState& s) {
    const auto& styles = s.active_style().text_styles;
    for (const TextStyle& t : styles) {
      if (t.name == name) return t;
    }
    for (const TextStyle& t : styles) {
      if (t.name == "body") return t;
    }
    return TextStyle{"body", Family::Regular, 16.0F};
  });
}

void write_imgui_style(const ui::ToolkitState& state, ImGuiStyle& out) {
  const ui::ToolkitStyle& ts = state.active_style();
  const Visuals& v = ts.visuals;
  const Spacing& sp = ts.spacing;
  ImGuiStyle st;
  if (state.preference == BaseStyle::Light) {
    ImGui::StyleColorsLight(&st);
  } else {
    ImGui::StyleColorsDark(&st);
  }
  const WidgetStates& w = v.widgets;
  ImVec4* c = st.Colors;
  const Colour text = v.text_override.value_or(w.inactive.foreground.colour);
  c[ImGuiCol_Text] = vec4(text);
  c[ImGuiCol_TextDisabled] = vec4(v.weak_text);
  c[ImGuiCol_WindowBg] = vec4(v.panel_fill);
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = vec4(v.window_fill);
  c[ImGuiCol_Border] = vec4(w.inactive.outline.colour);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = vec4(v.text_edit_bg);
  c[ImGuiCol_FrameBgHovered] = vec4(w.hovered.fill);
  c[ImGuiCol_FrameBgActive] = vec4(w.active.fill);
  c[ImGuiCol_TitleBg] = vec4(v.window_fill);
  c[ImGuiCol_TitleBgActive] = vec4(v.window_fill);
  c[ImGuiCol_TitleBgCollapsed] = vec4(v.window_fill);
  c[ImGuiCol_MenuBarBg] = vec4(v.panel_fill);
  c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ScrollbarGrab] = vec4(w.inactive.outline.colour);
  c[ImGuiCol_ScrollbarGrabHovered] = vec4(w.hovered.outline.colour);
  c[ImGuiCol_ScrollbarGrabActive] = vec4(w.active.outline.colour);
  c[ImGuiCol_CheckMark] = vec4(v.selection_outline.colour);
  c[ImGuiCol_SliderGrab] = vec4(v.selection_outline.colour);
  c[ImGuiCol_SliderGrabActive] = vec4(v.selection_outline.colour);
  c[ImGuiCol_Button] = vec4(w.inactive.weak_fill);
  c[ImGuiCol_ButtonHovered] = vec4(w.hovered.weak_fill);
  c[ImGuiCol_ButtonActive] = vec4(w.active.weak_fill);
  c[ImGuiCol_Header] = vec4(w.open.fill);
  c[ImGuiCol_HeaderHovered] = vec4(w.hovered.fill);
  c[ImGuiCol_HeaderActive] = vec4(w.active.fill);
  c[ImGuiCol_Separator] = vec4(w.noninteractive.outline.colour);
  c[ImGuiCol_SeparatorHovered] = vec4(w.hovered.outline.colour);
  c[ImGuiCol_SeparatorActive] = vec4(w.active.outline.colour);
  c[ImGuiCol_ResizeGrip] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_TextSelectedBg] = vec4(v.selection_fill);
  c[ImGuiCol_TableRowBgAlt] = vec4(v.faint_bg);
  // Keyboard focus is drawn by our layer (the focus ring), not by ImGui.
  c[ImGuiCol_NavHighlight] = ImVec4(0, 0, 0, 0);

  st.Alpha = 1.0F;
  st.DisabledAlpha = 0.5F;
  st.WindowRounding = v.window_corner_radius;
  st.ChildRounding = w.inactive.corner_radius;
  st.PopupRounding = v.menu_corner_radius;
  st.FrameRounding = w.inactive.corner_radius;
  st.GrabRounding = w.inactive.corner_radius;
  st.ScrollbarRounding = w.inactive.corner_radius;
  st.TabRounding = w.inactive.corner_radius;
  st.WindowBorderSize = 0.0F;
  st.PopupBorderSize = v.window_outline.width;
  st.ChildBorderSize = 0.0F;
  st.FrameBorderSize = w.inactive.outline.width;
  st.ItemSpacing = {sp.item_spacing.x, sp.item_spacing.y};
  st.ItemInnerSpacing = {sp.icon_spacing, sp.item_spacing.y};
  st.FramePadding = {sp.button_padding.x, sp.button_padding.y};
  st.WindowPadding = {sp.window_margin, sp.window_margin};
  st.WindowMinSize = {1.0F, 1.0F};
  st.ScrollbarSize = sp.scroll_bar_width;
  st.GrabMinSize = sp.slider_rail_height * 2.0F;
  st.TouchExtraPadding = {0.0F, 0.0F};
  st.AntiAliasedLines = true;
  st.AntiAliasedFill = true;
  st.ScaleAllSizes(state.zoom);
  // ImGui leaves border widths unscaled; our strokes grow with the zoom.
  st.PopupBorderSize *= state.zoom;
  st.FrameBorderSize *= state.zoom;
  out = st;
}

void install_fonts(Context& context) {
  theme::InstalledFonts fonts = theme::font_definitions(theme::embedded_inter(), theme::embedded_icons());
  if (!fonts.inter) log::warn(kFontsTarget, "the Inter font is not usable, falling back to the built-in font");
  if (!fonts.icons) log::warn(kFontsTarget, "the icon font is not usable, icons will be drawn as empty boxes");
  context.set_font_definitions(fonts.definitions);
  log::info(kFontsTarget, "fonts installed",
            {{"families", fonts.families}, {"bytes", fonts.bytes}, {"inter", fonts.inter}, {"icons", fonts.icons}});
}

}  // namespace tarlumen::app::ui
