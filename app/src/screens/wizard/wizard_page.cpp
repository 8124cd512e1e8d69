// The wizard's page: the centred column, the step indicator, the step card with the current
// step's page, and the footer.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/app.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widget_support.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/meters.hpp"
#include "screens/wizard/wizard_screen.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::wizard {
namespace {

constexpr float kFooterHeight = 44.0F;
constexpr float kCircleRadius = 14.0F;

// Indexed by the numeric value of WizardStep, so the order must follow the enum; the sixth entry
// belongs to Done.
constexpr Text kHeadings[] = {Text::microphone_and_output, Text::microphone_level, Text::room_noise,
                              Text::audio_latency,         Text::vocal_range,      Text::all_set};

// The audio service runs with a live analysis thread and an open input.
bool microphone_available(const App& app) {
  return app.audio && app.audio->has_analysis() && app.audio->analysis_running() && app.audio->input_device();
}

// The painter places text by its corner, so half of the measured size is taken off the centre on
// both axes.
void centred_text(ui::Painter& painter, ui::Vec2 centre, theme::Family family, float size, theme::Colour colour,
                  std::string_view text) {
  const ui::Vec2 s = painter.text_size(family, size, text);
  painter.text({centre.x - s.x / 2.0F, centre.y - s.y / 2.0F}, family, size, colour, text);
}

// Calls that pass a theme::TextRole land here, the role converting to a Font with its own family
// and size.
void centred_text(ui::Painter& painter, ui::Vec2 centre, ui::Font font, theme::Colour colour, std::string_view text) {
  centred_text(painter, centre, font.family, font.size, colour, text);
}

}  // namespace


// On the closing page `current` is 5, past the last circle, so all five show a check. A column
// that is too narrow loses only the circles; the heading still names the step.
void step_indicator(ui::Ui& ui, WizardStep step, std::string_view title, Language lang) {
  const theme::Palette p = kit::current_palette(ui);
  const int current = static_cast<int>(step);
  if (ui.available_width() >= kIndicatorMinWidth) {
    const ui::Response strip = ui.allocate_exact_size({ui.available_width(), 2.0F * kCircleRadius});
    ui::Painter& painter = ui.painter();
    const float cy = strip.rect.center().y;
    const float first = strip.rect.min.x + kCircleRadius;
    // Spreads the centres so that the outer circles touch the strip's ends: a width of 680 gives
    // (680 - 28) / 4 = 163 between centres.
    const float gap = (strip.rect.width() - 2.0F * kCircleRadius) / static_cast<float>(kWizardSteps - 1);
    for (int i = 0; i + 1 < kWizardSteps; ++i) {
      // 18 is the radius of 14 plus 4 of clearance, so a line stops short of the circles at both
      // ends. At the minimum width of 360 the gap is 83, which leaves a line of 47.
      const float x0 = first + static_cast<float>(i) * gap + 18.0F;
      const float x1 = first + static_cast<float>(i + 1) * gap - 18.0F;
      if (x1 > x0) {
        const ui::Vec2 line[] = {{x0, cy}, {x1, cy}};
        painter.polyline(line, {1.5F, i + 1 <= current ? p.accent : p.text_muted});
      }
    }
    for (int i = 0; i < kWizardSteps; ++i) {
      const ui::Vec2 c{first + static_cast<float>(i) * gap, cy};
      const std::string number = std::to_string(i + 1);
      if (i < current) {
        painter.circle_filled(c, kCircleRadius, p.accent_fill);
        centred_text(painter, c, theme::Family::Icons, 16.0F, p.on_accent, kit::glyph_text(theme::Icon::check));
      } else if (i == current) {
        painter.circle_filled(c, kCircleRadius, p.accent);
        centred_text(painter, c, theme::TextRole::Tag, p.on_accent, number);
      } else {
        // Half of the stroke's width comes off the radius, so the outline's outer edge matches the
        // filled circles.
        painter.circle_stroke(c, kCircleRadius - 0.5F, {1.0F, p.text_muted});
        centred_text(painter, c, theme::TextRole::Small, p.text_muted, number);
      }
    }
    ui.add_space(kit::kSpaceM);
  }
  if (!title.empty()) kit::muted_label(ui, title);
  kit::place_label(ui, {std::string(tr(lang, kHeadings[static_cast<std::size_t>(step)])), theme::TextRole::Title,
                        std::nullopt},
                   kit::Overflow::Wrap);
  ui.add_space(kit::kSpaceM);
}

// Only reports the click; the caller carries it out after drawing. The result is empty when
// nothing was clicked.
std::optional<WizardAction> bottom_nav(ui::Ui& ui, WizardStep step, bool back_enabled, Language lang, bool focus) {
  std::optional<WizardAction> action;
  ui.scope_sized({ui.available_width(), kFooterHeight}, ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& row) {
    row.set_spacing({kit::kSpaceS, 0.0F});
    if (step != WizardStep::Done) {
      row.disabled(!back_enabled, [&](ui::Ui& b) {
        kit::IconButton back;
        back.label = tr(lang, Text::back);
        back.icon = theme::Icon::chevron_left;
        back.secondary = true;
        if (kit::icon_button(b, back, "wizard_back").clicked) action = WizardAction::Back;
      });
    }
    // This layout fills from the right, so the main button, added first, sits at the edge and Skip
    // lands to its left.
    row.scope(ui::Layout::right_to_left(ui::Align::Center), [&](ui::Ui& right) {
      right.set_spacing({kit::kSpaceS, 0.0F});
      kit::IconButton main;
      main.label = tr(lang, step == WizardStep::Done ? Text::done : Text::next);
      main.hint = "Enter";
      const ui::Response r = kit::icon_button(right, main, "wizard_main");
      if (focus && r.id != 0) ui::inject_focus(r.id);
      if (r.clicked) action = step == WizardStep::Done ? WizardAction::Finish : WizardAction::Next;
      if (step != WizardStep::Done) {
        kit::IconButton skip;
        skip.label = tr(lang, Text::skip);
        skip.secondary = true;
        if (kit::icon_button(right, skip, "wizard_skip").clicked) action = WizardAction::Skip;
      }
    });
  });
  return action;
}


// Without a microphone this returns before update_level_check, so a freshly reset check starts its
// quiet timer on the first frame with a live input, not while the warning is shown.
void WizardScreen::level_step(ui::Ui& ui, App& app) {
  const Language lang = app.settings.lang;
  kit::place_label(ui, {std::string(tr(lang, Text::sing_loudly)), theme::TextRole::Body, std::nullopt},
                   kit::Overflow::Wrap);
  ui.add_space(kit::kSpaceS);
  const theme::Palette p = kit::current_palette(ui);
  if (!microphone_available(app)) {
    kit::icon_label(ui, theme::Icon::mic_off, tr(lang, Text::microphone_unavailable), p.warning);
    return;
  }
  const auto now = app.window.last_frame_at.value_or(std::chrono::steady_clock::now());
  app.audio->stamp_level_view(now);
  const InputLevel input = app.audio->level();
  kit::level_meter_row(ui, input.peak, input.dbfs, true, app.audio->noise_gate());
  // The check compares only differences between these times, so the origin doesn't matter as long
  // as it stays the same from frame to frame.
  const double now_s = std::chrono::duration<double>(now - app.started_at).count();
  const LevelVerdict verdict = update_level_check(level, now_s, input.peak);
  // The two remaining verdicts, clipping and too quiet, both take the warning colour.
  const theme::Colour colour = verdict.text == Text::level_good ? p.success
                               : verdict.text == Text::listening ? p.text_muted
                                                                 : p.warning;
  kit::icon_label(ui, verdict.glyph, tr(lang, verdict.text), colour);
}

void WizardScreen::step_body(ui::Ui& ui, App& app) {
  switch (step) {
    case WizardStep::Microphone: pieces->device_picker(ui, app); break;
    case WizardStep::Level: level_step(ui, app); break;
    case WizardStep::Noise: pieces->noise_panel(ui, app); break;
    case WizardStep::Latency: pieces->latency_panel(ui, app); break;
    case WizardStep::Range: pieces->range_panel(ui, app); break;
    case WizardStep::Done:
      kit::icon_label(ui, theme::Icon::check, tr(app.settings.lang, Text::setup_complete), kit::current_palette(ui).success);
      break;
  }
}

// Nests the column, the scroll area and the card, with the footer outside the scroll area so that
// it stays in view. `action` carries the footer's click out of the nested callbacks.
void WizardScreen::page(ui::Ui& ui, App& app, std::optional<WizardAction>& action) {
  const Language lang = app.settings.lang;
  const float height = ui.available_size().y;
  // Tall windows get a top margin of 4%, such as 32 for a height of 800; shorter ones keep that
  // space for the card.
  if (height >= 560.0F) ui.add_space(kit::round_to_32nd(height * 0.04F));
  const float width = std::min(ui.available_width(), wizard::kColumnMaxWidth);
  // Half of the unused width goes to the left: with 1000 available the column is 680 wide and
  // starts at 160.
  const float left = std::max(0.0F, 0.5F * (ui.available_width() - width));
  const bool compact = height < wizard::kCompactBelowHeight;
  ui.scope(ui::Layout::left_to_right(), [&](ui::Ui& row) {
    row.set_spacing({0.0F, 0.0F});
    row.add_space(left);
    row.scope_sized({width, row.available_size().y}, ui::Layout::top_down(), [&](ui::Ui& column) {
      // In a compact window the indicator is drawn inside the card instead, where it scrolls with
      // the content and takes no fixed height.
      if (!compact) wizard::step_indicator(column, step, title, lang);
      // The most the card may take once the footer's 44 and a further 16 are set aside: 400 left
      // in the column gives 340.
      const float scroll_height = std::max(0.0F, column.available_size().y - kFooterHeight - 16.0F);
      const float card_min = compact ? 0.0F : std::min(wizard::kCardMinHeight, std::max(0.0F, column.available_size().y - 48.0F));
      // The area must be sized before the card is drawn, so this uses the inner height stored
      // under "step". With none stored yet, the minimum height decides.
      const float outer = std::max(cards_.inner.contains("step") ? cards_.inner.find("step")->second : 0.0F,
                                   card_min - 2.0F * settings::kCardMargin) +
                          2.0F * settings::kCardMargin;
      // A short card keeps the footer close below it; one taller than scroll_height is cut to that
      // and scrolls.
      const float area_height = std::min(scroll_height, std::max(outer, card_min));
      column.scroll_area("wizard_card", {width, area_height}, [&](ui::Ui& scroll) {
        settings::card(
            scroll, cards_, "step",
            [&](ui::Ui& card) {
              if (compact) wizard::step_indicator(card, step, title, lang);
              step_body(card, app);
            },
            std::max(0.0F, card_min - 2.0F * settings::kCardMargin), false);
      });
      column.add_space(kit::kSpaceL);
      // Back on the first step closes the wizard, so it is enabled there only when the wizard was
      // finished before.
      const bool back_enabled = step != WizardStep::Microphone || app.settings.wizard_done;
      const bool focus = just_shown;
      action = wizard::bottom_nav(column, step, back_enabled, lang, focus);
      // Cleared while drawing, before the footer's action runs, so a step change can set it again
      // for the next page.
      if (focus) just_shown = false;
    });
  });
}

Navigation WizardScreen::ui(ScreenRegion& region, App& app) {
  if (region.ui == nullptr) return Navigation::none();
  std::optional<WizardAction> action;
  // Reset before the page is drawn, so a repaint is requested only when this pass changed a card
  // height.
  cards_.changed = false;
  page(*region.ui, app, action);
  if (cards_.changed) app.host().request_repaint();
  if (!action) return Navigation::none();
  // Runs after the page is complete, so the step and its pieces don't change halfway through
  // drawing.
  return act(*action, app);
}

}  // namespace tarlumen::app::screens::wizard
