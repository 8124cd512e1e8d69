// The display, gameplay, profile-and-language, about and licence cards.
#include <string>

#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/collapsing.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "platform/version.hpp"
#include "screens/settings/card.hpp"
#include "screens/settings/licenses.hpp"
#include "screens/settings/sections.hpp"
#include "screens/settings/values.hpp"
#include "tarlumen/core/log.hpp"

namespace tarlumen::app::screens::settings {
namespace {

// The sections carry the language as a bool, while some formatting helpers and the slider take the
// enum.
Language lang_of(bool english) { return english ? Language::En : Language::Ru; }

// A three- or two-way choice in a setting row; true when the user chose another value.
bool segmented_row(ui::Ui& ui, bool english, Text label, std::optional<std::string_view> description,
                   std::uint8_t& value, std::array<kit::SegmentOption, 3> options, int count = 3) {
  bool changed = false;
  setting_row(ui, tr(english, label), description, [&](ui::Ui& line) {
    // The toggle works on `value` itself, so the caller's variable already holds the new choice
    // when this returns true. `count` says how many of the three option slots are in use.
    const kit::SegmentedToggle toggle{tr(english, label), value, options, 0.0F, count};
    changed = toggle.show(line).changed;
  });
  return changed;
}

}  // namespace

// Each enum setting is copied into a byte for the toggle and cast back only when the toggle
// reports a change, so the option values must stay equal to the enumerators. `changed` is raised
// and never cleared here.
void display_section(ui::Ui& ui, bool english, ProfileSettings& s, bool& changed) {
  auto theme_value = static_cast<std::uint8_t>(s.theme);
  if (segmented_row(ui, english, Text::theme, std::nullopt, theme_value,
                    {{{static_cast<std::uint8_t>(Theme::Dark), tr(english, Text::dark)},
                      {static_cast<std::uint8_t>(Theme::Light), tr(english, Text::light)},
                      {static_cast<std::uint8_t>(Theme::HighContrast), tr(english, Text::high_contrast)}}})) {
    s.theme = static_cast<Theme>(theme_value);
    log::info(kSettingsLogTarget, "theme changed", {{"theme", debug_name(s.theme)}});
    changed = true;
  }

  setting_row(ui, tr(english, Text::interface_scale), std::nullopt, [&](ui::Ui& line) {
    // Both targets come from the scale as it was at the start of the row. A target equal to the
    // present scale means there is no further step in that direction, and its button is disabled.
    const ScaleTargets targets = scale_targets(s.ui_scale);
    line.disabled(targets.down == s.ui_scale, [&](ui::Ui& b) {
      kit::IconButton down;
      down.label = "\xe2\x88\x92 10 %";
      down.secondary = true;
      if (kit::icon_button(b, down, "scale_down").clicked) {
        s.ui_scale = targets.down;
        changed = true;
      }
    });
    // The cell has a fixed size, so the "+" button does not shift when the text gets wider or
    // narrower. The text is centred by hand: one 40 px wide starts 12 px from the left edge of the
    // 64 px cell.
    const ui::Response cell = line.allocate_exact_size({64.0F, 36.0F});
    // Read after the "down" button has run, so its click shows in this frame, while a click on
    // "up" shows in the next one.
    const std::string value = scale_text(s.ui_scale);
    ui::Painter& painter = line.painter();
    const ui::Vec2 size = painter.text_size(theme::TextRole::Strong, value);
    painter.text({cell.rect.center().x - size.x / 2.0F, cell.rect.center().y - size.y / 2.0F}, theme::TextRole::Strong, kit::current_palette(line).text, value);
    line.disabled(targets.up == s.ui_scale, [&](ui::Ui& b) {
      kit::IconButton up;
      up.label = "+ 10 %";
      up.secondary = true;
      if (kit::icon_button(b, up, "scale_up").clicked) {
        s.ui_scale = targets.up;
        changed = true;
      }
    });
  });

  // The plain `|=` makes sure that the row is drawn even when an earlier setting has already
  // raised the flag.
  changed |= kit::setting_toggle_row(ui, tr(english, Text::fullscreen), std::nullopt, s.fullscreen, true);

  auto names = static_cast<std::uint8_t>(s.note_names);
  if (segmented_row(ui, english, Text::note_labels, std::nullopt, names,
                    {{{static_cast<std::uint8_t>(NoteNames::Letters), tr(english, Text::note_labels_letters)},
                      {static_cast<std::uint8_t>(NoteNames::Solfege), tr(english, Text::note_labels_solfege)},
                      {static_cast<std::uint8_t>(NoteNames::BarsOnly), tr(english, Text::note_labels_bars)}}})) {
    s.note_names = static_cast<NoteNames>(names);
    changed = true;
  }

  // Worked out before the slider runs, so while the zoom is being dragged the description follows
  // it one frame behind.
  const std::string seconds = seconds_on_screen_text(lang_of(english), s.track_zoom);
  setting_row(ui, tr(english, Text::track_zoom), seconds, [&](ui::Ui& line) {
    const kit::Slider zoom{s.track_zoom, 0.5F, 2.0F, 0.1F, {}, "\xc3\x97", 1, "track_zoom", {}};
    changed |= kit::themed_slider(line, zoom, lang_of(english)).changed;
  });
}

void game_section(ui::Ui& ui, bool english, ProfileSettings& s, bool& changed) {
  // The settings store the difficulty as a text code. It becomes an index for the toggle and goes
  // back through difficulty_code(), so the order of the options here has to match both helpers.
  std::uint8_t difficulty = difficulty_choice(s.default_difficulty);
  if (segmented_row(ui, english, Text::default_difficulty, std::nullopt, difficulty,
                    {{{0, tr(english, Text::easy)}, {1, tr(english, Text::medium)}, {2, tr(english, Text::hard)}}})) {
    s.default_difficulty = std::string(difficulty_code(difficulty));
    changed = true;
  }
  // Three choices stand for one setting: 0 leaves it to the difficulty, 1 always requires the
  // octave, 2 never does. octave_choice() and ignore_octave_of() have to be kept as inverses of
  // each other.
  std::uint8_t octave = octave_choice(s.ignore_octave);
  if (segmented_row(ui, english, Text::octave_matching, tr(english, Text::octave_by_difficulty_help), octave,
                    {{{0, tr(english, Text::octave_by_difficulty)},
                      {1, tr(english, Text::always_required)},
                      {2, tr(english, Text::never_required)}}})) {
    s.ignore_octave = ignore_octave_of(octave);
    changed = true;
  }
}

// The language comes first because the choice changes `english` for the rows after it; the profile
// row then uses the new language in the same frame.
void language_profile_section(ui::Ui& ui, bool english, ProfileSettings& s, bool& changed,
                              std::optional<std::string_view> profile, theme::Colour muted, Navigation& navigation) {
  auto lang = static_cast<std::uint8_t>(s.lang);
  // The language names are written out and not passed through tr(), so they read the same
  // whichever language is active. The empty third option only fills the array, and the count of 2
  // keeps it out of use.
  if (segmented_row(ui, english, Text::language, std::nullopt, lang,
                    {{{static_cast<std::uint8_t>(Language::Ru), "\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9"},
                      {static_cast<std::uint8_t>(Language::En), "English"},
                      {}}},
                    2)) {
    s.lang = static_cast<Language>(lang);
    log::info(kSettingsLogTarget, "language changed", {{"lang", debug_name(s.lang)}});
    changed = true;
    english = s.lang == Language::En;  // the rows below already speak the new language
  }
  setting_row(ui, tr(english, Text::profile), std::nullopt, [&](ui::Ui& line) {
    line.set_spacing({kit::kSpaceM, line.spacing().y});
    // Without a profile a muted placeholder takes the place of the name. The button after it is
    // drawn in both cases, so a profile can still be chosen.
    if (profile) {
      kit::place_label(line, {std::string(*profile), theme::TextRole::Strong, std::nullopt});
    } else {
      kit::place_label(line, {std::string(tr(english, Text::no_profile)), theme::TextRole::Body, muted});
    }
    kit::IconButton button;
    button.label = tr(english, Text::profiles_button);
    button.icon = theme::Icon::user;
    button.secondary = true;
    if (kit::icon_button(line, button, "profiles").clicked) navigation = Navigation::open(ScreenId::Profiles);
  });
}

void about_section(ui::Ui& ui, bool english, const AboutFacts& facts, theme::Colour muted) {
  // All the facts share this row. Values are cut short instead of wrapped, so a long folder path
  // cannot make its row taller.
  auto value_row = [&](Text label, std::string_view value, std::optional<theme::Colour> colour) {
    setting_row(ui, tr(english, label), std::nullopt, [&](ui::Ui& line) {
      kit::place_label(line, {std::string(value), theme::TextRole::Body, colour}, kit::Overflow::Truncate);
    });
  };
  value_row(Text::version, platform::version(), std::nullopt);
  value_row(Text::pitch_detector, "mpm", std::nullopt);
  value_row(Text::data_folder, facts.data_folder, std::nullopt);
  value_row(Text::log_folder, facts.log_folder, std::nullopt);
  // An empty count and a count of zero differ: zero is printed as "0", while an empty one shows in
  // muted text that audio is not running.
  if (facts.dropouts) {
    value_row(Text::audio_dropouts, std::to_string(*facts.dropouts), std::nullopt);
  } else {
    value_row(Text::audio_dropouts, tr(english, Text::audio_not_running), muted);
  }
  kit::muted_label(ui, tr(english, Text::offline_notice));
}

void licenses_section(ui::Ui& ui, bool english, theme::Colour muted) {
  kit::section_title(ui, tr(english, Text::licenses));
  struct Licence {
    std::string_view id;
    Text header;
    std::string_view text;
  };
  // The id is a fixed string apart from the translated header, so the section keeps its identity
  // when the language changes.
  const Licence licences[] = {{"license_inter", Text::inter_license, inter_license_text()},
                              {"license_lucide", Text::lucide_license, lucide_license_text()}};
  for (const Licence& l : licences) {
    // The licence text is copied and laid out only while its header is open, which keeps closed
    // sections cheap.
    if (kit::collapsing_header(ui, l.id, tr(english, l.header))) {
      kit::place_label(ui, {std::string(l.text), theme::TextRole::Secondary, muted}, kit::Overflow::Wrap);
    }
  }
}

}  // namespace tarlumen::app::screens::settings
