// The clap test's panel: the instructions, the progress circle with the status lines and the
// action button (or the no-microphone notice), the manual row and Save with its saved line.
#include <algorithm>
#include <string>

#include "app/app.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "screens/latency/calibration.hpp"
#include "theme/texts.hpp"
#include "ui/ui.hpp"
#include "ui/wrap_row.hpp"

namespace tarlumen::app::screens::latency {

namespace {

using theme::TextRole;

// Room for the circle at its largest: pulse_radius(1) is 31.68, so it is 63.36 across, plus the
// ring's stroke. It is also the height given to the status row.
constexpr float kProgressSide = 72.0F;
constexpr float kSliderMaxWidth = 240.0F;
constexpr float kSliderMinWidth = 120.0F;
// Has to match the grid of 5 in normalise_manual_ms. A step of 2 would be lost, since 12 is
// rounded back to 10.
constexpr double kStepMs = 5.0;

kit::IconButton button_of(std::string_view label, std::optional<theme::Icon> icon, bool secondary = false) {
  kit::IconButton b;
  b.label = label;
  b.icon = icon;
  b.secondary = secondary;
  return b;
}

// The same condition as the one LatencyCalibration::start checks, so the Start button is drawn
// only where a start would get past that check. Keep the two alike.
bool live_input(const App& app) { return app.audio && app.audio->has_analysis() && app.audio->analysis_running(); }

// Size and colour both follow the pulse intensity, which is 0 outside CountIn and Measuring; the
// circle then rests at radius 25.92 in the input colour.
void progress_view(ui::Ui& ui, const LatencyCalibration& test, const theme::Palette& p) {
  const ui::Response area = ui.allocate_exact_size({kProgressSide, kProgressSide});
  const float a = test.pulse_intensity();
  const float radius = pulse_radius(a);
  const ui::Vec2 c = area.rect.center();
  const theme::Colour fill = kit::mix_towards(p.input, p.accent_fill, a);
  const theme::Stroke ring{2.0F, p.text_muted};
  ui::Painter& painter = ui.painter();
  // While claps are measured the whole disc is filled, with the ring drawn last so the fill does
  // not cover its inner half. In the other states a dot of 45 % of the radius sits inside the
  // ring, so count-in and measuring look different.
  if (std::holds_alternative<state::Measuring>(test.state)) {
    painter.circle_filled(c, radius, fill);
    painter.circle_stroke(c, radius, ring);
  } else {
    painter.circle_stroke(c, radius, ring);
    painter.circle_filled(c, radius * 0.45F, fill);
  }
}

// The status lines wrap inside a cell `width` wide, so the button after them keeps its place.
void status_column(ui::Ui& ui, App& app, const LatencyCalibration& test, const theme::Palette& p, float width) {
  const Language lang = app.settings.lang;
  // The caller subtracts the button and the spacing from the row, which can go below zero in a
  // narrow panel.
  const float w = std::max(width, 0.0F);
  const std::string status = status_line(test.state, lang, app.calibration.latency_saved, app.calibration.latency_ms);
  const std::string claps = std::string(tr(lang, Text::claps_heard)) + ": " + std::to_string(test.onsets.size());
  // As high as the row, or as its wrapped lines need (the row then grows).
  float needed = ui.painter().text_size(TextRole::Strong, status, w).y;
  // The claps line is drawn only during a run, so its height counts only then. This condition and
  // the one in the cell below must agree, or the reserved height no longer fits the content.
  if (test.running()) needed += 4.0F + ui.painter().text_size(TextRole::Body, claps, w).y;
  ui.scope_sized({w, std::max(ui.max_rect().height(), needed)}, ui::Layout::top_down(ui::Align::Min), [&](ui::Ui& col) {
    col.set_spacing({col.spacing().x, kit::kSpaceXs});
    kit::place_label(col, {status, TextRole::Strong, p.text});
    if (test.running()) kit::place_label(col, {claps, TextRole::Body, p.text});
  });
}

// Chooses the label and icon from the state alone: Abort during a run, Measure again after Done or
// Failed, Start when Idle. It is kept apart from drawing so that draw_panel can measure the button
// before it places the status text.
kit::IconButton action_of(const App& app, const LatencyCalibration& test) {
  const Language lang = app.settings.lang;
  if (test.running()) return button_of(tr(lang, Text::abort), theme::Icon::x);
  const bool finished =
      std::holds_alternative<state::Done>(test.state) || std::holds_alternative<state::Failed>(test.state);
  return button_of(tr(lang, finished ? Text::measure_again : Text::start), finished ? theme::Icon::rotate_ccw : theme::Icon::play);
}

void action_button(ui::Ui& ui, App& app, LatencyCalibration& test, const kit::IconButton& button) {
  if (!kit::icon_button(ui, button, "latency_action").clicked) return;
  // The state has not changed since action_of chose the label in this frame, so the click does
  // what the button says.
  if (test.running()) {
    test.abort(app);
  } else {
    test.start(app);
  }
}

// Both buttons and the slider edit manual_ms directly, and nothing is stored until Save. The edits
// may leave the range or the grid for a moment; the last line of the function brings them back.
void manual_row(ui::Ui& ui, App& app, LatencyCalibration& test) {
  const Language lang = app.settings.lang;
  const std::string ms = std::string(tr(lang, Text::ms));
  const std::string step = whole_text(kStepMs) + " " + ms;
  const std::string minus = "\u2212 " + step;
  const std::string plus = "+ " + step;
  const kit::IconButton plus_button = button_of(plus, std::nullopt, true);
  // Locked during a run, because a successful finish writes the measured offset over manual_ms and
  // an edit made meanwhile would be lost.
  ui.disabled(test.running(), [&](ui::Ui& inner) {
    // Where the three do not fit in one line (large UI scales) they wrap.
    ui::wrap_row(inner, "latency_manual_row", inner.spacing(), 0.0F, [&](ui::WrapRow& row) {
      row.item([&](ui::Ui& cell) {
        if (kit::icon_button(cell, button_of(minus, std::nullopt, true), "latency_minus").clicked) {
          test.manual_ms -= kStepMs;
        }
      });
      // Room is kept for the plus button after the slider while the line has it.
      const float plus_width = kit::icon_button_size(inner.painter(), plus_button).x + inner.spacing().x;
      // With 300 left on the line and 80 needed for the plus button the slider gets 220. With 150
      // left it would get 70, so it takes the minimum of 120 and the plus button may wrap to the
      // next line.
      const float width = std::min(kSliderMaxWidth, std::max(row.width_left() - plus_width, kSliderMinWidth));
      row.item([&](ui::Ui& cell) {
        // The slider works in float while manual_ms is a double. Copying back only on a change
        // keeps an untouched slider from passing the value through float.
        float value = static_cast<float>(test.manual_ms);
        const std::string suffix = " " + ms;
        const kit::Slider slider{.value = value,
                                 .min = -300.0F,
                                 .max = 300.0F,
                                 .step = static_cast<float>(kStepMs),
                                 .prefix = {},
                                 .suffix = suffix,
                                 .decimals = 0,
                                 .id = "latency_manual",
                                 .width = std::min(width, cell.available_width())};
        if (kit::themed_slider(cell, slider, lang).changed) test.manual_ms = value;
      });
      row.item([&](ui::Ui& cell) {
        if (kit::icon_button(cell, plus_button, "latency_plus").clicked) test.manual_ms += kStepMs;
      });
    });
  });
  // Runs after all three controls, so plus at 300 gives 305 and ends at 300 again before Save
  // compares or stores the value.
  test.manual_ms = normalise_manual_ms(test.manual_ms);
}

}  // namespace

// Draws from the state that advance has left, top to bottom. The order matters: the action button
// may start or abort a run, and the manual row, the repaint request and Save then already follow
// the new state in the same frame.
void draw_panel(ui::Ui& ui, App& app, LatencyCalibration& test) {
  const theme::Palette p = kit::current_palette(ui);
  const Language lang = app.settings.lang;
  kit::place_label(ui, {std::string(tr(lang, Text::clap_on_clicks)), TextRole::Body, p.text},
                   kit::Overflow::Wrap);
  kit::place_label(ui, {std::string(tr(lang, Text::calibrate_same_output)), TextRole::Secondary, p.text_muted},
                   kit::Overflow::Wrap);
  ui.add_space(kit::kSpaceS);
  // Without live input the circle and the action button give way to a notice, but the manual row
  // and Save below stay, so a latency can still be set by hand.
  if (live_input(app)) {
    ui.horizontal([&](ui::Ui& row) {
      row.set_spacing({kit::kSpaceL, row.spacing().y});
      progress_view(row, test, p);
      // Built before the status column, whose width is what remains after this button. A longer
      // label, as in another language, therefore narrows the text and does not push the button out
      // of the row.
      const kit::IconButton button = action_of(app, test);
      const float button_width = kit::icon_button_size(row.painter(), button).x;
      status_column(row, app, test, p, row.available_width() - button_width - row.spacing().x);
      action_button(row, app, test, button);
    }, kProgressSide);
    // A run moves on only through advance, which ui calls once per frame, so each frame has to ask
    // for the next. Checking after the button also covers a run started by this frame's click.
    if (test.running()) app.host().request_repaint();
  } else {
    kit::icon_label(ui, theme::Icon::mic_off, tr(lang, Text::latency_by_hand_only), p.warning);
  }
  ui.add_space(kit::kSpaceM);
  kit::place_label(ui, {std::string(tr(lang, Text::manual_adjustment)), TextRole::Body, p.text},
                   kit::Overflow::Wrap);
  manual_row(ui, app, test);
  ui.horizontal([&](ui::Ui& row) {
    row.set_spacing({kit::kSpaceM, row.spacing().y});
    // Read after the manual row, so an edit of this frame counts, and only once, so the button and
    // the text beside it agree. After a click on Save both change in the next frame at the
    // earliest.
    const bool saved = test.saved(app);
    // Disabled during a run, whose result may still replace the value, and when this value is
    // already stored for the devices.
    row.disabled(test.running() || saved, [&](ui::Ui& cell) {
      if (kit::icon_button(cell, button_of(tr(lang, Text::save), theme::Icon::check), "latency_save").clicked) {
        test.save(app);
      }
    });
    kit::muted_label(row, tr(lang, saved ? Text::saved_for_devices : Text::value_not_saved));
  });
}

}  // namespace tarlumen::app::screens::latency
