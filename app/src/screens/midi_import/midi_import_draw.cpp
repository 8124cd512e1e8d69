// The MIDI import dialog's layout: the form grid, the track list, the error line and the buttons.
#include <algorithm>
#include <cmath>

#include "kit/widget_support.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/modal_dialog.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "kit/widgets/spinner.hpp"
#include "screens/midi_import/midi_import.hpp"
#include "tarlumen/core/text.hpp"
#include "ui/toolkit.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::midi_import {
namespace {

using theme::TextRole;

// Lays out the import dialog and reports what the user asked for without starting any job. Text
// fields, the chooser and track clicks write straight into the screen's members, while reading,
// importing, cancelling and a missing chooser come back as FormRequests for the caller to act on
// after drawing. The grid's columns are measured first, so that labels, fields and buttons line
// up. The track list's height depends on the rest of the form as measured in the previous frame,
// which makes form_height_ state carried from one draw to the next.
constexpr float kRowHeight = kit::kControlHeight;  // fields and buttons
constexpr float kTrackRow = 32.0F;    // one selectable track
constexpr float kColumnGap = kit::kSpaceM;   // between the label and the control column
constexpr std::string_view kNothingRead = "—";

// The grid's label cell: the text centred on a control row, in a column `width` wide.
void grid_label(ui::Ui& ui, std::string_view text, float width, const theme::Palette& p) {
  ui.scope_sized({width, kRowHeight}, ui::Layout::left_to_right(ui::Align::Center),
                 [&](ui::Ui& cell) { cell.label(text, TextRole::Body, p.text); });
}

// One grid row: the label cell, then the controls laid out left to right.
void grid_row(ui::Ui& ui, std::string_view label, float label_width, const theme::Palette& p,
              const std::function<void(ui::Ui&)>& controls) {
  ui.horizontal([&](ui::Ui& row) {
    row.set_spacing({kColumnGap, 0.0F});
    grid_label(row, label, label_width, p);
    // The controls align to the top, so a tall track list grows downwards while its label stays
    // level with the first control row.
    row.scope(ui::Layout::left_to_right(ui::Align::Min), [&](ui::Ui& cell) {
      cell.set_spacing({kit::kSpaceS, kit::kSpaceS});
      controls(cell);
    });
  });
}

// Used both to measure the Browse… button and to draw it, so the reserved width matches the
// button's style.
kit::IconButton secondary(std::string_view label) {
  kit::IconButton button;
  button.label = label;
  button.secondary = true;
  return button;
}

// A selectable track row; a click on a row not yet selected selects it.
bool track_row(ui::Ui& ui, const std::string& text, bool selected, std::size_t index, const theme::Palette& p) {
  const ui::Response r =
      ui.allocate_exact_size({ui.available_width(), kTrackRow}, ui::Sense::Focus, "midi_import_track_" + std::to_string(index));
  ui::Painter& painter = ui.painter();
  if (selected) {
    painter.rect_filled(r.rect, 8.0F, p.accent_soft);
  } else if (r.hovered) {
    painter.rect_filled(r.rect, 8.0F, p.raised);
  }
  const float text_y = r.rect.center().y - painter.row_height(TextRole::Body) / 2.0F;
  // The clip keeps a long track name from running past the row's edge.
  painter.push_clip(r.rect);
  painter.text({r.rect.min.x + 10.0F, text_y}, TextRole::Body, p.text, text);
  painter.pop_clip();
  if (kit::shows_focus(ui, r)) ui.focus_ring(r, 8.0F);
  return r.clicked && !selected;
}

}  // namespace

FormRequests MidiImportScreen::draw(ui::Ui& ui, Language lang, NoteNames names, bool& close) {
  FormRequests requests;
  // A short window shortens the track list (down to two rows) so the whole dialog stays visible.
  const float window_height =
      ui.context() != nullptr && ui::within_frame() ? ui::screen_size(*ui.context()).y : ui.max_rect().height();
  // form_height_ is 0 on the first frame, so the cap may start too large and settle on the next
  // one. The result stays between 66 (two 32 px rows and a 2 px gap) and 180: room for 120 gives
  // 120, room for 40 gives 66.
  const float list_cap = std::clamp(window_height - 2.0F * (kit::kDialogMargin + 16.0F) - form_height_,
                                    2.0F * kTrackRow + 2.0F, kTrackListMaxHeight);
  // Set inside the track list's callback and subtracted at the end of the dialog; it stays 0 in a
  // frame that shows a spinner, a dash or the no-notes text.
  float list_height = 0.0F;
  const kit::ModalResponse modal = kit::modal_dialog(ui, "midi_import", kDialogWidth, [&](ui::Ui& d) {
    const float top = d.cursor().y;
    const theme::Palette p = kit::look(d).palette;
    ui::Painter& painter = d.painter();
    d.label(tr(lang, Text::import_song_from_midi), TextRole::Heading, p.text);
    d.add_space(kit::kSpaceM);
    d.set_spacing({kit::kSpaceS, kit::kSpaceS});

    // The label column is as wide as its widest label.
    float label_width = 0.0F;
    // This set has to match the labels of the grid rows below; a label left out could be wider
    // than its column.
    for (const Text id : {Text::midi_file, Text::vocal_track, Text::backing_audio_file, Text::title, Text::artist}) {
      label_width = std::max(label_width, std::ceil(painter.text_size(TextRole::Body, tr(lang, id)).x));
    }
    const float controls_width = std::max(0.0F, d.available_width() - label_width - kColumnGap);
    const std::string_view browse = tr(lang, Text::browse);
    const float browse_width =
        kit::icon_button_size(secondary(browse), painter.text_size(TextRole::Body, browse).x, 0.0F).x;
    // The fields keep their 380 px while the dialog has room for them beside Browse….
    const float field_width = std::max(0.0F, std::min(kFieldWidth, controls_width - browse_width - 8.0F));

    d.id_scope("midi_import_fields", [&](ui::Ui& grid) {
      grid.set_spacing({kit::kSpaceS, kit::kSpaceS});
      grid_row(grid, tr(lang, Text::midi_file), label_width, p, [&](ui::Ui& cell) {
        const auto field = kit::text_field(cell, {"midi_import_midi", midi_path, field_width, {}, focus_request});
        // Focus is asked for once; left set, it would pull the cursor back to this field on each
        // frame while the user types elsewhere.
        focus_request = false;
        if (field.entered) requests.read = true;
        if (kit::icon_button(cell, secondary(browse), "midi_import_midi_browse").clicked) {
          platform::PickResult chosen = pick_file(kMidiExtensions, open_file);
          // A chosen file replaces the typed path and is read at once, whereas a cancel leaves the
          // path as it was.
          if (chosen.kind == platform::PickKind::Chosen) {
            midi_path = std::move(chosen.path);
            requests.read = true;
          }
          requests.no_chooser = chosen.kind == platform::PickKind::NotAvailable;
        }
      });
      // The empty label still takes up the label column, which keeps this button under the fields.
      grid_row(grid, "", label_width, p, [&](ui::Ui& cell) {
        cell.disabled(text::trim(midi_path).empty() || tracks.is_waiting(), [&](ui::Ui& off) {
          if (kit::icon_button(off, secondary(tr(lang, Text::read_tracks)), "midi_import_read").clicked) {
            requests.read = true;
          }
        });
      });
      grid_row(grid, tr(lang, Text::vocal_track), label_width, p, [&](ui::Ui& cell) {
        if (tracks.is_waiting()) {
          cell.scope_sized({controls_width, kRowHeight}, ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& row) {
            row.set_spacing({kit::kSpaceS, 0.0F});
            kit::spinner(row, 20.0F);
            row.label(tr(lang, Text::reading_file), TextRole::Body, p.text_muted);
          });
          return;
        }
        const auto* loaded = tracks.value();
        // There is no value before the first read or after a failed one; in the failed case the
        // error line below gives the reason.
        if (loaded == nullptr) {
          cell.scope_sized({controls_width, kRowHeight}, ui::Layout::left_to_right(ui::Align::Center),
                           [&](ui::Ui& row) { row.label(kNothingRead, TextRole::Body, p.text_muted); });
          return;
        }
        // These pointers refer to the loaded list and last for this draw only, which is enough
        // because a new read starts after drawing.
        std::vector<const MidiTrackInfo*> shown;
        for (const auto& track : *loaded) {
          if (track.note_count > 0) shown.push_back(&track);
        }
        cell.scope(ui::Layout::top_down(), [&](ui::Ui& column) {
          column.set_spacing({0.0F, kit::kSpace2xs});
          if (shown.empty()) {
            column.scope_sized({controls_width, kRowHeight}, ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& row) {
              row.label(tr(lang, Text::no_tracks_with_notes), TextRole::Body, p.text_muted);
            });
            return;
          }
          const float pitch = kTrackRow + 2.0F;
          // Each row takes 34 px with its gap, and the last row has no gap after it: three rows
          // make 100 px.
          const float whole = static_cast<float>(shown.size()) * pitch - 2.0F;
          // A list that scrolls ends in half a row, which shows that more follow.
          list_height = whole <= list_cap ? whole : (std::floor((list_cap + 2.0F) / pitch - 0.5F) + 0.5F) * pitch;
          column.scroll_area("midi_import_tracks", {controls_width, list_height}, [&](ui::Ui& list) {
            list.set_spacing({0.0F, kit::kSpace2xs});
            for (const MidiTrackInfo* track : shown) {
              // Selection compares the track's index in the file, so hidden tracks do not shift
              // it; an empty selection matches no row.
              if (track_row(list, track_row_text(*track, lang, names), selected_track == track->index, track->index, p)) {
                selected_track = track->index;
              }
            }
          });
        });
      });
      grid_row(grid, tr(lang, Text::backing_audio_file), label_width, p, [&](ui::Ui& cell) {
        // Unlike the MIDI field, this one raises no request on Enter, since the audio path is used
        // only when the import starts.
        kit::text_field(cell, {"midi_import_audio", audio_path, field_width, {}, false});
        if (kit::icon_button(cell, secondary(browse), "midi_import_audio_browse").clicked) {
          platform::PickResult chosen = pick_file(app::library::import::kAudioExtensions, open_file);
          if (chosen.kind == platform::PickKind::Chosen) audio_path = std::move(chosen.path);
          requests.no_chooser = chosen.kind == platform::PickKind::NotAvailable;
        }
      });
      grid_row(grid, tr(lang, Text::title), label_width, p,
               [&](ui::Ui& cell) { kit::text_field(cell, {"midi_import_title", title, field_width, {}, false}); });
      grid_row(grid, tr(lang, Text::artist), label_width, p,
               [&](ui::Ui& cell) { kit::text_field(cell, {"midi_import_artist", artist, field_width, {}, false}); });
    });

    if (error) d.label(tr(lang, *error), TextRole::Body, p.error);
    d.add_space(kit::kSpaceL - d.spacing().y);

    // Laid out from the right, so the first widget drawn, Import, sits at the right edge, followed
    // leftwards by Cancel and the spinner.
    d.scope_sized({d.available_width(), kRowHeight}, ui::Layout::right_to_left(ui::Align::Center), [&](ui::Ui& row) {
      row.set_spacing({kit::kSpaceM, 0.0F});
      const bool importing = import_task.has_value();
      // The artist may stay blank; a track, an audio path and a title may not, and text made only
      // of whitespace counts as blank.
      const bool ready = selected_track.has_value() && !text::trim(audio_path).empty() && !text::trim(title).empty();
      // Disabling the button during an import keeps a second click from replacing the running
      // task. Cancel stays outside this block and remains usable.
      row.disabled(!ready || importing, [&](ui::Ui& off) {
        kit::IconButton import;
        import.label = tr(lang, importing ? Text::importing : Text::import);
        import.small = true;
        if (kit::icon_button(off, import, "midi_import_import").clicked) requests.import = true;
      });
      if (kit::icon_button(row, secondary(tr(lang, Text::cancel)), "midi_import_cancel").clicked) requests.cancel = true;
      if (importing) kit::spinner(row, 20.0F);
    });
    // The list's height is taken out because the cap is computed from this value; counting it
    // would make the list shrink in the next frame because of its own size.
    form_height_ = d.min_rect().max.y - top - list_height;
  });
  close = kit::clicked_or_escape(modal);
  return requests;
}

}  // namespace tarlumen::app::screens::midi_import
