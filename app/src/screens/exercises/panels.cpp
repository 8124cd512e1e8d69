// The three blocks of the exercises screen: the kind list, the voice card and the settings
// panel with the parameters, the difficulty, the fit to the range and the start button.
#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "kit/current_palette.hpp"
#include "kit/format.hpp"
#include "kit/metrics.hpp"
#include "kit/paint/cover_tile.hpp"
#include "kit/widget_support.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/choice_list.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "kit/widgets/toggles.hpp"
#include "screens/card.hpp"
#include "screens/exercises/screen.hpp"
#include "screens/start_errors.hpp"
#include "tarlumen/core/numeric.hpp"

namespace tarlumen::app::screens::exercises {

namespace {

constexpr float kRowHeight = 72.0F;
constexpr float kRowInset = 15.0F;
constexpr ui::Vec2 kThumbnail{76.0F, 46.0F};
constexpr float kParamRow = 40.0F;
// The width wanted for a control; param_row gives less when the row is narrow.
constexpr float kControlArea = 224.0F;
constexpr float kControlWidth = 140.0F;
// The shift list offers 0 to 6, seven options.
constexpr std::uint32_t kMaxShift = 6;

// Major and minor scales share one type and are told apart by the mode. The return after the
// switch covers a type value outside the cases, with the text of the held note.
Text kind_description(core::ExerciseKind kind) {
  switch (kind.type) {
    case core::ExerciseKind::Type::Hold: return Text::note_hold_description;
    case core::ExerciseKind::Type::Scale:
      return kind.mode == core::ScaleMode::Major ? Text::major_scale_description : Text::minor_scale_description;
    case core::ExerciseKind::Type::Siren: return Text::siren_description;
  }
  return Text::note_hold_description;
}

// Gives none both while there is no list at all and when the list has no entry for this kind, so
// the row looks the same in either case.
std::optional<float> best_of(const ExercisesScreen& screen, core::ExerciseKind kind) {
  const auto* list = screen.bests.value();
  if (list == nullptr) return std::nullopt;
  const auto it = std::ranges::find_if(*list, [&](const storage::ExerciseBest& b) { return b.code == kind.code(); });
  return it != list->end() ? std::optional<float>(it->accuracy) : std::nullopt;
}

// A 40-px row: the label on the left, the control in a 224 x 36 area on the right.
void param_row(ui::Ui& ui, std::string_view label, const std::function<void(ui::Ui&)>& control) {
  const theme::Palette p = kit::current_palette(ui);
  ui.horizontal(
      [&](ui::Ui& row) {
        // The control takes at most half the row, and the label gets what is left after the
        // spacing. With a spacing of 8, a row of 600 gives 224 and 368, and a row of 300 gives 150
        // and 142.
        const float area = std::min(kControlArea, row.available_width() / 2.0F);
        const float label_width = std::max(0.0F, row.available_width() - area - row.spacing().x);
        row.scope_sized({label_width, kParamRow}, ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& cell) {
          kit::place_label(cell, {std::string(label), theme::TextRole::Body, p.text}, kit::Overflow::Truncate);
        });
        row.scope_sized({area, kit::kControlHeight}, ui::Layout::left_to_right(ui::Align::Center), control);
      },
      kParamRow);
}

// Returns a reference into the screen's cache, which is rebuilt only when the range, the note
// names or the language changes. The order is a contract with settings_panel: index 0 is the
// automatic tonic and index i is the note low + i - 1. A range of 48 to 60 gives 14 options;
// without a range only the automatic one remains.
const std::vector<std::string>& tonic_options(ExercisesScreen& screen, std::optional<storage::NoteRange> range,
                                              Language lang, NoteNames names) {
  auto& cache = screen.tonic_options;
  if (cache.options.empty() || cache.range != range || cache.names != names || cache.lang != lang) {
    cache.range = range;
    cache.names = names;
    cache.lang = lang;
    cache.options.assign(1, std::string(tr(lang, Text::tonic_auto)));
    if (range) {
      for (int n = range->low; n <= range->high; ++n) cache.options.push_back(kit::note_label(names, n));
    }
  }
  return cache.options;
}

kit::ExerciseOutline outline_of(const core::ExerciseSong& song) {
  kit::ExerciseOutline out;
  // A song without a vocal range leaves the outline's track range at its default.
  if (const auto r = song.track.vocal_range()) out.track_range = kit::NoteRange{r->low, r->high};
  for (const core::GlideSegment& g : song.glides) out.glides.push_back({g.from_midi, g.to_midi});
  out.end_s = song.end_s;
  return out;
}

// All four conditions are needed: audio without an open input device, or whose analysis is not
// running, counts as no microphone. The null check comes first because the others go through the
// pointer.
bool microphone_available(const App& app) {
  return app.audio && app.audio->has_analysis() && app.audio->analysis_running() && app.audio->input_device();
}

}  // namespace

std::string tonic_text(Language lang, NoteNames names, std::optional<std::uint8_t> tonic) {
  return tonic ? kit::note_label(names, *tonic) : std::string(tr(lang, Text::tonic_auto));
}

// A click changes the screen directly through select_kind, so this block has no action to report
// and returns none in every case.
std::optional<ExerciseAction> kind_list(ui::Ui& ui, ExercisesScreen& screen, const App& app) {
  const Language lang = app.settings.lang;
  screens::card(ui, "kind_list", screen.list_height, {.margin = kit::kSpaceS}, [&](ui::Ui& list) {
    // With no vertical spacing the rows touch, and the line painted by each row is what separates
    // them.
    list.set_spacing({list.spacing().x, 0.0F});
    const kit::Look lk = kit::look(list);
    for (const core::ExerciseKind kind : kind_order()) {
      // The whole row is one clickable, focusable area, identified by the kind's code. Its space
      // is taken here; everything painted later lies inside this rectangle and does not move the
      // layout.
      const ui::Response row =
          list.allocate_exact_size({list.available_width(), kRowHeight}, ui::Sense::Focus, kind.code());
      ui::Painter& painter = list.painter();
      const bool selected = kind == screen.params.kind;
      // The card's edge closes the list: no line under the last row.
      kit::paint_list_row(painter, row.rect, selected, row.hovered, lk.palette, kind != kind_order().back());
      if (kit::shows_focus(list, row)) kit::paint_focus_ring(painter, row.rect, 8.0F, lk.selection_outline);
      const ui::Rect inner{{row.rect.min.x + kRowInset, row.rect.min.y}, {row.rect.max.x - kRowInset, row.rect.max.y}};
      const float cy = row.rect.center().y;
      const ui::Rect thumb{{inner.min.x, cy - kThumbnail.y / 2.0F}, {inner.min.x + kThumbnail.x, cy + kThumbnail.y / 2.0F}};
      kit::exercise_thumbnail(painter, thumb, kind, lk.palette);
      // The text gets a region of its own, 44 high, centred on the row and running from the
      // thumbnail to the inset. The suffix keeps its id apart from the row's, which uses the bare
      // code.
      ui::Ui text(list.context(), painter, {{thumb.max.x + 16.0F, cy - 22.0F}, {inner.max.x, cy + 22.0F}},
                  ui::Layout::top_down(), list.make_id(std::string(kind.code()) + "#text"));
      const std::optional<float> best = best_of(screen, kind);
      kit::title_body_block(text, tr(lang, kind_name(kind)), kit::best_accuracy_text(lang, best.has_value(), best.value_or(0.0F)));
      if (row.clicked) screen.select_kind(app, kind);
    }
  });
  return std::nullopt;
}

// Builds the content and the button as two closures so that the wide and the narrow layout can
// share them. Exactly one branch runs the button, which reports its click through the captured
// flag.
std::optional<ExerciseAction> voice_card(ui::Ui& ui, std::optional<storage::NoteRange> range, const App& app) {
  const Language lang = app.settings.lang;
  const theme::Palette p = kit::current_palette(ui);
  bool clicked = false;
  const auto content = [&](ui::Ui& part) {
    if (range) {
      kit::place_label(part,
                       {std::string(tr(lang, Text::voice)) + ": " +
                            kit::note_range_text(app.settings.note_names, range->low, range->high),
                        theme::TextRole::Strong, p.text});
    } else {
      // Glyph and text straight in the row, so both centre on the button's line.
      const std::string_view text = tr(lang, Text::vocal_range_not_measured);
      // The extra 26 leaves room for the 18-wide glyph and the gap beside it. A text 200 wide asks
      // for 226, capped at the space available, where the label is truncated.
      const float width = 26.0F + part.painter().text_size(theme::TextRole::Body, text).x;
      part.scope_sized({std::min(width, part.available_width()), 44.0F}, ui::Layout::left_to_right(ui::Align::Center),
                       [&](ui::Ui& line) {
                         line.set_spacing({kit::kSpaceS, line.spacing().y});
                         kit::icon_glyph(line, theme::Icon::triangle_alert, 18.0F, p.warning);
                         kit::place_label(line, {std::string(text), theme::TextRole::Body, p.text},
                                          kit::Overflow::Truncate);
                       });
    }
  };
  const auto button = [&](ui::Ui& part) {
    kit::IconButton b;
    b.label = tr(lang, Text::take_range_test);
    b.secondary = true;
    clicked = kit::icon_button(part, b).clicked;
  };
  // At 480 and above both parts share a row, with the button pushed to the right edge by the
  // right-to-left scope; below that the button goes under the text.
  if (ui.available_width() >= 480.0F) {
    ui.horizontal(
        [&](ui::Ui& row) {
          content(row);
          row.scope(ui::Layout::right_to_left(ui::Align::Center), button);
        },
        44.0F);
  } else {
    content(ui);
    button(ui);
  }
  return clicked ? std::optional(ExerciseAction::RangeTest) : std::nullopt;
}

// Runs in a fixed order: the controls write into the screen's parameters, the exercise is brought
// up to date with them, and only then are the summary, the warnings and the start button drawn.
// Moving the regeneration below the button would let a start be judged by the previous frame's
// exercise.
std::optional<ExerciseAction> settings_panel(ui::Ui& ui, ExercisesScreen& screen, App& app,
                                             std::optional<storage::NoteRange> range, bool just_shown) {
  const Language lang = app.settings.lang;
  const NoteNames names = app.settings.note_names;
  std::optional<ExerciseAction> action;
  screens::card(ui, "exercise_settings", screen.panel_height, {}, [&](ui::Ui& panel) {
    const theme::Palette p = kit::current_palette(panel);
    panel.set_spacing({panel.spacing().x, kit::kSpaceS});
    // A reference, so each control edits the screen's own parameters. A row hidden for the current
    // kind leaves its parameter untouched.
    core::ExerciseParams& params = screen.params;
    const core::ExerciseKind kind = params.kind;
    const bool hold = kind.type == core::ExerciseKind::Type::Hold;
    const bool scale = kind.type == core::ExerciseKind::Type::Scale;
    const bool siren = kind.type == core::ExerciseKind::Type::Siren;
    kit::place_label(panel, {std::string(tr(lang, kind_name(kind))), theme::TextRole::PanelTitle, p.text});
    kit::place_label(panel, {std::string(tr(lang, kind_description(kind))), theme::TextRole::Body, p.text_muted},
                     kit::Overflow::Wrap);
    panel.add_space(kit::kSpaceS);

    // Which rows appear depends on the kind: a hold has tonic, duration, repetitions and shift; a
    // scale has tempo in place of duration; a siren has only duration and repetitions.
    if (hold || scale) {
      param_row(panel, tr(lang, Text::tonic), [&](ui::Ui& cell) {
        const auto& options = tonic_options(screen, range, lang, names);
        std::optional<std::size_t> selected = 0;
        // Inverse of the option order. In a range of 48 to 60 the tonic 50 selects index 3, while
        // 62 selects nothing, though the control still shows its name. Without a range the
        // selection stays at 0.
        if (params.tonic && range) {
          selected = *params.tonic >= range->low && *params.tonic <= range->high
                         ? std::optional<std::size_t>(*params.tonic - range->low + 1)
                         : std::nullopt;
        }
        const std::string shown = tonic_text(lang, names, params.tonic);
        // Without a range there are no notes to choose from, so the control is disabled but still
        // shows the current tonic.
        cell.disabled(!range, [&](ui::Ui& c) {
          const float width = std::min(kControlWidth, c.available_width());
          const auto chosen = kit::choice_list(c, {"exercise_tonic", shown, options, selected, width});
          if (chosen && range) {
            // Index 0 clears the tonic; with a low note of 48, index 3 gives 48 + 3 - 1 = 50. The
            // range is checked before this because the note is counted from its low end.
            params.tonic = *chosen == 0 ? std::nullopt
                                        : std::optional<std::uint8_t>(static_cast<std::uint8_t>(range->low + *chosen - 1));
          }
        });
      });
    }
    if (scale) {
      param_row(panel, std::string(tr(lang, Text::tempo)) + ", " + std::string(tr(lang, Text::bpm)), [&](ui::Ui& cell) {
        // The slider works on a float copy, and the parameter takes it back only on a change, so
        // merely drawing the row never rewrites the stored tempo.
        float v = static_cast<float>(params.tempo_bpm);
        if (kit::themed_slider(cell, {.value = v, .min = 40.0F, .max = 160.0F, .step = 1.0F, .prefix = "", .suffix = "", .decimals = 0,
                                      .id = "exercise_tempo", .width = kControlWidth},
                               lang)
                .changed) {
          params.tempo_bpm = v;
        }
      });
    }
    if (hold || siren) {
      param_row(panel, std::string(tr(lang, Text::duration)) + ", " + std::string(tr(lang, Text::seconds_unit)),
                [&](ui::Ui& cell) {
                  float v = static_cast<float>(params.hold_s);
                  if (kit::themed_slider(cell, {.value = v, .min = 2.0F, .max = 15.0F, .step = 0.5F, .prefix = "", .suffix = "", .decimals = 1,
                                                .id = "exercise_duration", .width = kControlWidth},
                                         lang)
                          .changed) {
                    params.hold_s = v;
                  }
                });
    }
    param_row(panel, tr(lang, Text::repetitions), [&](ui::Ui& cell) {
      float v = static_cast<float>(params.repetitions);
      if (kit::themed_slider(cell, {.value = v, .min = 1.0F, .max = 12.0F, .step = 1.0F, .prefix = "", .suffix = "", .decimals = 0, .id = "exercise_repetitions",
                                    .width = kControlWidth, .integer = true},
                             lang)
              .changed) {
        // The slider holds a float, so the count is rounded to a whole number rather than cut off.
        params.repetitions = tarlumen::sat_round<std::uint32_t>(v);
      }
    });
    if (hold || scale) {
      param_row(panel, tr(lang, Text::semitone_shift), [&](ui::Ui& cell) {
        std::vector<std::string> options;
        // Each option's index equals its shift, so the chosen index is stored as it is. Inserting
        // an option or starting at 1 would break both that and the selection below.
        for (std::uint32_t n = 0; n <= kMaxShift; ++n) options.push_back(kit::shift_option_text(lang, n));
        const std::string shown = kit::shift_option_text(lang, params.shift_every);
        std::optional<std::size_t> selected;
        // A stored shift above 6 marks no option, but its text is still shown as the current
        // value.
        if (params.shift_every <= kMaxShift) selected = params.shift_every;
        if (const auto chosen = kit::choice_list(cell, {"exercise_shift", shown, options, selected,
                                                      std::min(kControlWidth, cell.available_width())})) {
          params.shift_every = static_cast<std::uint32_t>(*chosen);
        }
      });
    }

    panel.add_space(kit::kSpaceS);
    // The toggle edits this local copy, which is written back to the screen only after a change.
    // The min keeps the cast within the three difficulties listed here.
    auto level = static_cast<std::uint8_t>(screen.difficulty);
    kit::SegmentedToggle toggle{tr(lang, Text::exercise_difficulty), level,
                                {{{0, tr(lang, Text::easy)}, {1, tr(lang, Text::medium)}, {2, tr(lang, Text::hard)}}},
                                panel.available_width()};
    kit::place_label(panel, {std::string(tr(lang, Text::exercise_difficulty)), theme::TextRole::Body, p.text});
    if (toggle.show(panel).changed) screen.difficulty = static_cast<core::Difficulty>(std::min<std::uint8_t>(level, 2));

    // This frame's choices decide the lines below.
    screen.regenerate(range);
    panel.add_space(kit::kSpaceS);
    // With nothing generated neither line appears. Otherwise the player sees either the reason for
    // the failure or the summary of the notes, never both.
    if (screen.generated) {
      if (!screen.generated->result) {
        kit::icon_label(panel, theme::Icon::triangle_alert, tr(lang, screens::exercise_error_text(screen.generated->result.error())),
                        p.warning);
      } else {
        kit::muted_label(panel, std::string(tr(lang, Text::exercise_notes)) + ": " +
                                    kit::exercise_settings_text(lang, names, outline_of(*screen.generated->result),
                                                                params.repetitions));
      }
    }
    // Missing audio is tested first because it also means no microphone; the else keeps this to a
    // single warning. The warnings only inform: the start button depends on the exercise alone.
    if (!app.audio) {
      kit::icon_label(panel, theme::Icon::triangle_alert, tr(lang, Text::audio_not_running_check_devices), p.warning);
    } else if (!microphone_available(app)) {
      kit::icon_label(panel, theme::Icon::mic_off, tr(lang, Text::no_microphone_check_settings), p.warning);
    }
    panel.add_space(kit::kSpaceS);
    // Both tests are needed, since the cache may be empty or may hold an error.
    const bool can_start = screen.generated && screen.generated->result.has_value();
    panel.disabled(!can_start, [&](ui::Ui& area) {
      kit::IconButton b;
      b.hint = "Enter";
      b.label = tr(lang, Text::start_exercise);
      b.min_width = area.available_width();
      b.icon = theme::Icon::play;
      const ui::Response start = kit::icon_button(area, b);
      // Focus is requested only on the frame that first shows the screen; asking on every frame
      // would take it back from whichever control the user moved to.
      if (just_shown && can_start) area.request_focus(start);
      if (start.clicked && can_start) action = ExerciseAction::Start;
    });
  });
  return action;
}

}  // namespace tarlumen::app::screens::exercises
