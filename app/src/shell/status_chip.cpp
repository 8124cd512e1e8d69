// The chip paints its dot, glyph, label and chevron at fixed offsets from its left edge; the
// popup is a toolkit menu popup anchored below the chip.
#include "shell/status_chip.hpp"

#include <imgui.h>

#include <any>

#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widget_support.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/meters.hpp"
#include "theme/texts.hpp"
#include "ui/context.hpp"
#include "ui/imgui_painter.hpp"
#include "ui/theme.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::shell {
namespace {

// The chip's popup as it stood at the end of the last frame.
struct ChipState {
  bool open_last_frame = false;
  bool closed_by_press = false;  // a press on the chip closed the popup; its click must not reopen it
};

constexpr float kChipHeight = 36.0F;
constexpr float kPanelWidth = 300.0F;
constexpr float kPopupMargin = 16.0F;
constexpr float kPopupRadius = 16.0F;

void glyph_at(ui::Painter& painter, ui::Vec2 centre, float size, theme::Colour colour, std::string_view text) {
  const ui::Vec2 extent = painter.text_size(theme::Family::Icons, size, text);
  painter.text({centre.x - extent.x / 2.0F, centre.y - extent.y / 2.0F}, theme::Family::Icons, size, colour, text);
}

// The theme's popup shadow under the popup window, free of the chip window's clipping.
void paint_popup_shadow(ui::Context& context, ImDrawList& below) {
  const float z = context.zoom();
  const ImVec2 pos = ImGui::GetWindowPos();  // of the popup being drawn
  const ImVec2 size = ImGui::GetWindowSize();
  const ui::Rect rect = ui::Rect::from_min_size({pos.x / z, pos.y / z}, {size.x / z, size.y / z});
  below.PushClipRectFullScreen();
  ui::ImGuiPainter painter(context, &below);
  ui::paint_shadow(painter, rect, kPopupRadius, theme::visuals(ui::current_theme(context)).popup_shadow);
  below.PopClipRect();
}

}  // namespace

std::string glyph(theme::Icon icon) { return kit::glyph_text(icon); }

MicStatusLook mic_status_look(MicStatus status, const theme::Palette& p) {
  static const std::string mic = glyph(theme::Icon::mic), mic_off = glyph(theme::Icon::mic_off),
                           alert = glyph(theme::Icon::triangle_alert);
  switch (status) {
    case MicStatus::Ready:
      return {Text::microphone_ready, p.success, mic};
    case MicStatus::NoDevice:
      return {Text::no_microphone, p.warning, mic_off};
    case MicStatus::Error:
      return {Text::audio_not_working, p.error, alert};
    case MicStatus::Off:
      return {Text::audio_off, p.text_muted, mic_off};
    case MicStatus::Starting:
      return {Text::audio_starting, p.text_muted, mic};
  }
  return {Text::audio_off, p.text_muted, mic_off};
}

float audio_chip_width(bool compact, float label_width) { return compact ? 84.0F : 92.0F + label_width; }

MicChipResult audio_status_chip(ui::Ui& ui, const MicChip& chip, bool compact) {
  const theme::Palette p = kit::current_palette(ui);
  const MicStatusLook look = mic_status_look(chip.status, p);
  const std::string_view text = tr(chip.language, look.text_id);
  ui::Painter& painter = ui.painter();
  const float label_width = compact ? 0.0F : painter.text_size(theme::TextRole::Body, text).x;
  const ui::Response r =
      ui.allocate_exact_size({audio_chip_width(compact, label_width), kChipHeight}, ui::Sense::Focus, "audio-chip");
  kit::register_access({kit::Role::Button, std::string(text), ui.enabled(), std::nullopt, std::nullopt,
                        compact ? std::string(text) : std::string(), r.rect});
  const float left = r.rect.min.x, cy = r.rect.center().y;
  if (r.hovered || r.focused) painter.rect_filled(r.rect, kit::kControlRadius, p.card);
  painter.circle_filled({left + 16.0F, cy}, 4.0F, look.dot);
  glyph_at(painter, {left + 37.0F, cy}, 18.0F, p.text, look.glyph);
  if (!compact) {
    const float h = painter.row_height(theme::TextRole::Body);
    painter.text({left + 54.0F, cy - h / 2.0F}, theme::TextRole::Body, p.text, text);
  }
  static const std::string chevron = glyph(theme::Icon::chevron_down);
  glyph_at(painter, {compact ? left + 63.0F : left + 71.0F + label_width, cy}, 18.0F, p.text_muted, chevron);
  ui.focus_ring(r, 12.0F);

  ui::Context* context = ui.context();
  if (context == nullptr || ImGui::GetCurrentContext() == nullptr) return {};
  if (compact) kit::hover_tooltip(ui, r, text);
  const char* popup = "audio-status-popup";
  // A press on the chip while its popup is open already closed the popup (a press outside
  // it), so the click that follows must not open it again: the chip toggles.
  ChipState& state = context->widget_state<ChipState>(r.id);
  if (r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && state.open_last_frame) state.closed_by_press = true;
  if (r.clicked) {
    if (ImGui::IsPopupOpen(popup)) {
      ui::close_popups();
    } else if (!state.closed_by_press) {
      ImGui::OpenPopup(popup);
    }
    state.closed_by_press = false;
  }
  const float z = context->zoom();
  ImGui::SetNextWindowPos({r.rect.max.x * z, (r.rect.max.y + 6.0F) * z}, ImGuiCond_Always, {1.0F, 0.0F});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {kPopupMargin * z, kPopupMargin * z});
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, kPopupRadius * z);
  MicChipResult result;
  // The popup's shadow goes on the chip's window, which lies below the popup.
  ImDrawList* below = ImGui::GetWindowDrawList();
  if (ImGui::BeginPopup(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
    paint_popup_shadow(*context, *below);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ui::ImGuiPainter popup_painter(*context, ImGui::GetWindowDrawList());
    const ui::Rect area = ui::Rect::from_min_size({origin.x / z, origin.y / z}, {kPanelWidth, 400.0F});
    ui::Ui panel(context, popup_painter, area, ui::Layout::top_down(), ImGui::GetID("#chip-panel"));
    result = mic_status_panel(panel, chip);
    const ui::Rect used = panel.min_rect();
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({kPanelWidth * z, std::max(used.height(), 1.0F) * z});
    if (result.audio_settings) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  ImGui::PopStyleVar(2);
  state.open_last_frame = ImGui::IsPopupOpen(popup);
  return result;
}

MicChipResult mic_status_panel(ui::Ui& ui, const MicChip& chip) {
  const theme::Palette p = kit::current_palette(ui);
  const Language lang = chip.language;
  // The region's item spacing of 8 px separates every two items; the spaces below add to it.
  ui.set_spacing({kit::kSpaceM, kit::kSpaceS});
  ui.label(tr(lang, mic_status_look(chip.status, p).text_id), theme::TextRole::Strong,
           p.text);
  MicChipResult result;
  if (chip.device) {
    ui.label(*chip.device, theme::TextRole::Small, p.text_muted);
    ui.add_space(kit::kSpaceS);
    result.meter_shown = true;
    kit::level_meter_row(ui, chip.peak, chip.dbfs, true, chip.noise_gate);
  } else if (chip.status == MicStatus::NoDevice) {
    ui.label(tr(lang, Text::no_microphone_check_settings), theme::TextRole::Body, p.text);
  } else if (chip.status == MicStatus::Error && chip.error) {
    ui.label(*chip.error, theme::TextRole::Body, p.text);
  }
  ui.add_space(kit::kSpaceM);
  kit::IconButton button;
  button.label = tr(lang, Text::audio_settings);
  button.icon = theme::Icon::settings;
  button.secondary = true;
  result.audio_settings = kit::icon_button(ui, button).clicked;
  return result;
}

}  // namespace tarlumen::app::shell
