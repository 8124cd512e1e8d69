// Making a theme current in the toolkit context, reading it back, the one-time adjustment of
// the toolkit's text styles and spacing, the translation of our style model into ImGui's, and
// installing the font set.
#pragma once

#include <cstdint>

#include "theme/choices.hpp"
#include "theme/style.hpp"

struct ImGuiStyle;

namespace tarlumen::app::ui {

class Context;
struct ToolkitState;

using theme::TextStyle;

// The theme last applied to the context; Dark when none was.
Theme current_theme(const Context& context);

// Sets the preference (light for Light, else dark), installs the theme's visuals into that base
// style (the other keeps what it had) and stores the theme byte.
void apply_theme(Context& context, Theme theme);

// Start-up: no native window theme sync; the text styles, spacing and interaction sizes of
// both base styles.
void configure_toolkit(Context& context);

// The text style of the active base style by name ("body", "heading", "title" ...); body when unknown.
TextStyle text_style(const Context& context, std::string_view name);

// ImGui's style for the preferred base style at the zoom factor (called before each frame).
void write_imgui_style(const ToolkitState& state, ImGuiStyle& out);

// Hands the embedded font set to the context, warning when a font is not usable.
void install_fonts(Context& context);

}  // namespace tarlumen::app::ui
