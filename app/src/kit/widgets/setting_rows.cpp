// Segmented toggle, setting rows, label cells, the slider and the icon text field.
#include "kit/widgets/setting_rows.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/metrics.hpp"
#include "theme/style.hpp"

#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/toggles.hpp"
#include "ui/context.hpp"
#include "ui/font_atlas.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::kit {

using theme::TextRole;

namespace {

// Places the text by its measured size without shortening it, so a text wider than `r` runs over
// equally on both sides unless the caller clips.
void centred_text(ui::Painter& painter, ui::Rect r, ui::Font font, Colour colour, std::string_view text) {
  const ui::Vec2 s = painter.text_size(font, text);
  const ui::Vec2 c = r.center();
  painter.text({c.x - s.x / 2.0F, c.y - s.y / 2.0F}, font, colour, text);
}

// A body-text label that senses as asked.
ui::Response sensing_label(ui::Ui& ui, std::string_view text, ui::Sense sense) {
  ui::Painter& painter = ui.painter();
  const ui::Vec2 s = painter.text_size(TextRole::Body, text);
  const ui::Response r = ui.allocate_exact_size(s, sense, std::string(text) + "#label");
  painter.text(r.rect.min, TextRole::Body, look(ui).palette.text, text);
  return r;
}

ImVec4 vec4(Colour premultiplied) {
  // ImGui blends style colours with straight alpha, so handing it premultiplied channels would
  // darken translucent colours.
  const Colour c = ui::to_straight(premultiplied);
  return {c.r / 255.0F, c.g / 255.0F, c.b / 255.0F, c.a / 255.0F};
}

}  // namespace

// ---- Segmented toggle ------------------------------------------------------------------------

SegmentLayout segmented_layout(float available, float widest, float min_width, int count) {
  const float k = static_cast<float>(std::clamp(count, 1, 3));
  // The test allows 16 px of padding per segment while the preferred width has 32, so the bar
  // first squeezes and only then stacks. With three segments and a widest label of 60 it needs 234
  // px and prefers 282: 250 available gives a 250 px bar, 200 gives a stack of 200 x 96.
  if (available >= (widest + 16.0F) * k + 6.0F) {
    const float natural = std::max((widest + 32.0F) * k + 6.0F, min_width);
    return {true, {std::min(available, natural), 36.0F}};
  }
  return {false, {available, 30.0F * k + 6.0F}};
}

std::array<ui::Rect, 3> segment_rects(ui::Rect bar, bool horizontal, int count) {
  const int n = std::clamp(count, 1, 3);
  const ui::Rect in = bar.shrink(3.0F);
  std::array<ui::Rect, 3> out;
  for (int i = 0; i < n; ++i) {
    const float k = static_cast<float>(i);
    if (horizontal) {
      // The 6 px are the 3 px inset on both sides. A 250 px bar with two segments gives 122 px
      // each, and the 36 px bar leaves exactly the 30 px segment height.
      const float w = (bar.width() - 6.0F) / static_cast<float>(n);
      out[static_cast<std::size_t>(i)] = ui::Rect::from_min_size({in.min.x + k * w, in.min.y}, {w, 30.0F});
    } else {
      out[static_cast<std::size_t>(i)] = ui::Rect::from_min_size({in.min.x, in.min.y + k * 30.0F}, {bar.width() - 6.0F, 30.0F});
    }
  }
  return out;
}

std::optional<int> segment_at(const std::array<ui::Rect, 3>& segments, ui::Vec2 p, int count) {
  for (int i = 0; i < std::clamp(count, 1, 3); ++i) {
    const ui::Rect& r = segments[static_cast<std::size_t>(i)];
    // Neighbours share an edge, and a point exactly on it goes to the lower index because the
    // search stops at the first hit.
    if (p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y) return i;
  }
  return std::nullopt;
}

std::optional<int> arrow_candidate(std::optional<int> current, int left, int right, int count) {
  // No presses means no candidate, which differs from a Left and a Right cancelling out: that
  // yields the base index.
  if (left + right <= 0) return std::nullopt;
  const int base = current.value_or(0);
  // Stops at the ends instead of wrapping: index 2 of three plus one Right stays 2. Without a
  // current option counting starts at 0, so one Right gives 1.
  return std::min(std::max(base + right - left, 0), std::clamp(count, 1, 3) - 1);
}

int activation_candidate(std::optional<int> current, int count) {
  // Wraps, unlike the arrows, so that repeated activation reaches all options: with three, 2 is
  // followed by 0.
  return current ? (*current + 1) % std::clamp(count, 1, 3) : 0;
}

// The method is const yet writes the choice, because `value` is a reference to the caller's
// variable. Input is applied before the accessible entry and the painting, so both show the new
// choice in the same frame.
ui::Response SegmentedToggle::show(ui::Ui& ui) const {
  const int n = std::clamp(count, 1, 3);
  const Look lk = look(ui);
  const Palette& p = lk.palette;
  ui::Painter& painter = ui.painter();
  float widest = 0.0F;
  for (int i = 0; i < n; ++i) {
    // Measured in the Button role, in which the chosen label is painted, so the layout does not
    // depend on which option is chosen.
    widest = std::max(widest, painter.text_size(TextRole::Button, options[static_cast<std::size_t>(i)].label).x);
  }
  const SegmentLayout lay = segmented_layout(ui.available_width(), widest, min_width, n);
  ui::Response r = ui.allocate_exact_size(lay.size, ui::Sense::Focus, std::string(title) + "#segmented");
  const std::array<ui::Rect, 3> segs = segment_rects(r.rect, lay.horizontal, n);

  // Stays empty when `value` matches none of the shown options. No segment is then highlighted,
  // and any candidate counts as a change.
  std::optional<int> current;
  for (int i = 0; i < n; ++i) {
    if (options[static_cast<std::size_t>(i)].value == value) {
      current = i;
      break;
    }
  }
  std::optional<int> candidate;
  if (r.focused) {
    lock_horizontal_arrows(ui);
    candidate = arrow_candidate(current, key_presses(ui, ui::Key::Left), key_presses(ui, ui::Key::Right), n);
  }
  if (r.clicked) {
    const auto pos = pointer_pos(ui);
    // A click can come from the keyboard, when the pointer may rest anywhere; its position is then
    // ignored and the choice advances by one. A pointer click in the 3 px border hits no segment
    // and leaves the candidate as it was.
    if ((r.focused && keyboard_activation(ui)) || !pos) {
      candidate = activation_candidate(current, n);
    } else if (const auto hit = segment_at(segs, *pos, n)) {
      candidate = hit;
    }
  }
  // Picking the option already chosen does not mark the response as changed.
  if (candidate && (!current || *candidate != *current)) {
    value = options[static_cast<std::size_t>(*candidate)].value;
    current = candidate;
    r.mark_changed();
  }
  const std::string chosen = current ? std::string(options[static_cast<std::size_t>(*current)].label) : std::string();
  register_access({Role::RadioGroup, std::string(title) + ": " + chosen, ui.enabled(), std::nullopt, std::nullopt, {},
                   r.rect, r.changed});

  painter.push_clip(r.rect);
  painter.rect_filled(r.rect, kControlRadius, p.input);
  painter.rect_stroke(r.rect, kControlRadius, lk.inactive_outline, ui::StrokeKind::Inside);
  std::optional<int> hovered;
  if (r.hovered) {
    if (const auto pos = pointer_pos(ui)) hovered = segment_at(segs, *pos, n);
  }
  for (int i = 0; i < n; ++i) {
    const ui::Rect& s = segs[static_cast<std::size_t>(i)];
    const std::string_view label = options[static_cast<std::size_t>(i)].label;
    if (current == i) {
      painter.rect_filled(s, 9.0F, p.accent_fill);
      centred_text(painter, s, TextRole::Button, p.on_accent, label);
    } else {
      if (hovered == i) painter.rect_filled(s, 9.0F, p.raised);
      centred_text(painter, s, TextRole::Body, p.text, label);
    }
  }
  painter.pop_clip();
  // Painted after the clip is popped, so the bar's own rectangle cannot cut the ring.
  if (shows_focus(ui, r)) paint_focus_ring(painter, r.rect, 12.0F, lk.selection_outline);
  return r;
}

// ---- Rows --------------------------------------------------------------------------------------

ui::Response setting_label_cell(ui::Ui& ui, bool compact, std::string_view text, ui::Sense sense) {
  if (compact) return sensing_label(ui, text, sense);
  // The column is at least 280 px wide, which lines up the controls of successive rows; a longer
  // label widens its own cell instead of being cut.
  const float w = std::max(280.0F, ui.painter().text_size(TextRole::Body, text).x);
  ui::Response label;
  ui.scope_sized({w, kControlHeight}, ui::Layout::left_to_right(ui::Align::Center),
                 [&](ui::Ui& cell) { label = sensing_label(cell, text, sense); });
  return label;
}

bool setting_toggle_row(ui::Ui& ui, std::string_view label, std::optional<std::string_view> description, bool& value,
                        bool enabled) {
  const bool compact = setting_row_compact(ui.available_width());
  bool toggled = false;
  // The switch works on a copy whose result is dropped. `value` is flipped once below, whether the
  // switch, the label or both report in this frame; handing `value` to the switch would flip it
  // twice.
  bool copy = value;
  ui.disabled(!enabled, [&](ui::Ui& region) {
    if (compact) {
      region.horizontal([&](ui::Ui& row) {
        row.set_spacing({kSpaceM, row.spacing().y});
        const ui::Response s = toggle_switch(row, copy, label);
        const ui::Response l = sensing_label(row, label, ui::Sense::Click);
        toggled = s.changed || l.clicked;
      });
    } else {
      region.scope(ui::Layout::left_to_right(ui::Align::Min), [&](ui::Ui& row) {
        row.set_spacing({kSpaceL, row.spacing().y});
        const ui::Response l = setting_label_cell(row, false, label, ui::Sense::Click);
        ui::Response s;
        row.scope_sized({row.available_width(), kControlHeight}, ui::Layout::left_to_right(ui::Align::Center),
                        [&](ui::Ui& cell) { s = toggle_switch(cell, copy, label); });
        toggled = s.changed || l.clicked;
      });
    }
  });
  if (toggled) value = !value;
  if (description) {
    if (compact) {
      muted_label(ui, *description);
    } else {
      ui.scope(ui::Layout::left_to_right(ui::Align::Min), [&](ui::Ui& row) {
        row.set_spacing({0.0F, row.spacing().y});
        // Moves the description to the right of the 280 px label column, 16 px past its edge, so
        // that it sits on the control's side of the row.
        row.add_space(296.0F);
        muted_label(row, *description);
      });
    }
  }
  ui.add_space(kSpaceS);
  return toggled;
}

// ---- Slider ------------------------------------------------------------------------------------

float slider_snap(const Slider& s, float v) {
  // NaN would survive rounding and clamping, so it is replaced by the start of the range.
  if (std::isnan(v)) v = s.min;
  // `min` may be larger than `max` for a reversed slider, while std::clamp requires ordered
  // bounds.
  const float lo = std::min(s.min, s.max);
  const float hi = std::max(s.min, s.max);
  // Steps are counted from `min`, not from zero: with min 5 and step 10, 22 becomes 25. Clamping
  // comes last, so with max 28 the value 30 first snaps to 35 and then ends at 28, which keeps the
  // maximum reachable off the step grid.
  if (s.step > 0.0F) v = s.min + std::round((v - s.min) / s.step) * s.step;
  if (s.integer) v = std::round(v);
  return std::clamp(v, lo, hi);
}

std::string slider_value_text(const Slider& s, Language language) {
  char buf[64];
  // The longest float has 39 digits before the point; with sign, point and at most 6 decimals that
  // is 47 characters, which fits the buffer.
  std::snprintf(buf, sizeof buf, "%.*f", s.integer ? 0 : std::clamp(s.decimals, 0, 6), static_cast<double>(s.value));
  std::string number(buf);
  if (!english(language)) std::replace(number.begin(), number.end(), '.', ',');
  // Swaps the ASCII hyphen for the three UTF-8 bytes of the minus sign U+2212. With one decimal,
  // -0.5 reads "−0,5" where the decimal comma is used.
  if (number.starts_with('-')) number = "\xe2\x88\x92" + number.substr(1);
  return std::string(s.prefix) + number + std::string(s.suffix);
}

namespace {

// The typed-value field of a slider, kept between frames by the slider's id.
struct SliderEntry {
  bool editing = false;
  int frames = 0;  // drawn frames since the field opened
  // Refilled from the shown value text whenever the field opens, so an abandoned edit does not
  // come back.
  std::string buffer;
};

// The value text, or the field while editing; true when a typed value changed the slider.
bool typed_value_entry(ui::Ui& row, const Slider& s, const std::string& text, SliderEntry& entry) {
  const Palette p = look(row).palette;
  ui::Painter& painter = row.painter();
  if (!entry.editing) {
    const ui::Vec2 size = painter.text_size(TextRole::Body, text);
    const ui::Response value = row.allocate_exact_size(size, ui::Sense::Click, std::string(s.id) + "#value");
    painter.text(value.rect.min, TextRole::Body, p.text, text);
    if (value.hovered) ui::pointer_hand();
    if (value.clicked && row.enabled()) {
      entry.editing = true;
      entry.frames = 0;
      // The field starts with the text as shown, so the parser may receive the prefix, the suffix,
      // a decimal comma or the U+2212 minus if the user leaves them in.
      entry.buffer = text;
    }
    return false;
  }
  // Not checked for null here: themed_slider calls this function only when the row has a context
  // and is in a window.
  ui::Context* ctx = row.context();
  const float z = ctx->zoom();
  const ui::Response box = row.allocate_exact_size({96.0F, 28.0F});
  painter.rect_filled(box.rect, 8.0F, p.input);
  ImFont* font = ctx->atlas().font(TextRole::Body, z);
  if (font != nullptr) ImGui::PushFont(font);
  // ImGui works in zoomed pixels while the painter's rectangles are unzoomed, so positions and
  // sizes handed to ImGui are multiplied by `z`.
  ImGui::SetCursorScreenPos({(box.rect.min.x + 6.0F) * z, box.rect.min.y * z});
  // The padding stretches the input to the 28 px box and centres its text: at zoom 1 a 16 px font
  // gets 6 px above and below.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0.0F, std::max(0.0F, (28.0F * z - ImGui::GetFontSize()) / 2.0F)});
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Text, vec4(p.text));
  ImGui::SetNextItemWidth(84.0F * z);
  // Must come right before the input, as it applies to the next item. Asking again in later frames
  // would pull the focus back and keep the user from leaving the field.
  if (entry.frames == 0) ImGui::SetKeyboardFocusHere();
  std::string label = "##";
  label += s.id;
  label += "#entry";
  // With EnterReturnsTrue the call returns true on Enter, not on each edit, so the slider keeps
  // its value while the user types.
  const bool enter = ImGui::InputText(label.c_str(), &entry.buffer,
                                      ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
  // ImGui's item queries refer to the last item submitted, so both belong directly after the
  // input.
  const bool left_after_edit = ImGui::IsItemDeactivatedAfterEdit();
  // The requested focus takes effect only after the call that asks for it. The first two frames
  // are therefore exempt, or the field would close before it became active.
  const bool inactive = !ImGui::IsItemActive() && entry.frames > 1;
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
  if (font != nullptr) ImGui::PopFont();
  ++entry.frames;
  if (!enter && !left_after_edit && !inactive) return false;
  // Editing ends here on Enter, after an edit or on plain loss of focus, even if the text is then
  // rejected and the slider keeps its value.
  entry.editing = false;
  if (!enter && !left_after_edit) return false;  // left without a typed value
  const std::optional<float> typed = s.parse(entry.buffer);
  if (!typed) return false;  // not a number: ignored
  const float v = slider_snap(s, *typed);
  // Compared after snapping, so a typed number that lands on the current value reports no change:
  // 7.3 in an integer slider at 7, for instance.
  if (v == s.value) return false;
  s.value = v;
  return true;
}

}  // namespace

ui::Response themed_slider(ui::Ui& ui, const Slider& s, Language language) {
  const Look lk = look(ui);
  const Palette& p = lk.palette;
  const theme::Visuals vis = theme::visuals(lk.theme);
  ui::Response out;
  ui.horizontal([&](ui::Ui& row) {
    row.set_spacing({kSpaceS, row.spacing().y});
    // NaN asks for the default 220 px. The 24 px minimum exceeds the handle's 18 px diameter and
    // so leaves 6 px of travel.
    ui::Response r = row.allocate_exact_size({std::isnan(s.width) ? 220.0F : std::max(s.width, 24.0F), 24.0F}, ui::Sense::Focus, s.id.empty() ? "#slider" : s.id);
    constexpr float kHandle = 9.0F;
    // Insets the track by the handle's radius so the handle stays inside the allocated rectangle
    // at both ends: a 220 px slider has 202 px of travel.
    const float x0 = r.rect.min.x + kHandle;
    const float x1 = r.rect.max.x - kHandle;
    float v = s.value;
    if (r.pressed) {
      if (const auto pos = pointer_pos(row); pos && x1 > x0) {
        // Maps the pointer linearly onto the range. Clamping the position first lets a drag go
        // past either end and hold the end value.
        v = s.min + (std::clamp(pos->x, x0, x1) - x0) / (x1 - x0) * (s.max - s.min);
      }
    }
    if (r.focused) {
      lock_horizontal_arrows(row);
      const int n = key_presses(row, ui::Key::Right) - key_presses(row, ui::Key::Left);
      // Without a step an arrow press moves by 1 for integers and otherwise by a hundredth of the
      // range, which is 0.01 for 0 to 1. Opposite presses in one frame cancel out.
      const float step = s.step > 0.0F ? s.step : (s.integer ? 1.0F : (s.max - s.min) / 100.0F);
      v += static_cast<float>(n) * step;
    }
    // Runs in frames without input too, so a value that arrives out of range, off the step grid or
    // as NaN is corrected and reported as changed.
    v = slider_snap(s, v);
    if (v != s.value) {
      s.value = v;
      r.mark_changed();
    }
    const float span = s.max - s.min;
    // An empty range puts the handle at the left end instead of dividing by zero. A reversed range
    // works as well, since numerator and span are then both negative.
    const float f = span != 0.0F ? std::clamp((s.value - s.min) / span, 0.0F, 1.0F) : 0.0F;
    const float hx = x0 + (x1 - x0) * f;
    const float cy = r.rect.center().y;
    ui::Painter& painter = row.painter();
    painter.rect_filled({{x0, cy - 3.0F}, {x1, cy + 3.0F}}, 3.0F, p.border);
    painter.rect_filled({{x0, cy - 3.0F}, {hx, cy + 3.0F}}, 3.0F, p.accent_fill);
    const Colour handle = r.pressed ? vis.widgets.active.fill : (r.hovered ? vis.widgets.hovered.fill : p.border);
    painter.circle_filled({hx, cy}, kHandle, handle);
    painter.circle_stroke({hx, cy}, kHandle, lk.inactive_outline, ui::StrokeKind::Inside);
    if (shows_focus(row, r)) painter.circle_stroke({hx, cy}, kHandle + 1.0F, lk.selection_outline, ui::StrokeKind::Outside);
    const std::string text = s.format ? s.format(s.value) : slider_value_text(s, language);
    register_access({Role::Slider, std::string(s.id), row.enabled(), std::nullopt, s.value, {}, r.rect, r.changed});
    // The editable value needs a parser, a window for the ImGui input and a nonzero id under which
    // its state is kept between frames; otherwise the value is plain text.
    if (s.parse && row.context() != nullptr && ui::in_window() && r.id != 0) {
      // A typed value is taken after the track has been painted, so the change is reported now and
      // the handle follows in the next frame.
      if (typed_value_entry(row, s, text, row.context()->widget_state<SliderEntry>(r.id))) r.mark_changed();
    } else {
      place_label(row, {text, TextRole::Body, p.text});
    }
    out = r;
  }, kControlHeight);
  return out;
}

// ---- Text field --------------------------------------------------------------------------------

float text_field_content_width(float requested, float available, float outline) {
  // NaN is tested explicitly because its comparison with `available` would be false. With 300
  // requested, 400 available and a 1 px outline the content gets 274, and the callers add the 26
  // back for a 300 px box.
  const float w = std::isnan(requested) || requested > available ? available : requested;
  return std::max(0.0F, w - 24.0F - 2.0F * outline);
}

namespace {

// The editable line inside a field's box: the toolkit's single-line input in a window, the
// painted text without one. Enter ends the editing (the toolkit drops the focus) and reports it.
TextFieldResponse edit_line(ui::Ui& ui, std::string_view id, std::string& buffer, std::string_view hint,
                            ui::Rect rect, bool take_focus, const Palette& p) {
  TextFieldResponse out;
  ui::Response& r = out.response;
  r.rect = rect;
  ui::Context* ctx = ui.context();
  if (ctx != nullptr && ui::in_window()) {
    const float z = ctx->zoom();
    ImFont* font = ctx->atlas().font(TextRole::Body, z);
    if (font != nullptr) ImGui::PushFont(font);
    const float font_px = ImGui::GetFontSize();
    ImGui::SetCursorScreenPos({r.rect.min.x * z, r.rect.min.y * z});
    // Fills the 36 px line and centres the text in it, so the clickable area covers the line's
    // whole height and not just the text.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0.0F, std::max(0.0F, (36.0F * z - font_px) / 2.0F)});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0F);
    // The callers have already painted the box, so ImGui's own frame is made transparent in its
    // normal, hovered and active states.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, vec4(p.text));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, vec4(p.text_muted));
    ImGui::SetNextItemWidth(r.rect.width() * z);
    const std::string label = "##" + std::string(id);
    // ImGui expects a null-terminated string, which a string_view does not guarantee.
    const std::string hint_text(hint);
    if (!ui.enabled()) ImGui::BeginDisabled(true);
    if (take_focus && ui.enabled()) ImGui::SetKeyboardFocusHere();
    r.changed = ImGui::InputTextWithHint(label.c_str(), hint_text.c_str(), &buffer);
    // Clicking elsewhere also deactivates the input, so an Enter press in the same frame is
    // required as well.
    out.entered = ImGui::IsItemDeactivated() && key_presses(ui, ui::Key::Enter) > 0;
    if (!ui.enabled()) ImGui::EndDisabled();
    r.hovered = ImGui::IsItemHovered();
    r.focused = ImGui::IsItemActive();
    r.id = ui::last_item_id();
    // The counts must match the five colours and two style variables pushed above, as ImGui keeps
    // them on stacks shared with the rest of the window.
    ImGui::PopStyleColor(5);
    ImGui::PopStyleVar(2);
    if (font != nullptr) ImGui::PopFont();
  } else {
    // Without a window the field is only painted, with the hint in the muted colour when the
    // buffer is empty; the response then reports no input.
    ui.painter().text({r.rect.min.x, r.rect.center().y - ui.painter().row_height(TextRole::Body) / 2.0F},
                      TextRole::Body, buffer.empty() ? p.text_muted : p.text, buffer.empty() ? hint : buffer);
  }
  register_access({Role::TextInput, std::string(hint), ui.enabled(), std::nullopt, std::nullopt, {}, r.rect, r.changed});
  return out;
}

}  // namespace

ui::Response icon_text_field(ui::Ui& ui, std::string_view id, theme::Icon glyph, std::string& buffer,
                             std::string_view hint, float width) {
  const Look lk = look(ui);
  const Palette& p = lk.palette;
  ui::Painter& painter = ui.painter();
  const float ow = lk.inactive_outline.width;
  const float w = text_field_content_width(width, ui.available_width(), ow);
  const ui::Response box = ui.allocate_exact_size({w + 24.0F + 2.0F * ow, 36.0F + 2.0F * ow});
  painter.rect_filled(box.rect, kControlRadius, p.input);
  painter.rect_stroke(box.rect, kControlRadius, lk.inactive_outline, ui::StrokeKind::Inside);
  const ui::Rect content = ui::Rect::from_min_size({box.rect.min.x + ow + 12.0F, box.rect.min.y + ow}, {w, 36.0F});
  ui::Ui row(ui.context(), painter, content, ui::Layout::left_to_right(ui::Align::Center), ui.make_id(id));
  row.set_spacing({kSpaceS, 0.0F});
  icon_glyph(row, glyph, 18.0F, p.text_muted);
  // The glyph takes 18 px and the gap 8, so the editable line starts 26 px in and loses that much
  // width; a very narrow field ends at zero.
  const float edit_width = std::max(0.0F, w - 26.0F);
  const ui::Rect line = ui::Rect::from_min_size({content.min.x + 26.0F, content.min.y}, {edit_width, 36.0F});
  const ui::Response r = edit_line(ui, id, buffer, hint, line, false, p).response;
  // The focus belongs to the editable line, but the ring is drawn around the whole box, glyph
  // included.
  if (shows_focus(ui, r)) paint_focus_ring(painter, box.rect, 12.0F, lk.selection_outline);
  return r;
}

TextFieldResponse text_field(ui::Ui& ui, const TextField& field) {
  const Look lk = look(ui);
  const Palette& p = lk.palette;
  ui::Painter& painter = ui.painter();
  const float ow = lk.inactive_outline.width;
  const float w = text_field_content_width(field.width, ui.available_width(), ow);
  const ui::Response box = ui.allocate_exact_size({w + 24.0F + 2.0F * ow, 36.0F + 2.0F * ow});
  painter.rect_filled(box.rect, kControlRadius, p.input);
  painter.rect_stroke(box.rect, kControlRadius, lk.inactive_outline, ui::StrokeKind::Inside);
  const ui::Rect line = ui::Rect::from_min_size({box.rect.min.x + ow + 12.0F, box.rect.min.y + ow}, {w, 36.0F});
  ui::Ui inner(ui.context(), painter, line, ui::Layout::left_to_right(), ui.make_id(field.id));
  // Keeps text longer than the field inside the line. It is popped before the focus ring, which
  // surrounds the larger box and would be cut away.
  painter.push_clip(line);
  TextFieldResponse out = edit_line(inner, field.id, field.buffer, field.hint, line, field.take_focus, p);
  painter.pop_clip();
  if (shows_focus(ui, out.response)) paint_focus_ring(painter, box.rect, 12.0F, lk.selection_outline);
  return out;
}

}  // namespace tarlumen::app::kit
