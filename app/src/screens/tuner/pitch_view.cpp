/*
 * Draws the tuner's live view: the sung note with its cents meter and verdict, an optional level
 * meter, and a card where the last ten seconds of pitch run as a line beside piano keys. The
 * caller's TunerState carries the current pitch, the trace and the view centre from frame to
 * frame. Small functions without drawing decide the note, the cents, the verdict and where the
 * trace breaks, and the painting code places their results. The view centre is eased before the
 * card is painted, so keys, stripes, trace and marker agree within a frame.
 */
#include "screens/tuner/pitch_view.hpp"

#include <algorithm>
#include <cmath>

#include "kit/format.hpp"
#include "kit/metrics.hpp"
#include "kit/paint/charts.hpp"
#include "kit/paint/keyboard.hpp"
#include "kit/paint/lane.hpp"
#include "kit/widget_support.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/meters.hpp"
#include "tarlumen/core/numeric.hpp"
#include "theme/style.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app::screens::tuner {
namespace {

using theme::Family;
using theme::TextRole;

constexpr float kVerdictRow = 28.0F;
// Both sides together make the lane 24 semitones high.
constexpr float kLaneSemitones = 12.0F;  // on either side of the view centre
constexpr ui::Font kReading{Family::Regular, 22.0F};  // the hint, frequency and cents beside the note

// The vertical place of a pitch in [top, bottom]; the middle for a value or range that cannot map.
float pitch_y(float midi, float low, float high, float top, float bottom) {
  const float span = high - low;
  if (!std::isfinite(midi) || !std::isfinite(span) || !(span > 0.0F)) return (top + bottom) / 2.0F;
  // Screen y grows downwards, so low pitches lie near `bottom`. With a range of 48 to 72 between y
  // 100 and 340, pitch 54 is a quarter of the way up, at 280; pitches outside the range stick to
  // the edge.
  return bottom - std::clamp((midi - low) / span, 0.0F, 1.0F) * (bottom - top);
}

struct VerdictLook {
  Text text;
  theme::Icon glyph;
  theme::Colour colour;
};

// The text and arrow say which way to correct, not what is wrong: a flat note asks for a bit
// higher, with an arrow up.
VerdictLook verdict_look(Verdict v, const theme::Palette& p) {
  switch (v) {
    case Verdict::Flat: return {Text::bit_higher, theme::Icon::arrow_up, p.warning};
    case Verdict::Sharp: return {Text::bit_lower, theme::Icon::arrow_down, p.warning};
    case Verdict::InTune: break;
  }
  return {Text::in_tune, theme::Icon::check, p.success};
}

// A label of one text at the cursor.
void text_item(ui::Ui& ui, std::string_view text, ui::Font font, theme::Colour colour) {
  const ui::Vec2 s = ui.painter().text_size(font, text);
  const ui::Response r = ui.allocate_exact_size(s);
  ui.painter().text(r.rect.min, font, colour, text);
}

// The order of painting is the stacking order: the fill first, then the lane, the trace and the
// marker, and the outline last so that nothing covers it.
void paint_card(ui::Ui& ui, ui::Rect card, TunerState& state, const PitchViewInput& input) {
  const kit::Look lk = kit::look(ui);
  const theme::Palette& p = lk.palette;
  ui::Painter& painter = ui.painter();
  const float x0 = card.min.x + 16.0F;
  const float y0 = card.min.y + 16.0F;
  const float x1 = card.max.x - 16.0F;
  const float y1 = card.max.y - 16.0F;

  painter.rect_filled(card, 16.0F, p.card);
  const std::string_view title = tr(input.lang, Text::voice_pitch);
  const ui::Vec2 title_size = painter.text_size(TextRole::Subheading, title);
  const float ym = y0 + title_size.y / 2.0F;
  painter.line({x0, ym}, {x0 + 28.0F, ym}, {3.0F, p.accent2});
  painter.text({x0 + 40.0F, ym - title_size.y / 2.0F}, TextRole::Subheading, p.text, title);

  const float pt = y0 + title_size.y + 12.0F;
  // The 24 px left below the lane hold the time labels.
  const float pb = std::max(y1 - 24.0F, y0);
  // 112 is the 76 px of octave labels and keys on the left plus the 36 px marker strip on the
  // right, so the plot has a positive width inside this block. A card too small for that shows
  // just its title.
  if (x1 - x0 > 112.0F && pb > pt) {
    const kit::LaneView view{state.window_s, 1.0F, state.view_centre - kLaneSemitones,
                             state.view_centre + kLaneSemitones};
    const ui::Rect stripes{{x0 + 76.0F, pt}, {x1, pb}};
    painter.push_clip(stripes);
    kit::paint_key_stripes(painter, stripes, view, p);
    painter.pop_clip();
    kit::paint_octave_labels(painter, {{x0, pt}, {x0 + 24.0F, pb}}, view, p, input.names);
    kit::paint_piano_keys(painter, {{x0 + 32.0F, pt}, {x0 + 76.0F, pb}}, view.low_midi, view.high_midi, p);

    const ui::Rect plot{{x0 + 76.0F, pt}, {x1 - 36.0F, pb}};
    for (std::size_t i = 0; i < state.axis_labels.size(); ++i) {
      // Label 0 stands ten seconds back at the plot's left edge, label 1 eight seconds back, and
      // so on by two. The span of ten seconds must match the one in paint_trace(), or the grid and
      // the line drift apart.
      const float x = plot.max.x - (static_cast<float>(10 - 2 * static_cast<int>(i)) / 10.0F) * plot.width();
      painter.line({x, pt}, {x, pb}, {1.0F, p.track});
      const std::string& label = state.axis_labels[i];
      const ui::Vec2 s = painter.text_size(TextRole::Small, label);
      // The first label starts at its grid line; centred, it would reach out under the keys.
      const float left = i == 0 ? x : x - s.x / 2.0F;
      painter.text({left, y1 - s.y}, TextRole::Small, p.text_muted, label);
    }
    paint_trace(state.trace, painter, plot, state.last_time, view.low_midi, view.high_midi, p.accent2);

    // The marker sits where the trace ends, at the plot's right edge, and its band fills the strip
    // beside it. The larger disc in the card's colour leaves a 2 px gap between the dot and the
    // line.
    if (state.current) {
      const float y = pitch_y(state.current->midi, view.low_midi, view.high_midi, pt, pb);
      const ui::Vec2 c{plot.max.x, y};
      painter.rect_filled({{plot.max.x, y - 6.0F}, {x1, y + 6.0F}}, 0.0F, theme::scale_colour(p.accent2, 0.22F));
      painter.circle_filled(c, 8.0F, p.card);
      painter.circle_filled(c, 6.0F, p.accent2);
      painter.circle_stroke(c, 6.0F, {1.5F, p.text});
    }
  }
  painter.rect_stroke(card, 16.0F, theme::visuals(lk.theme).widgets.noninteractive.outline, ui::StrokeKind::Inside);
}

}  // namespace

// Exactly 10 cents either way is still in tune.
Verdict verdict_of(float cents) {
  if (cents < -10.0F) return Verdict::Flat;
  if (cents > 10.0F) return Verdict::Sharp;
  return Verdict::InTune;
}

ReadoutNote readout_note(float midi, NoteNames names) {
  ReadoutNote out;
  // Rounds to the nearest semitone with halves going up: 60.3 is 60 with about +30 cents, and 60.5
  // is 61 with -50.
  out.semitone = sat_cast<int>(std::floor(midi + 0.5F));
  // Bars only shows the letters, like the letters setting.
  out.name = kit::note_label(names == NoteNames::Solfege ? NoteNames::Solfege : NoteNames::Letters, out.semitone);
  out.cents = (midi - static_cast<float>(out.semitone)) * 100.0F;
  return out;
}

// Cuts the trace into stretches that may be drawn as one line, each from `begin` up to but not
// including `end`. Voiced pitches 60, 60.2 and 67 followed by an unvoiced point give {0, 2} and
// {2, 3}, because the step of 6.8 exceeds 6.
std::vector<TraceRun> trace_runs(const TraceRing& trace) {
  std::vector<TraceRun> runs;
  bool open = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const TracePoint& point = trace[i];
    if (point.voiced == 0) {
      if (open) runs.push_back({start, i});
      open = false;
    } else if (!open) {
      open = true;
      start = i;
    } else if (std::fabs(point.midi - trace[i - 1].midi) > 6.0F) {
      // The point after the jump opens the next run, so no line joins the two pitches. An open run
      // means that the previous point exists and is voiced, which makes the look back at `i - 1`
      // valid.
      runs.push_back({start, i});
      start = i;
    }
  }
  // The note still being sung has no unvoiced point after it, so its run is closed here.
  if (open) runs.push_back({start, trace.size()});
  return runs;
}

void paint_trace(const TraceRing& trace, ui::Painter& painter, ui::Rect plot, double now, float midi_low,
                 float midi_high, theme::Colour colour) {
  // Returning before push_clip() keeps the clip calls paired.
  if (!(plot.width() > 0.0F) || trace.empty()) return;
  painter.push_clip(plot);
  std::vector<ui::Vec2> points;
  for (const TraceRun& run : trace_runs(trace)) {
    points.clear();
    for (std::size_t i = run.begin; i < run.end; ++i) {
      const TracePoint& point = trace[i];
      // `now` is the right edge and ten seconds fill the width, so a point 2.5 s old lies a
      // quarter of the width to the left. Older points fall outside the plot and are cut off by
      // the clip.
      const float x = plot.max.x - static_cast<float>((now - point.time) / 10.0) * plot.width();
      points.push_back({x, pitch_y(point.midi, midi_low, midi_high, plot.min.y, plot.max.y)});
    }
    if (points.size() >= 2) {
      painter.polyline(points, {2.5F, colour});
    } else {
      // A run holds at least one point, so `points[0]` exists; a single point makes no line and is
      // drawn as a dot.
      painter.circle_filled(points[0], 2.5F, colour);
    }
  }
  painter.pop_clip();
}

void note_readout(ui::Ui& ui, const TunerState& state, const PitchViewInput& input) {
  const theme::Palette p = kit::look(ui).palette;
  ui.set_spacing({ui.spacing().x, kit::kSpaceS});
  if (!state.current) {
    text_item(ui, "\xe2\x80\x94", {Family::Regular, input.readout_size}, p.text_muted);
    text_item(ui, tr(input.lang, Text::sing_note), kReading, p.text_muted);
    kit::paint_cents_meter(ui, std::nullopt, p);
    // The empty row holds the verdict's place, so the content below isn't pulled up while nobody
    // sings.
    ui.allocate_exact_size({ui.available_width(), kVerdictRow});
    return;
  }
  const ReadoutNote note = readout_note(state.current->midi, input.names);
  const VerdictLook verdict = verdict_look(verdict_of(note.cents), p);
  text_item(ui, note.name, {Family::Bold, input.readout_size}, p.text);

  // Frequency • cents, one line of three sections.
  const std::string hz = kit::hz_text(input.lang, state.current->hz);
  const std::string cents = kit::signed_cents_text(input.lang, note.cents);
  ui::Painter& painter = ui.painter();
  const ui::Vec2 s_hz = painter.text_size(kReading, hz);
  const ui::Vec2 s_dot = painter.text_size(kReading, "\xe2\x80\xa2");
  const ui::Vec2 s_cents = painter.text_size(kReading, cents);
  const float height = std::max({s_hz.y, s_dot.y, s_cents.y});
  // The three parts are allocated as one item, because the centred top-down layout would otherwise
  // put them below one another.
  const ui::Response line = ui.allocate_exact_size({s_hz.x + 16.0F + s_dot.x + 16.0F + s_cents.x, height});
  float x = line.rect.min.x;
  painter.text({x, line.rect.min.y}, kReading, p.text_muted, hz);
  x += s_hz.x + 16.0F;
  painter.text({x, line.rect.min.y}, kReading, p.text_muted, "\xe2\x80\xa2");
  x += s_dot.x + 16.0F;
  painter.text({x, line.rect.min.y}, kReading, verdict.colour, cents);

  kit::paint_cents_meter(ui, note.cents, p);

  // The verdict row: a 20-px glyph box and the text, centred as a group.
  const ui::Response row = ui.allocate_exact_size({ui.available_width(), kVerdictRow});
  const std::string_view text = tr(input.lang, verdict.text);
  const std::string glyph = kit::glyph_text(verdict.glyph);
  const ui::Vec2 s_text = painter.text_size(TextRole::HeadingMedium, text);
  const ui::Vec2 s_glyph = painter.text_size(Family::Icons, 20.0F, glyph);
  // The group is the glyph box, an 8 px gap and the text. A text 72 wide makes 100, so the group
  // starts 50 left of the centre and the text 28 further on.
  const float group = 20.0F + 8.0F + s_text.x;
  const float left = row.rect.center().x - group / 2.0F;
  const float cy = row.rect.center().y;
  painter.text({left + 10.0F - s_glyph.x / 2.0F, cy - s_glyph.y / 2.0F}, Family::Icons, 20.0F, verdict.colour, glyph);
  painter.text({left + 28.0F, cy - s_text.y / 2.0F}, TextRole::HeadingMedium, verdict.colour, text);
}

// Stacks the readout, the level meter if there is a level, and the card. The result is that of
// ease_view_centre(), handed on to the caller.
bool pitch_view(ui::Ui& ui, TunerState& state, const PitchViewInput& input) {
  ui.set_spacing({ui.spacing().x, kit::kSpaceM});
  ui.scope(ui::Layout::top_down(ui::Align::Center), [&](ui::Ui& col) { note_readout(col, state, input); });
  if (input.level) {
    ui.scope(ui::Layout::top_down(ui::Align::Center),
             [&](ui::Ui& col) { kit::level_meter_row(col, input.level->peak, input.level->dbfs, false, 0.0F); });
  }
  ui.add_space(kit::kSpaceS);
  // Everything above the card, its spacing included, so the card ends at the panel's bottom.
  const float used = ui.cursor().y - ui.max_rect().min.y + ui.spacing().y;
  // A panel of 600 with 250 used leaves 350 for the card. With 450 used the card keeps its minimum
  // of 200 and reaches beyond the panel.
  const float height = std::max(input.panel_height - used, 200.0F);
  const ui::Response card = ui.allocate_exact_size({ui.available_width(), height}, ui::Sense::Hover, "voice_pitch");
  // The card is painted from shapes and not built from labels, so its name is registered by hand.
  kit::register_access({kit::Role::Label, std::string(tr(input.lang, Text::voice_pitch)), true, std::nullopt,
                        std::nullopt, {}, card.rect});
  // Must run before paint_card(), which reads the view centre that this step moves.
  const bool easing = ease_view_centre(state, input.dt);
  paint_card(ui, card.rect, state, input);
  return easing;
}

}  // namespace tarlumen::app::screens::tuner
