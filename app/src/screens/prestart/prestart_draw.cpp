// The pre-start layout, block by block, with the kit's widgets.
#include "screens/prestart/prestart_draw.hpp"

#include <algorithm>
#include <string>

#include "app/app.hpp"
#include "app/error_text.hpp"
#include "kit/format.hpp"
#include "kit/metrics.hpp"
#include "kit/paint/cover_tile.hpp"
#include "kit/paint/keyboard.hpp"
#include "kit/widget_support.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/header.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "kit/widgets/spinner.hpp"
#include "kit/widgets/toggles.hpp"
#include "tarlumen/scoring/pitch.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"
#include "ui/context.hpp"
#include "ui/toolkit.hpp"
#include "ui/wrap_row.hpp"

namespace tarlumen::app::screens::prestart {
namespace {

using theme::Family;
using theme::TextRole;
using ui::Vec2;

// The song's title and artist in the song card.
constexpr ui::Font kSongTitle{Family::Bold, 26.0F};
constexpr ui::Font kSongArtist{Family::Regular, 18.0F};

// Everything one frame's blocks share.
struct Frame {
  App& app;
  PrestartScreen& screen;
  const workers::PrestartData& data;
  kit::Look look;
  Language lang;
  // Holds the strongest request so far. draw_prestart seeds it with what the header asked for, so
  // a click in the header competes with one in the body or the Start bar.
  PrestartRequest request = PrestartRequest::None;

  const theme::Palette& p() const { return look.palette; }
  std::string_view t(Text id) const { return tr(lang, id); }
  // Goes through later_request instead of assigning, so the order in which the blocks are drawn
  // does not matter: with RangeTest (3) already kept, Back (2) changes nothing, while Start (4)
  // replaces it.
  void ask(PrestartRequest made) { request = later_request(request, made); }
};

// The divider takes a cell one pixel wide from the layout, so the row's item spacing keeps its
// neighbours away. The line runs through the middle of that cell.
void vertical_divider(ui::Ui& ui, float height, const theme::Palette& p) {
  const ui::Response r = ui.allocate_exact_size({1.0F, height});
  const float x = r.rect.center().x;
  ui.painter().line({x, r.rect.min.y}, {x, r.rect.max.y}, {1.0F, p.border});
}

void horizontal_divider(ui::Ui& ui, const theme::Palette& p) {
  const ui::Response r = ui.allocate_exact_size({ui.available_width(), 1.0F});
  const float y = r.rect.center().y;
  ui.painter().line({r.rect.min.x, y}, {r.rect.max.x, y}, {1.0F, p.border});
}

// A card frame as wide as the region. Its fill goes under the content, so it is painted with
// the height the content took in the previous frame; true when that height changed.
struct CardHeight {
  // Zero means the card has not been measured yet; no fill is painted then.
  float value = 0.0F;
};

// The body is laid out first in a region of open height, then the frame is measured from what it
// used, claimed in the parent and outlined. A new card has no stored height, so its first frame
// shows the outline without a fill and returns true; body() answers that with a repaint, and the
// next frame has the fill.
bool card(ui::Ui& ui, std::string_view id, const kit::Look& look, const std::function<void(ui::Ui&)>& body) {
  bool changed = false;
  ui.scope(ui::Layout::top_down(), [&](ui::Ui& outer) {
    const ui::Rect area = outer.max_rect();
    CardHeight fallback;
    // The height is kept in the context's widget state under the card's id, so two cards on one
    // screen need different ids. Without a context the local fallback is used: it starts at zero
    // in each call, so no fill is painted and the height counts as changed.
    CardHeight& last = outer.context() != nullptr ? outer.context()->widget_state<CardHeight>(outer.make_id(id)) : fallback;
    if (last.value > 0.0F) {
      outer.painter().rect_filled(ui::Rect::from_min_size(area.min, {area.width(), last.value}), 16.0F,
                                  look.palette.card);
    }
    // Insets of 24 px at the sides and 16 px at the top. The bottom lies a million pixels down so
    // that the height does not limit the content; the real end is read from min_rect afterwards.
    ui::Ui content(outer.context(), outer.painter(),
                   ui::Rect{{area.min.x + 24.0F, area.min.y + 16.0F}, {area.max.x - 24.0F, area.min.y + 1.0e6F}},
                   ui::Layout::top_down(), outer.make_id(id));
    content.set_spacing(outer.spacing());
    body(content);
    // The content already starts 16 px below the top, so only the bottom margin is added: content
    // that ends 200 px below the card's top gives a frame 216 px high.
    const ui::Rect frame{area.min, {area.max.x, content.min_rect().max.y + 16.0F}};
    // The content region was built by hand beside the parent's layout, so its space has to be
    // claimed here; otherwise the next block would be placed over the card.
    outer.allocate_rect(frame);
    outer.painter().rect_stroke(frame, 16.0F, look.inactive_outline, ui::StrokeKind::Inside);
    // The tolerance keeps rounding noise from counting as a new height, which would ask for
    // another repaint each frame.
    changed = std::abs(frame.height() - last.value) > 0.01F;
    last.value = frame.height();
  });
  return changed;
}

// Room for the title, the artist and the info strip, with 16 px for the gaps between them.
// song_row uses it as the height of the text column and, times 0.7, as the length of the divider.
float info_height(ui::Painter& painter) {
  return painter.row_height(kSongTitle) + painter.row_height(kSongArtist) +
         painter.row_height(TextRole::BodyMedium) + 16.0F;
}

void best_block(ui::Ui& ui, Frame& f) {
  ui::Painter& painter = ui.painter();
  const float height = painter.row_height(TextRole::Body) + painter.row_height(TextRole::Heading);
  // The scores are indexed by the difficulty's number, so the block follows the selector. at()
  // throws on a number outside the table instead of reading past it.
  const auto& best = f.data.best_scores.at(static_cast<std::size_t>(f.screen.difficulty));
  ui.scope_sized({220.0F, height}, ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& row) {
    row.set_spacing({kit::kSpaceL, row.spacing().y});
    kit::icon_glyph(row, theme::Icon::trophy, 32.0F, f.p().text);
    row.scope(ui::Layout::top_down(), [&](ui::Ui& col) {
      col.set_spacing({col.spacing().x, 0.0F});
      col.label(f.t(Text::best), TextRole::Body, f.p().text_muted);
      // Whether there is a score is passed apart from its value, because the 0 put in for a
      // missing score could also be a real result.
      col.label(kit::best_score_text(f.lang, best.has_value(), best.value_or(0)), TextRole::Heading, f.p().text);
    });
  });
}

void info_strip(ui::Ui& ui, Frame& f) {
  const storage::SongRow& row = f.data.song;
  ui.horizontal([&](ui::Ui& strip) {
    strip.set_spacing({kit::kSpaceS, strip.spacing().y});
    kit::icon_glyph(strip, theme::Icon::clock, 18.0F, f.p().text_muted);
    strip.label(kit::duration_text(row.duration), TextRole::BodyMedium, f.p().text);
    strip.add_space(kit::kSpaceS);
    vertical_divider(strip, 18.0F, f.p());
    strip.add_space(kit::kSpaceS);
    strip.label(f.t(Text::song_difficulty), TextRole::Body, f.p().text_muted);
    // The dots are painted straight into this cell, so it needs its own hover sense and id for the
    // tooltip, which gives the same value as text, such as "3/5".
    const ui::Response dots = strip.allocate_exact_size({53.6F, 26.0F}, ui::Sense::Hover, "song-difficulty");
    kit::difficulty_dots(strip.painter(), dots.rect, row.difficulty, f.p());
    kit::hover_tooltip(strip, dots, std::string(f.t(Text::song_difficulty)) + ": " + std::to_string(row.difficulty) + "/5");
  }, 26.0F);
}

// The cover is placed from the left and the rest of the row from the right. That way the best
// score and its divider take their fixed widths first, and the title and artist are cut to what
// remains.
void song_row(ui::Ui& ui, Frame& f, bool wide) {
  const storage::SongRow& row = f.data.song;
  const float info_h = info_height(ui.painter());
  const bool best = f.screen.shows_best(f.app);
  // At least as high as the 128 px cover, even where the three text rows need less.
  ui.scope_sized({ui.available_width(), std::max(info_h, 128.0F)}, ui::Layout::left_to_right(ui::Align::Center),
                 [&](ui::Ui& r) {
                   r.set_spacing({kit::kSpaceXl, r.spacing().y});
                   const ui::Response cover = r.allocate_exact_size({128.0F, 128.0F});
                   kit::cover_tile(r, cover.rect, 16, &f.app.covers, row.id,
                                   row.cover_path ? std::optional<std::string_view>(*row.cover_path) : std::nullopt,
                                   f.p());
                   r.scope(ui::Layout::right_to_left(ui::Align::Center), [&](ui::Ui& rest) {
                     rest.set_spacing({kit::kSpaceXl, rest.spacing().y});
                     if (wide && best) {
                       best_block(rest, f);
                       vertical_divider(rest, 0.7F * info_h, f.p());
                     }
                     rest.scope_sized({rest.available_width(), info_h}, ui::Layout::top_down(), [&](ui::Ui& col) {
                       col.set_spacing({col.spacing().x, kit::kSpaceS});
                       kit::place_label(col, {row.title, kSongTitle, f.p().text}, kit::Overflow::Truncate);
                       kit::place_label(col, {row.artist, kSongArtist, f.p().text_muted},
                                        kit::Overflow::Truncate);
                       info_strip(col, f);
                     });
                   });
                 });
  // In a narrow body the score would squeeze the title, so it gets a row of its own below, exactly
  // as high as the block's two text rows.
  if (best && !wide) {
    ui.add_space(kit::kSpaceM);
    ui.horizontal([&](ui::Ui& r) { best_block(r, f); },
                  ui.painter().row_height(TextRole::Body) + ui.painter().row_height(TextRole::Heading));
  }
}

void controls(ui::Ui& ui, Frame& f, bool wide) {
  if (!wide) {
    f.screen.difficulty_selector(ui, f.lang);
    ui.add_space(kit::kSpaceM);
    f.screen.octave_toggle(ui, f.app);
    return;
  }
  ui.scope(ui::Layout::left_to_right(ui::Align::Min), [&](ui::Ui& row) {
    row.set_spacing({kit::kSpace2xl, row.spacing().y});
    // The selector gets 55 % of the row but no less than the 420 px its toggle is given. The floor
    // already matters at the smallest wide body: 0.55 * 760 is 418, so the column becomes 420; at
    // 1000 px it is 550.
    const float column = std::max(0.55F * row.available_width(), 420.0F);
    // The selector's column is as high as its content: drawn first, then allocated.
    const ui::Vec2 origin = row.max_rect().min;
    ui::Ui selector(row.context(), row.painter(), ui::Rect{origin, {origin.x + column, origin.y + 1.0e6F}},
                    ui::Layout::top_down(), row.make_id("difficulty-column"));
    selector.set_spacing(row.spacing());
    f.screen.difficulty_selector(selector, f.lang);
    // The height comes from the finished selector and also sets the divider's length. It is kept
    // at 1 px or more so that neither the column nor the divider collapses to nothing.
    const float height = std::max(selector.min_rect().max.y - origin.y, 1.0F);
    row.allocate_rect(ui::Rect::from_min_size(origin, {column, height}));
    vertical_divider(row, height, f.p());
    row.scope(ui::Layout::top_down(), [&](ui::Ui& col) {
      // Moves the switch down by about the height of the selector's heading, so that it stands
      // level with the difficulty buttons rather than with the heading above them.
      col.add_space(col.painter().row_height(TextRole::Subheading) + 4.0F + col.spacing().y);
      f.screen.octave_toggle(col, f.app);
    });
  });
}

bool range_card(ui::Ui& ui, Frame& f) {
  const storage::SongRow& row = f.data.song;
  const auto& profile = f.app.active_profile;
  // Empty both when no profile is active and when the active one has no measured range; the rest
  // of the card treats the two cases alike.
  const std::optional<storage::NoteRange> voice = profile ? profile->range : std::nullopt;
  const NoteNames names = f.app.settings.note_names;
  return card(ui, "prestart-range", f.look, [&](ui::Ui& c) {
    c.label(f.t(Text::range), TextRole::Heading, f.p().text);
    c.horizontal([&](ui::Ui& legend) {
      legend.set_spacing({kit::kSpaceS, legend.spacing().y});
      if (row.range) {
        kit::legend_row(legend, f.p().accent2, f.t(Text::song_chip),
                        kit::note_range_text(names, row.range->low, row.range->high));
        legend.add_space(kit::kSpaceXl);
      }
      if (voice) {
        kit::legend_row(legend, f.p().accent, f.t(Text::voice), kit::note_range_text(names, voice->low, voice->high));
      }
    }, 28.0F);
    if (row.range) {
      c.add_space(kit::kSpaceS);
      std::optional<kit::VoiceRange> keys_voice;
      if (voice) keys_voice = kit::VoiceRange{voice->low, voice->high};
      kit::range_comparison_keys(c, row.range->low, row.range->high, keys_voice, f.p());
      if (voice) {
        c.add_space(kit::kSpaceXs);
        // How many notes the song goes beyond the voice at each end; zero or less means that end
        // is within reach. A song of 48 to 72 and a voice of 50 to 69 give 2 below and 3 above; a
        // song of 55 to 65 gives -5 and -4, which fits.
        const int below = static_cast<int>(voice->low) - static_cast<int>(row.range->low);
        const int above = static_cast<int>(row.range->high) - static_cast<int>(voice->high);
        kit::RangeFit fit = kit::RangeFit::fits();
        // RangeFit takes bytes. The clamp makes a larger distance stop at 255, where a bare cast
        // would wrap: 300 would turn into 44.
        const auto n = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
        // Both ends are tested together first, since either of the single tests below would also
        // match and drop the other end from the sentence.
        if (below > 0 && above > 0) {
          fit = kit::RangeFit::both(n(below), n(above));
        } else if (below > 0) {
          fit = kit::RangeFit::below_by(n(below));
        } else if (above > 0) {
          fit = kit::RangeFit::above_by(n(above));
        }
        const bool fits = fit.kind == kit::RangeFit::Kind::Fits;
        c.horizontal([&](ui::Ui& line) {
          line.set_spacing({kit::kSpaceS, line.spacing().y});
          kit::icon_glyph(line, fits ? theme::Icon::check : theme::Icon::triangle_alert, 18.0F, fits ? f.p().success : f.p().warning);
          // Both sentences together are wider than a stacked card: they wrap under each other.
          kit::place_label(line, {kit::range_fit_text(f.lang, fit), TextRole::Body, f.p().text},
                           kit::Overflow::Wrap);
        });
      }
    }
    if (!voice) {
      c.add_space(kit::kSpaceXs);
      // The button moves under the notice where the card is too narrow for both.
      ui::wrap_row(c, "prestart-no-range", {8.0F, 8.0F}, 0.0F, [&](ui::WrapRow& line) {
        line.item([&](ui::Ui& cell) {
          kit::icon_glyph(cell, theme::Icon::info, 18.0F, f.p().text_muted);
          cell.label(f.t(Text::vocal_range_not_measured), TextRole::Body, f.p().text);
        });
        line.item([&](ui::Ui& cell) {
          cell.add_space(kit::kSpaceXs);  // 12 px after the notice
          kit::IconButton button;
          button.label = f.t(Text::take_range_test);
          button.secondary = true;
          // The click is only noted. The navigation happens after drawing, in
          // PrestartScreen::apply, and a Start click in the same frame would win.
          if (kit::icon_button(cell, button).clicked) f.ask(PrestartRequest::RangeTest);
        });
      });
    }
  });
}

bool records_card(ui::Ui& ui, Frame& f) {
  const auto& board = f.data.leaderboards.at(static_cast<std::size_t>(f.screen.difficulty));
  // Without records nothing is drawn, not even the gap above the card, and no height change is
  // reported.
  if (board.empty()) return false;
  ui.add_space(kit::kSpaceL);
  return card(ui, "prestart-records", f.look, [&](ui::Ui& c) {
    kit::semibold_label(c, f.t(Text::profile_records), f.p().text);
    c.add_space(kit::kSpaceXs);
    const std::size_t rows = std::min(board.size(), kRecordRows);
    // Every rank takes the width of the widest, so the names line up.
    const float rank_width = c.painter().text_size(TextRole::Body, std::to_string(rows) + ".").x;
    // The rank is simply the position in the list, so the rows must arrive already sorted, best
    // first. At most kRecordRows of them are shown.
    for (std::size_t i = 0; i < rows; ++i) {
      c.horizontal([&](ui::Ui& line) {
        const std::string rank = std::to_string(i + 1) + ".";
        const ui::Response cell =
            line.allocate_exact_size({rank_width, line.painter().text_size(TextRole::Body, rank).y});
        line.painter().text(cell.rect.min, TextRole::Body, f.p().text_muted, rank);
        // The score takes its width first, at the right edge. The name then gets what is left, and
        // the inner left-to-right layout starts it next to the rank and cuts it before it reaches
        // the score.
        line.scope(ui::Layout::right_to_left(ui::Align::Center), [&](ui::Ui& right) {
          right.label(std::to_string(board[i].score), TextRole::Strong, f.p().text);
          right.scope(ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& name) {
            kit::place_label(name, {board[i].name, TextRole::Body, f.p().text}, kit::Overflow::Truncate);
          });
        });
      });
    }
  });
}

void body(ui::Ui& ui, Frame& f) {
  // Measured once for the whole body, so the song row and the controls switch between their wide
  // and stacked forms at the same width.
  const bool wide = ui.available_width() >= kPrestartWideFrom;
  song_row(ui, f, wide);
  ui.add_space(kit::kSpaceS);
  horizontal_divider(ui, f.p());
  ui.add_space(kit::kSpaceS);
  controls(ui, f, wide);
  ui.add_space(kit::kSpaceM);
  bool resized = range_card(ui, f);
  // The call must stand on the left of the "or": with resized first, a changed range card would
  // short-circuit the expression and the records card would not be drawn in that frame.
  resized = records_card(ui, f) || resized;
  if (resized) f.app.host().request_repaint();  // the cards' fills follow their new heights
}

// One status line: the warning glyph in the line's colour and the text.
void status_line(ui::Ui& ui, float height, Text text, theme::Colour glyph, Frame& f) {
  ui.horizontal([&](ui::Ui& line) {
    line.set_spacing({kit::kSpaceS, line.spacing().y});
    kit::icon_glyph(line, theme::Icon::triangle_alert, 16.0F, glyph);
    // One line each: in a narrow bar the text ends with "…" before the Start button.
    kit::place_label(line, {std::string(f.t(text)), TextRole::Secondary, f.p().text}, kit::Overflow::Truncate);
  }, height);
}

struct StatusLines {
  bool loading = false;
  std::optional<std::pair<Text, theme::Colour>> song;
  std::optional<std::pair<Text, theme::Colour>> audio;
  // start_bar multiplies this by the line height to get the exact height of the block, so it has
  // to count each line that is drawn there.
  int count() const { return (loading ? 1 : 0) + (song ? 1 : 0) + (audio ? 1 : 0); }
};

StatusLines status_lines(const Frame& f) {
  StatusLines lines;
  const PrestartScreen& s = f.screen;
  lines.loading = s.song.is_waiting();
  // Vocals alone do not prevent this warning: only the full audio or the instrumental counts as
  // something to play. The failure message is the other case, so at most one line is about the
  // song.
  if (const core::Song* parsed = s.song.value(); parsed != nullptr && !parsed->audio() && !parsed->instrumental()) {
    lines.song = {Text::song_has_no_audio, f.p().warning};
  } else if (s.song.is_failed()) {
    lines.song = {Text::could_not_read_song_file, f.p().error};
  }
  // The first matching problem is the one shown. The null test has to come first because the next
  // one uses the pointer, and the missing latency is mentioned only once a microphone is being
  // analysed.
  if (f.app.audio == nullptr) {
    lines.audio = {Text::audio_not_running_check_devices, f.p().error};
  } else if (!f.app.audio->has_analysis()) {
    lines.audio = {Text::no_microphone_check_settings, f.p().warning};
  } else if (!f.app.calibration.latency_saved) {
    lines.audio = {Text::latency_not_measured, f.p().warning};
  }
  return lines;
}

// Laid out from the right: the Start button takes its width first and the status lines share the
// rest. One can_start result decides whether the button is enabled, whether it takes the focus and
// whether a click counts.
void start_bar(ui::Ui& ui, Frame& f) {
  ui.scope_sized({ui.available_width(), kStartBarHeight}, ui::Layout::top_down(), [&](ui::Ui& bar) {
    const ui::Rect area = bar.max_rect();
    // The half pixel puts the centre of the 1 px line in the middle of a pixel row, so it is not
    // smeared over two.
    bar.painter().line({area.min.x, area.min.y + 0.5F}, {area.max.x, area.min.y + 0.5F}, {1.0F, f.p().border});
    const ui::Rect inner{{area.min.x, area.min.y + 12.0F}, area.max};
    ui::Ui row(bar.context(), bar.painter(), inner, ui::Layout::right_to_left(ui::Align::Center), bar.make_id("start-bar"));
    row.set_spacing({0.0F, 0.0F});
    const bool enabled = f.screen.can_start(f.app);
    row.disabled(!enabled, [&](ui::Ui& r) {
      kit::IconButton start;
      start.label = f.t(Text::start_singing);
      start.icon = theme::Icon::play;
      start.hint = "Enter";
      // Half of the bar up to 240 px: a bar of 400 px gives 200, and from 480 px on the width
      // stays at 240.
      start.min_width = std::min(0.5F * r.available_width(), 240.0F);
      const ui::Response pressed = kit::icon_button(r, start);
      // The focus request waits until the button is enabled, which may be many frames after
      // opening while the song is still being parsed. It is then cleared, so that focus the user
      // moves elsewhere is not pulled back.
      if (enabled && f.screen.focus_start) {
        ui::inject_focus(pressed.id);
        f.screen.focus_start = false;
      }
      if (enabled && pressed.clicked) f.ask(PrestartRequest::Start);
    });
    row.add_space(kit::kSpaceL);
    const StatusLines lines = status_lines(f);
    // At least 18 px, so the 16 px glyphs and spinner fit even beside a small font.
    const float line_h = std::max(row.painter().row_height(TextRole::Secondary), 18.0F);
    // The block is exactly as high as its lines, so the row's centring works on the group as a
    // whole. Two lines of 18 px take 36 of the 44 px left under the top margin, with 4 px free
    // above and below; no lines give a height of zero.
    row.scope_sized({row.available_width(), line_h * static_cast<float>(lines.count())}, ui::Layout::top_down(),
                    [&](ui::Ui& col) {
                      col.set_spacing({kit::kSpaceS, 0.0F});
                      if (lines.loading) {
                        col.horizontal([&](ui::Ui& line) {
                          line.set_spacing({kit::kSpaceS, 0.0F});
                          kit::spinner(line, 16.0F);
                          line.label(f.t(Text::loading), TextRole::Secondary, f.p().text);
                        }, line_h);
                      }
                      if (lines.song) status_line(col, line_h, lines.song->first, lines.song->second, f);
                      if (lines.audio) status_line(col, line_h, lines.audio->first, lines.audio->second, f);
                    });
    bar.allocate_rect(area);
  });
}

}  // namespace

void PrestartScreen::difficulty_selector(ui::Ui& ui, Language lang) {
  const theme::Palette p = kit::look(ui).palette;
  kit::semibold_label(ui, tr(lang, Text::exercise_difficulty), p.text);
  ui.add_space(kit::kSpaceXs);
  // The toggle works on a copy of the number. The member changes only after the check below.
  auto value = static_cast<std::uint8_t>(difficulty);
  const kit::SegmentedToggle toggle{tr(lang, Text::exercise_difficulty),
                                    value,
                                    {{{0, tr(lang, Text::easy)}, {1, tr(lang, Text::medium)}, {2, tr(lang, Text::hard)}}},
                                    420.0F};
  // The bound is tested before the cast, so the member keeps one of the three named values;
  // best_block and records_card use it as an index. The comparison keeps a click on the option
  // already chosen out of the log.
  if (toggle.show(ui).changed && value != static_cast<std::uint8_t>(difficulty) && value <= 2) {
    difficulty = static_cast<core::Difficulty>(value);
    log::debug(kPrestartLogTarget, "difficulty changed", {{"song", song_id}, {"difficulty", difficulty_log_name(difficulty)}});
  }
  ui.add_space(kit::kSpaceXs);
  // Read after the toggle, so the text shows the tolerance of a newly picked difficulty in the
  // same frame.
  const int cents = sat_round<int>(scoring::tolerance(difficulty).notes);
  ui.label(std::string(tr(lang, Text::tolerance)) + std::to_string(cents) + " " + std::string(tr(lang, Text::cents_unit)), TextRole::Body,
           p.text_muted);
}

void PrestartScreen::octave_toggle(ui::Ui& ui, const App& app) {
  const theme::Palette p = kit::look(ui).palette;
  const Language lang = app.settings.lang;
  // Starts from the rule in force. octave_choice is written only when the user flips the switch,
  // so until then the screen has no choice of its own and merely drawing the toggle does not
  // create one.
  bool on = ignore_octave(app);
  bool flipped = false;
  ui.horizontal([&](ui::Ui& row) {
    row.set_spacing({kit::kSpaceM, row.spacing().y});
    flipped = kit::toggle_switch(row, on, "prestart-octave").changed;
    const ui::Response label = row.allocate_exact_size(
        row.painter().text_size(TextRole::Subheading, tr(lang, Text::ignore_octave)), ui::Sense::Click, "octave-label");
    row.painter().text(label.rect.min, TextRole::Subheading, p.text, tr(lang, Text::ignore_octave));
    if (label.hovered) ui::pointer_hand();
    // Switch and label act as one control. If the switch already changed in this frame, a label
    // click is ignored, since flipping twice would undo the change.
    if (label.clicked && !flipped) {
      on = !on;
      flipped = true;
    }
  });
  if (flipped) {
    octave_choice = on;
    log::debug(kPrestartLogTarget, "octave rule changed", {{"song", song_id}, {"ignore_octave", on}});
  }
  ui.label(tr(lang, on ? Text::any_octave_help : Text::exact_octave_help), TextRole::Body, p.text_muted);
}

// The header is drawn in every state, so Back also works while the data is loading or has failed.
// After that comes either a notice or the body and the Start bar. Nothing is navigated here; the
// strongest request of the frame is returned.
PrestartRequest draw_prestart(ui::Ui& ui, App& app, PrestartScreen& screen) {
  const Language lang = app.settings.lang;
  const kit::Look look = kit::look(ui);
  PrestartRequest request = PrestartRequest::None;

  kit::ScreenHeader header;
  header.back_label = tr(lang, Text::back);
  header.title = tr(lang, Text::before_you_start);
  header.detail_colour = look.palette.text_muted;
  header.status_chip = app.status_chip();
  header.compact = ui.available_width() < kPrestartNarrowBelow;
  const kit::ScreenHeaderResult top = kit::screen_header(ui, header);
  if (top.audio_settings) request = later_request(request, PrestartRequest::AudioSettings);
  if (top.back_clicked) request = later_request(request, PrestartRequest::Back);
  ui.add_space(kit::kSpaceL);

  const workers::PrestartData* data = screen.data.value();
  if (data == nullptr) {
    // No value and no error covers both a request not yet sent and one still running, and both
    // show the loading notice.
    if (const workers::WorkerError* error = screen.data.error()) {
      kit::empty_state(ui, theme::Icon::triangle_alert, tr(lang, error_text_key(*error)), std::nullopt);
    } else {
      kit::empty_state(ui, theme::Icon::clock, tr(lang, Text::loading), std::nullopt);
    }
    return request;
  }

  Frame f{app, screen, *data, look, lang, request};
  // The Start bar's height is taken off before the scroll area is sized, so the bar stays in view
  // while the body scrolls: 500 px leave 444 for the body. In a very low window the body shrinks
  // to zero, not below.
  const float body_height = std::max(ui.available_size().y - kStartBarHeight, 0.0F);
  ui.scroll_area("prestart-body", {ui.available_width(), body_height}, [&](ui::Ui& inner) { body(inner, f); });
  start_bar(ui, f);
  // The frame's copy is returned, not the local one, which knows only the header's clicks.
  return f.request;
}

}  // namespace tarlumen::app::screens::prestart
