// Note lane drawing, in the order later shapes cover earlier ones: background, stripes, second
// lines, notes, glides, voice trail, now line, marker.
#include "kit/paint/note_lane.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>

#include "kit/format.hpp"
#include "ui/layout_probe.hpp"
#include "tarlumen/core/numeric.hpp"

namespace tarlumen::app::kit {

using scoring::PitchGrade;
using theme::Colour;
using ui::Vec2;

// Draws one frame of a scrolling pitch lane and returns how many notes or glides it drew.
// paint_note_lane builds a single LaneMap from the view and song time and hands it to the helpers,
// so bars, second lines, voice trail and now line share one coordinate system. Notes are found by
// binary search in a time-sorted index, and their fill comes from the scorer's hit counts. The
// trail is drawn from timed pitch points, and its last recent voiced point decides the marker on
// the now line. Nothing is stored between frames.
NoteBar note_bar(const LaneMap& map, std::uint8_t midi, double start, double duration) {
  NoteBar bar;
  const auto m = static_cast<float>(midi);
  bar.band_top = map.pitch_to_y(m + 0.5F);
  bar.band_bottom = map.pitch_to_y(m - 0.5F);
  bar.x0 = map.time_to_x(start);
  // Even a note of no length stays visible, at 2 px wide.
  bar.x1 = std::max(map.time_to_x(start + duration), bar.x0 + 2.0F);
  // A 10 px band gets an inset of 1 and a bar 8 px high; a 20 px band hits the 1.5 cap and gets 17
  // px, with a corner radius of 8.5.
  const float inset = std::min(0.1F * (bar.band_bottom - bar.band_top), 1.5F);
  bar.top = bar.band_top + inset;
  bar.bottom = bar.band_bottom - inset;
  bar.radius = std::min(0.5F * bar.height(), 10.0F);
  return bar;
}

// Finds the note's target as the phrase's first target plus the note's index, which relies on
// targets being stored in note order without gaps. A failed lookup gives 0, so the bar is drawn
// without a hit fill.
float hit_fraction(const std::optional<kit::NoteScorerView>& scorer, std::size_t phrase, std::size_t note) {
  if (!scorer || phrase >= scorer->phrase_first_target.size()) return 0.0F;
  const std::size_t first = scorer->phrase_first_target[phrase];
  // Checked before the addition, which could otherwise wrap round to a small, valid-looking index.
  if (first > std::numeric_limits<std::size_t>::max() - note) return 0.0F;
  const std::size_t target = first + note;
  if (target >= scorer->targets.size()) return 0.0F;
  const scoring::NoteTarget& t = scorer->targets[target];
  // Confirms that the target found really belongs to this note, so an index that does not match
  // the track shows no fill instead of another note's.
  if (t.phrase_index != phrase || t.note_index != note || !t.scored) return 0.0F;
  // At least one expected frame avoids a division by zero. 30 hits of 40 give 0.75, and 50 of 40
  // are capped at 1.
  const float expected = static_cast<float>(std::max<std::uint32_t>(t.expected_frames, 1));
  return std::min(1.0F, static_cast<float>(t.frames.hit_frames) / expected);
}

// Moves p by whole octaves into ref - 6 up to, but not including, ref + 6. For ref 60, 74 gives
// fmod(20, 12) = 8 and so 62; 50 gives -4, raised to 8, and also 62; 66 gives 0 and so 54. fmod
// keeps the sign of its argument, hence the added 12.
float fold_octave(float p, float ref) {
  float r = std::fmod(p - ref + 6.0F, 12.0F);
  if (r < 0.0F) r += 12.0F;
  return ref + r - 6.0F;
}

// Numbers the quarter seconds of the song: 1.30 s is slot 5 and 1.50 s is slot 6. The floor keeps
// slots equally long below zero too.
std::int64_t quarter_slot(double t) { return sat_cast<std::int64_t>(std::floor(t * 4.0)); }

// Groups the grades as grade_colour does, so a change to one switch belongs in the other as well.
// Grades without a case get no pictogram.
std::optional<PictogramKind> grade_pictogram(PitchGrade grade) {
  switch (grade) {
    case PitchGrade::Hit: return PictogramKind::Check;
    case PitchGrade::Near: return PictogramKind::Wave;
    case PitchGrade::Silent:
    case PitchGrade::Off: return PictogramKind::Cross;
    default: return std::nullopt;
  }
}

Colour grade_colour(PitchGrade grade, const theme::Palette& palette) {
  switch (grade) {
    case PitchGrade::Silent:
    case PitchGrade::Off: return palette.error;
    case PitchGrade::Hit: return palette.success;
    case PitchGrade::Near: return palette.off_pitch;
    default: return theme::scale_colour(palette.text, 0.45F);
  }
}

namespace {

// For rectangles that do not overlap, the result has a min beyond its max.
ui::Rect intersect(ui::Rect a, ui::Rect b) {
  return {{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)}, {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
}

void paint_second_lines(ui::Painter& painter, const LaneMap& map, const theme::Palette& palette) {
  const double t_left = map.t_left();
  const double t_right = map.t_right();
  // Written as a negated comparison, the last test also turns away an empty or reversed window.
  if (!std::isfinite(t_left) || !std::isfinite(t_right) || !(t_right > t_left)) return;
  double t = std::ceil(t_left);
  // At most 64 lines are drawn however long the window is. The cap also ends the loop for times so
  // large that adding 1.0 no longer changes them.
  for (int i = 0; i < 64 && t < t_right; ++i, t += 1.0) {
    const float x = map.time_to_x(t);
    painter.line({x, map.rect.min.y}, {x, map.rect.max.y}, {1.0F, palette.track});
  }
}

void paint_dashed_outline(ui::Painter& painter, const NoteBar& bar, Colour colour) {
  const ui::Stroke stroke{1.5F, colour};
  if (bar.x1 > bar.x0) {
    // Dashes are 6 px with 6 px gaps, and the last is cut at the bar's end: a bar 15 px wide gets
    // 0..6 and 12..15.
    for (float x = bar.x0; x < bar.x1; x += 12.0F) {
      const float end = std::min(x + 6.0F, bar.x1);
      painter.line({x, bar.top}, {end, bar.top}, stroke);
      painter.line({x, bar.bottom}, {end, bar.bottom}, stroke);
    }
  }
  painter.line({bar.x0, bar.top}, {bar.x0, bar.bottom}, stroke);
  painter.line({bar.x1, bar.top}, {bar.x1, bar.bottom}, stroke);
}

void paint_star(ui::Painter& painter, const NoteBar& bar, Colour colour) {
  const float h = bar.height();
  // The smaller of the two limits wins, so the star also fits inside short notes.
  float outer = std::min(0.38F * h, 0.4F * (bar.x1 - bar.x0));
  if (std::isnan(0.4F * (bar.x1 - bar.x0))) outer = 0.38F * h;
  const Vec2 c{(bar.x0 + bar.x1) / 2.0F, (bar.top + bar.bottom) / 2.0F};
  std::array<Vec2, 10> v{};
  for (int k = 0; k < 10; ++k) {
    // Ten points 36 degrees apart, starting at -90, which points up because y grows downwards.
    // Even points are tips and odd ones the inner corners.
    const float angle = static_cast<float>(k) * 2.0F * std::numbers::pi_v<float> / 10.0F - std::numbers::pi_v<float> / 2.0F;
    const float r = k % 2 == 0 ? outer : 0.45F * outer;
    v[static_cast<std::size_t>(k)] = {c.x + r * std::cos(angle), c.y + r * std::sin(angle)};
  }
  for (std::size_t k = 0; k < 10; ++k) painter.line(v[k], v[(k + 1) % 10], {1.5F, colour});
}

std::uint64_t paint_notes(ui::Painter& painter, const LaneMap& map, ui::Rect clip, const kit::SessionView& session,
                          const kit::FlatNotes& index, const theme::Palette& palette, NoteNames names) {
  // One entry per note in all three lists; the binary searches below rely on it.
  assert(index.starts.size() == index.refs.size() && index.ends.size() == index.refs.size());
  const core::Track& track = *session.track;
  const double t_left = map.t_left();
  const double t_right = map.t_right();
  // The first note that ends after the left edge. Both searches need lists that never decrease, or
  // visible notes could be skipped.
  const auto i0 = static_cast<std::size_t>(
      std::partition_point(index.ends.begin(), index.ends.end(), [&](double e) { return e <= t_left; }) - index.ends.begin());
  const auto s_end = static_cast<std::size_t>(
      std::partition_point(index.starts.begin(), index.starts.end(), [&](double s) { return s < t_right; }) -
      index.starts.begin());
  // Keeps the range from running backwards when no note lies in the window.
  const std::size_t i1 = std::max(i0, s_end);
  const auto& phrases = track.phrases();
  float prev_x1 = -std::numeric_limits<float>::infinity();
  const float label_gap = 1.9F * kSmallTextSize;
  std::uint64_t count = 0;
  for (std::size_t i = i0; i < i1; ++i) {
    if (i >= index.refs.size()) break;
    const kit::NoteRef ref = index.refs[i];
    // References that do not match the track are skipped, so an index built for another track
    // cannot read out of bounds.
    if (ref.phrase >= phrases.size()) continue;
    const auto& notes = phrases[ref.phrase].notes();
    if (ref.note >= notes.size()) continue;
    const core::Note& note = notes[ref.note];
    const NoteBar bar = note_bar(map, note.midi, note.start, note.duration);
    const float radius = whole_radius(bar.radius);
    if (core::is_sung(note.kind)) {
      const Colour fill = note.kind == core::NoteKind::Golden ? palette.gold : palette.note;
      painter.rect_filled(bar.rect(), radius, fill);
      const float hit = hit_fraction(session.scorer, ref.phrase, ref.note);
      if (hit > 0.0F) {
        const float hit_right = bar.x0 + (bar.x1 - bar.x0) * hit;
        // The full bar is painted again under a clip that ends at the hit fraction, so its left
        // corners stay rounded and the fill ends in a straight edge. For a bar from 100 to 180 and
        // a fraction of 0.75, the clip ends at 160.
        painter.push_clip(intersect(clip, {{bar.x0, bar.top}, {hit_right, bar.bottom}}));
        painter.rect_filled(bar.rect(), radius, palette.success);
        painter.pop_clip();
      }
      // Drawn after the hit fill, which would otherwise cover the star.
      if (note.kind == core::NoteKind::Golden) paint_star(painter, bar, palette.on_accent);
    } else {
      paint_dashed_outline(painter, bar, palette.disabled);
    }
    // The name goes to the left of the bar, so it needs 1.9 * 13 = 24.7 px free since the previous
    // bar's end. The first bar is measured from minus infinity and so has room.
    if (names != NoteNames::BarsOnly && bar.x0 - prev_x1 >= label_gap) {
      const std::string text = note_label(names, note.midi);
      const Vec2 size = painter.text_size(ui::TextRole::Small, text);
      const float cy = (bar.band_top + bar.band_bottom) / 2.0F;
      painter.text({bar.x0 - 4.0F - size.x, cy - size.y / 2.0F}, ui::TextRole::Small, palette.text, text);
    }
    prev_x1 = bar.x1;
    ++count;
  }
  return count;
}

std::uint64_t paint_glides(ui::Painter& painter, const LaneMap& map, std::span<const core::GlideSegment> glides,
                           const theme::Palette& palette) {
  // One semitone's height in pixels. An unusable span puts both pitches on the centre line and
  // gives 0, and the negated test below raises that, and NaN, to 2.
  float thick = std::abs(map.pitch_to_y(0.0F) - map.pitch_to_y(1.0F));
  if (!(thick >= 2.0F)) thick = 2.0F;
  const Colour centre = theme::scale_colour(palette.text, 0.6F);
  const double t_left = map.t_left();
  const double t_right = map.t_right();
  std::uint64_t count = 0;
  for (const core::GlideSegment& g : glides) {
    // Keeps glides that overlap the window, including those that begin before its left edge. A NaN
    // time fails the comparison and is skipped.
    if (!(g.start_s < t_right && g.start_s + g.duration_s > t_left)) continue;
    const Vec2 a{map.time_to_x(g.start_s), map.pitch_to_y(g.from_midi)};
    const Vec2 b{map.time_to_x(g.start_s + g.duration_s), map.pitch_to_y(g.to_midi)};
    painter.line(a, b, {thick, palette.note});
    painter.line(a, b, {1.0F, centre});
    ++count;
  }
  return count;
}

struct Marker {
  float y = 0.0F;
  Colour colour;
};

// Draws the visible part of the trail and returns the marker for the now line, or none when the
// voice has stopped or the newest point is too old. The binary search needs points in time order.
std::optional<Marker> paint_trail(ui::Painter& painter, const LaneMap& map, double song_time,
                                  const kit::SessionView& session, const theme::Palette& palette) {
  const auto trail = session.trail;
  const double t_left = map.t_left();
  const auto start = static_cast<std::size_t>(
      std::partition_point(trail.begin(), trail.end(),
                           [&](const scoring::TrailPoint& p) { return p.time_s < t_left; }) -
      trail.begin());
  if (start >= trail.size()) return std::nullopt;

  const ui::Rect& r = map.rect;
  std::optional<float> latest_target;
  const float middle = (map.view.low_midi + map.view.high_midi) / 2.0F;
  bool in_run = false;
  Vec2 prev_pos;
  float prev_p = 0.0F;
  double prev_t = 0.0;
  std::optional<std::int64_t> last_slot;
  std::optional<Marker> marker;
  for (std::size_t i = start; i < trail.size(); ++i) {
    const scoring::TrailPoint& pt = trail[i];
    // Read before the voiced test, so silent points also update the target that later sung points
    // are folded around.
    if (pt.has_target) latest_target = pt.target_midi;
    if (!pt.voiced) {
      in_run = false;
      continue;
    }
    // Until a visible point has brought a finite target, pitches are folded around the middle of
    // the view.
    const float ref = latest_target && std::isfinite(*latest_target) ? *latest_target : middle;
    float p = pt.sung_midi;
    if (session.ignore_octave && std::isfinite(p)) p = fold_octave(p, ref);
    // Pitches beyond the view are held 3 px inside the edge, so a voice that is too high or too
    // low still shows.
    const float y = safe_clamp(map.pitch_to_y(p), r.min.y + 3.0F, r.max.y - 3.0F);
    const Vec2 pos{map.time_to_x(pt.time_s), y};
    const Colour colour = grade_colour(pt.grade, palette);
    // Points are joined only across at most 50 ms and 6 semitones. Folding can move a voice from
    // just under ref + 6 to ref - 6, and the pitch limit keeps that jump from being drawn as a
    // steep line.
    if (in_run && pt.time_s - prev_t <= 0.05 && std::abs(p - prev_p) <= 6.0F) {
      painter.line(prev_pos, pos, {3.0F, colour});
    } else {
      painter.circle_filled(pos, 1.5F, colour);
    }
    const std::int64_t slot = quarter_slot(pt.time_s);
    // One pictogram at most per quarter second, taken from the slot's first voiced point: 2.00 and
    // 2.24 share slot 8, and 2.25 opens slot 9. If that first grade has no pictogram, the slot
    // stays without one.
    if (!last_slot || *last_slot != slot) {
      if (const auto kind = grade_pictogram(pt.grade)) paint_pictogram(painter, pos.x, pos.y - 12.0F, 12.0F, *kind, colour);
    }
    last_slot = slot;
    // Each recent point replaces the marker, so the latest voiced one remains.
    if (song_time - pt.time_s <= 0.25) marker = Marker{y, colour};
    in_run = true;
    prev_pos = pos;
    prev_p = p;
    prev_t = pt.time_s;
  }
  const scoring::TrailPoint& newest = trail.back();
  // The newest point itself must be voiced, so the marker goes as soon as silence is recorded
  // instead of lingering for 0.25 s.
  if (!newest.voiced || !(song_time - newest.time_s <= 0.25)) return std::nullopt;
  return marker;
}

}  // namespace

std::uint64_t paint_note_lane(ui::Painter& painter, ui::Rect lane, const LaneView& view, double song_time,
                              const kit::SessionView& session, const kit::FlatNotes& index,
                              const theme::Palette& palette, NoteNames names) {
  // The negated tests also reject NaN sizes, before any clip has been pushed.
  if (!(lane.width() > 0.0F) || !(lane.height() > 0.0F)) return 0;
  const LaneMap map{lane, view, song_time};
  // Notes and their names move through the lane and out at its edges.
  const ui::ProbeHolder holder(lane, "note lane", ui::Scrolls::Freely);
  // Matched by the pop_clip at the end; a return added in between would leave the clip on the
  // painter.
  painter.push_clip(lane);
  painter.rect_filled(lane, 0.0F, palette.card);
  paint_key_stripes(painter, lane, view, palette);
  paint_second_lines(painter, map, palette);

  std::uint64_t count = 0;
  const bool glides_only = !session.glides.empty();
  // Glides replace the notes entirely when there are any. The null test matters because
  // paint_notes dereferences the track unchecked.
  if (session.track != nullptr && !glides_only) count += paint_notes(painter, map, lane, session, index, palette, names);
  if (glides_only) count += paint_glides(painter, map, session.glides, palette);

  const std::optional<Marker> marker = paint_trail(painter, map, song_time, session, palette);

  const float x_now = map.now_x();
  painter.line({x_now, lane.min.y}, {x_now, lane.max.y}, {2.0F, palette.voice});
  if (marker) {
    // The card-coloured disc is 2 px larger than the marker and sets it off from the now line and
    // trail beneath.
    painter.circle_filled({x_now, marker->y}, 10.0F, palette.card);
    painter.circle_filled({x_now, marker->y}, 8.0F, marker->colour);
    painter.circle_stroke({x_now, marker->y}, 8.0F, {2.0F, palette.voice});
  }
  painter.pop_clip();
  return count;
}

}  // namespace tarlumen::app::kit
