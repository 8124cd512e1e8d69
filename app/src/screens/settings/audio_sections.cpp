// The audio section's volume card and the calibration section's "Current" card.
#include <string>

#include "kit/current_palette.hpp"
#include "kit/format.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "screens/settings/card.hpp"
#include "screens/settings/sections.hpp"
#include "screens/settings/values.hpp"
#include "ui/wrap_row.hpp"

namespace tarlumen::app::screens::settings {

// The gain runs from 0 to 1.5 in steps of 0.05. Shown text and typed text go through the pair
// percent_format and percent_parse, which have to agree on the notation. The result tells whether
// the user moved the value in this frame.
bool gain_slider(ui::Ui& ui, float& gain, std::string_view id) {
  kit::Slider slider{gain, 0.0F, 1.5F, 0.05F, {}, {}, 0, id, {}};
  slider.format = [](float v) { return percent_format(v); };
  slider.parse = [](std::string_view text) { return percent_parse(text); };
  return kit::themed_slider(ui, slider).changed;
}

// The threshold stays within 0.3 and 0.9 and moves by 0.05, which gives thirteen positions.
bool confidence_slider(ui::Ui& ui, float& threshold, Language lang) {
  const kit::Slider slider{threshold, 0.3F, 0.9F, 0.05F, {}, {}, 2, "confidence", {}};
  return kit::themed_slider(ui, slider, lang).changed;
}

// Both flags are only ever raised here, never cleared, so the caller has to reset them before the
// call. The confidence threshold reports through a flag of its own, apart from the volumes and
// monitoring.
void audio_section(ui::Ui& ui, std::optional<std::string_view> heading, ProfileSettings& s,
                   bool& volume_or_monitor_changed, bool english, std::optional<Text> hint, bool monitoring_available,
                   bool& confidence_changed) {
  if (heading) kit::section_title(ui, *heading);
  struct GainRow {
    Text label;
    // A reference into the profile settings, so the one loop below can edit four different fields;
    // the table must not outlive `s`.
    float& gain;
    std::string_view id;
  };
  const GainRow rows[] = {{Text::music_volume, s.gain_music, "gain_music"},
                          {Text::monitored_voice_volume, s.gain_voice, "gain_voice"},
                          {Text::metronome_volume, s.gain_metronome, "gain_metronome"},
                          {Text::effects_volume, s.gain_effects, "gain_effects"}};
  for (const GainRow& row : rows) {
    setting_row(ui, tr(english, row.label), std::nullopt,
                [&](ui::Ui& line) { volume_or_monitor_changed |= gain_slider(line, row.gain, row.id); });
  }
  std::optional<std::string_view> description;
  if (hint) description = tr(english, *hint);
  // With `|=` the right side runs even if the flag is already true. A short-circuiting `||` would
  // leave the toggle undrawn in any frame where a volume had moved.
  volume_or_monitor_changed |=
      kit::setting_toggle_row(ui, tr(english, Text::monitoring), description, s.monitor, monitoring_available);
  setting_row(ui, tr(english, Text::confidence_threshold), tr(english, Text::confidence_threshold_help),
              [&](ui::Ui& line) {
                confidence_changed |=
                    confidence_slider(line, s.confidence_threshold, english ? Language::En : Language::Ru);
              });
}

// `navigation` is written only on a click, so a value the caller put there earlier survives an
// idle frame. Both buttons are laid out as separate items of a wrapping row.
void range_buttons(ui::Ui& ui, bool english, Navigation& navigation) {
  ui::wrap_row(ui, "range_buttons", ui.spacing(), 44.0F, [&](ui::WrapRow& row) {
    row.item([&](ui::Ui& cell) {
      kit::IconButton range;
      range.label = tr(english, Text::range_test);
      range.icon = theme::Icon::mic;
      if (kit::icon_button(cell, range, "range_test").clicked) navigation = Navigation::open(ScreenId::RangeTest);
    });
    row.item([&](ui::Ui& cell) {
      kit::IconButton wizard;
      wizard.label = tr(english, Text::run_setup_again);
      wizard.icon = theme::Icon::rotate_ccw;
      if (kit::icon_button(cell, wizard, "run_wizard").clicked) navigation = Navigation::open(ScreenId::Wizard);
    });
  });
}

// The summary is shown in either case; below it comes either the stored range as a line of note
// names, written in the user's chosen naming, or a warning that no range was measured. The buttons
// follow both, so a range can be measured again at any time.
void saved_range_section(ui::Ui& ui, std::string_view summary, std::optional<storage::NoteRange> saved_range,
                         bool english, NoteNames names, theme::Colour warning, Navigation& navigation,
                         std::optional<std::string_view> heading) {
  if (heading) kit::section_title(ui, *heading);
  kit::place_label(ui, {std::string(summary), theme::TextRole::Body, std::nullopt}, kit::Overflow::Wrap);
  if (saved_range) {
    std::string line(tr(english, Text::saved_range));
    line += ": ";
    line += kit::note_range_text(names, saved_range->low, saved_range->high);
    kit::place_label(ui, {line, theme::TextRole::Body, std::nullopt}, kit::Overflow::Wrap);
  } else {
    kit::icon_label(ui, theme::Icon::triangle_alert, tr(english, Text::vocal_range_not_measured), warning);
  }
  ui.add_space(kit::kSpaceS);
  range_buttons(ui, english, navigation);
}

}  // namespace tarlumen::app::screens::settings
