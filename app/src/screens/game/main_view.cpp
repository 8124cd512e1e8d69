// The game's main view: header row, lane block with popups, lyrics and progress row.
#include "screens/game/main_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/paint/keyboard.hpp"
#include "kit/paint/lyrics.hpp"
#include "kit/paint/note_lane.hpp"
#include "kit/paint/pictogram.hpp"
#include "kit/widget_support.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/progress_row.hpp"
#include "kit/widgets/spinner.hpp"
#include "screens/game/session_view.hpp"
#include "theme/texts.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::game {

namespace {

// Draws one frame of an attempt from a const GameScreen and reports back the header button that
// was clicked and how many notes were painted; carrying out the action is left to the caller.
// main_view works out the shown song time once and hands the same value to the lane, popups,
// lyrics and progress row, so they agree within a frame. The header has a fixed height, the lane
// takes what the rows below it leave over, and lyrics appear for songs only. Whether the attempt
// is a song or an exercise is decided throughout by song_of returning a pointer or null.
constexpr float kHeaderHeight = 64.0F;
constexpr float kLaneMargin = 12.0F;
constexpr float kPopupRow = 36.0F;
constexpr float kPopupDrift = 12.0F;
constexpr double kLyricLookahead = 4.0;
constexpr ui::Font kScore{theme::Family::Bold, 34.0F};  // the live score in the header

using theme::TextRole;

// Null stands for an exercise: header_left then reads the Exercise alternative with std::get,
// which throws for any other. The pointer is borrowed from the session's target, so it must not
// outlive the session.
const core::Song* song_of(const GameSession& session) {
  const auto* song = std::get_if<SessionTarget::Song>(&session.spec.target.value);
  return song != nullptr ? song->song.get() : nullptr;
}

Text exercise_title(core::ExerciseKind kind) {
  switch (kind.type) {
    case core::ExerciseKind::Type::Hold:
      return Text::note_hold;
    case core::ExerciseKind::Type::Scale:
      return kind.mode == core::ScaleMode::Minor ? Text::minor_scale : Text::major_scale;
    case core::ExerciseKind::Type::Siren:
      return Text::siren;
  }
  // Reached only by a value outside the listed kinds, since each case above returns.
  return Text::note_hold;
}

Text grade_text(scoring::PhraseGrade grade) {
  switch (grade) {
    case scoring::PhraseGrade::Perfect:
      return Text::judge_perfect;
    case scoring::PhraseGrade::Great:
      return Text::judge_great;
    case scoring::PhraseGrade::Good:
      return Text::judge_good;
    case scoring::PhraseGrade::Ok:
      return Text::judge_ok;
    case scoring::PhraseGrade::Miss:
      break;
  }
  return Text::judge_miss;
}

// Five grades share three colours. grade_pictogram groups them in the same way, so a regrouping
// has to be made in both or colour and symbol will disagree.
theme::Colour grade_colour(scoring::PhraseGrade grade, const theme::Palette& palette) {
  switch (grade) {
    case scoring::PhraseGrade::Perfect:
    case scoring::PhraseGrade::Great:
      return palette.success;
    case scoring::PhraseGrade::Good:
    case scoring::PhraseGrade::Ok:
      return palette.off_pitch;
    case scoring::PhraseGrade::Miss:
      break;
  }
  return palette.error;
}

kit::PictogramKind grade_pictogram(scoring::PhraseGrade grade) {
  switch (grade) {
    case scoring::PhraseGrade::Perfect:
    case scoring::PhraseGrade::Great:
      return kit::PictogramKind::Check;
    case scoring::PhraseGrade::Good:
    case scoring::PhraseGrade::Ok:
      return kit::PictogramKind::Wave;
    case scoring::PhraseGrade::Miss:
      break;
  }
  return kit::PictogramKind::Cross;
}

std::string percent_text(double percent) {
  char number[32];
  std::snprintf(number, sizeof number, "%.0f %%", percent);
  return number;
}

// A label centred on a point.
void centred_text(ui::Painter& painter, ui::Vec2 centre, ui::Font font, theme::Colour colour, std::string_view text) {
  const ui::Vec2 extent = painter.text_size(font, text);
  painter.text({centre.x - extent.x / 2.0F, centre.y - extent.y / 2.0F}, font, colour, text);
}

// Paints the grades of recent phrases just right of the now line, newest on top, fading and rising
// with age.
void paint_popups(ui::Painter& painter, ui::Rect lane, float now_x, const GameSession& session, double song_time,
                  const theme::Palette& palette, Language lang) {
  // Keeps rising or low popups inside the lane. The loop below leaves by break, not return, so the
  // matching pop_clip is reached.
  painter.push_clip(lane);
  std::size_t k = 0;
  // Walks backwards because row 0 belongs to the newest entry, which relies on popups being
  // appended in time order. k also advances on continue, so an entry that is not shown still uses
  // up its row.
  for (auto it = session.popups.rbegin(); it != session.popups.rend(); ++it, ++k) {
    const auto place = popup_place(song_time, it->time_s, k);
    if (!place) continue;
    const theme::Colour colour = theme::scale_colour(grade_colour(it->grade, palette), place->alpha);
    // Rows are 36 px apart and the fade lifts a popup by at most 12 px, so y keeps growing with k.
    // Once one popup runs past the lane's bottom the older ones would too, which is why the loop
    // can stop there instead of skipping.
    const float y = lane.min.y + place->y_offset;
    const std::string_view word = tr(lang, grade_text(it->grade));
    const float h = painter.text_size(TextRole::Heading, word).y;
    // In a low lane (large UI scales) the older grades that would run past its bottom are left out.
    if (y + h / 2.0F > lane.max.y) break;
    kit::paint_pictogram(painter, now_x + 22.0F, y, 22.0F, grade_pictogram(it->grade), colour);
    painter.text({now_x + 44.0F, y - h / 2.0F}, TextRole::Heading, colour, word);
  }
  painter.pop_clip();
}

// Needs screen.session to hold a value. The returned count comes from paint_note_lane and ends up
// in the frame statistics.
std::uint64_t lane_block(ui::Ui& ui, float height, const GameScreen& screen, const MainViewInput& input,
                         double song_time) {
  const GameSession& session = *screen.session;
  const theme::Palette palette = kit::current_palette(ui);
  // The space is claimed before the visibility test, so the rows below keep their place even when
  // the block is not drawn.
  const ui::Rect block = ui.allocate_exact_size({ui.available_width(), height}).rect;
  // Clipped away (a window too small for it): nothing drawn, no notes counted.
  if (!ui::rect_visible(ui, block)) return 0;
  ui::Painter& painter = ui.painter();
  painter.rect_filled(block, 16.0F, palette.card);
  const float top = block.min.y + kLaneMargin;
  const float bottom = block.max.y - kLaneMargin;
  // Columns measured from the block's left edge: labels 1 to 37, keys 45 to 101, and the lane from
  // 101 on, flush with the keys. All three share top and bottom and the pitch range of
  // screen.view, so a key lines up with its row of notes.
  const ui::Rect labels{{block.min.x + 1.0F, top}, {block.min.x + 37.0F, bottom}};
  const ui::Rect keys{{block.min.x + 45.0F, top}, {block.min.x + 101.0F, bottom}};
  const ui::Rect lane{{block.min.x + 101.0F, top}, {block.max.x - 1.0F, bottom}};
  const bool exercise = song_of(session) == nullptr;
  const NoteNames names = lane_note_names(input.note_names, exercise);
  const std::uint64_t drawn = kit::paint_note_lane(painter, lane, screen.view, song_time, session_view(session),
                                                   screen.notes, palette, names);
  kit::paint_octave_labels(painter, labels, screen.view, palette, names);
  kit::paint_piano_keys(painter, keys, screen.view.low_midi, screen.view.high_midi, palette);

  // The x at which notes are due: a lane starting at 101 and 400 wide with a now_fraction of 0.25
  // gives 201. The two marks below sit in the 12 px margins above and under the lane, outside the
  // area the notes use.
  const float now_x = lane.min.x + lane.width() * screen.view.now_fraction;
  const theme::Stroke mark{2.0F, palette.success};
  painter.line({now_x, block.min.y}, {now_x, top}, mark);
  painter.line({now_x, bottom}, {now_x, block.max.y}, mark);
  // Stroked after the fill and the marks so that the border stays on top of both.
  painter.rect_stroke(block, 16.0F, theme::Stroke{1.0F, palette.border}, ui::StrokeKind::Inside);

  const ui::Vec2 c = lane.center();
  // The loading indicator takes the place of the popups: a 24 px spinner centred 24 px above the
  // lane's middle, with its label centred 12 px below the middle.
  if (is_loading(session.state)) {
    kit::paint_spinner(ui, ui::Rect{{c.x - 12.0F, c.y - 36.0F}, {c.x + 12.0F, c.y - 12.0F}});
    centred_text(painter, {c.x, c.y + 12.0F}, TextRole::PanelTitle, palette.text, tr(input.lang, Text::loading));
  } else {
    paint_popups(painter, lane, now_x, session, song_time, palette, input.lang);
  }
  return drawn;
}

}  // namespace

// The width is the room right of the header's divider, not that of the window. Both limits belong
// to the larger form: 450 is Wide and 270 is Medium.
HudForm hud_form(float width) {
  if (width >= 450.0F) return HudForm::Wide;
  if (width < 270.0F) return HudForm::Narrow;
  return HudForm::Medium;
}

std::string_view multiplier_text(std::uint32_t combo) {
  if (combo <= 10) return "\u00d71";
  if (combo <= 25) return "\u00d71.5";
  return "\u00d72";
}

std::optional<PopupPlace> popup_place(double song_time, double popup_time, std::size_t k) {
  const double age = song_time - popup_time;
  // Written as a negated range so that a NaN age is rejected as well. A negative age, with the
  // song time before the popup, also shows nothing.
  if (!(age >= 0.0 && age < kPopupLifeS)) return std::nullopt;
  const float alpha = static_cast<float>(1.0 - age / kPopupLifeS);
  if (alpha <= 0.0F) return std::nullopt;
  // A fresh popup in row 0 stands at 0.8 * 36 = 28.8 px below the lane top; at half its life it
  // has risen 6 px to 22.8. Row 1 starts at 64.8.
  return PopupPlace{alpha, (static_cast<float>(k) + 0.8F) * kPopupRow - kPopupDrift * (1.0F - alpha)};
}

kit::LyricCursor lyric_cursor(const core::Track& track, double song_time) {
  if (!std::isfinite(song_time)) return {};
  const auto& phrases = track.phrases();
  // A phrase without notes counts as ending at 0.0, so last() is not called on it. The search
  // below needs every ended phrase to come before the first one that has not ended.
  const auto phrase_end = [](const core::Phrase& p) { return p.notes().empty() ? 0.0 : p.last().end(); };
  const auto it = std::partition_point(phrases.begin(), phrases.end(),
                                       [&](const core::Phrase& p) { return phrase_end(p) < song_time; });
  if (it == phrases.end()) return {};
  const double first = it->notes().empty() ? 0.0 : it->first().start;
  // In a long instrumental gap the lines stay empty until shortly before the singing: a phrase
  // starting at 20 s appears from 16 s on. A phrase already under way gives a negative difference
  // and passes.
  if (first - song_time > kLyricLookahead) return {};
  const auto index = static_cast<std::size_t>(it - phrases.begin());
  kit::LyricCursor cursor;
  cursor.current = index;
  if (index + 1 < phrases.size()) cursor.next = index + 1;
  return cursor;
}

// Example: start 5, last note ending at 180 and 181 s of audio give an end of min(182, 181) = 181,
// so at song time 50 the row gets 45 of 176 s. Neither value is clamped here; a song time before
// the start gives a negative elapsed time.
ProgressSpan song_progress_span(const core::Song& song, std::optional<double> audio_length_s, double song_time) {
  // Missing, non-finite, zero and negative times all count as not set, so they neither move the
  // start nor cut the end.
  const auto positive = [](std::optional<double> v) { return v && std::isfinite(*v) && *v > 0.0; };
  const double start = positive(song.meta().start) ? *song.meta().start : 0.0;
  const core::Track& track = song.main_track();
  // Stands when the track has no phrases or its last phrase has no notes: the same 2 s tail,
  // counted from 0.
  double end = 2.0;
  if (!track.phrases().empty() && !track.phrases().back().notes().empty()) {
    end = track.phrases().back().last().end() + 2.0;
  }
  if (positive(audio_length_s)) end = std::min(end, *audio_length_s);
  if (positive(song.meta().end)) end = std::min(end, *song.meta().end);
  return {song_time - start, end - start};
}

// Before the run begins a song shows its start offset, the same value song_progress_span
// subtracts, so the progress row stands at 0 elapsed while loading.
double shown_song_time(const GameSession& session) {
  if (session.state == SessionState::Running || session.state == SessionState::Paused ||
      session.state == SessionState::Ended) {
    return session.last_song_time_s;
  }
  const core::Song* song = song_of(session);
  if (song == nullptr) return 0.0;
  const auto start = song->meta().start;
  return start && std::isfinite(*start) && *start > 0.0 ? *start : 0.0;
}

NoteNames lane_note_names(NoteNames setting, bool exercise) {
  return exercise && setting == NoteNames::BarsOnly ? NoteNames::Letters : setting;
}

void title_block(ui::Ui& ui, std::string_view title, std::string_view subtitle) {
  const theme::Palette palette = kit::current_palette(ui);
  // Layout can leave less than nothing in a very narrow header; truncation gets 0 then, not a
  // negative width.
  const float width = std::max(0.0F, ui.available_width());
  ui::Painter& p = ui.painter();
  const std::string shown_title = kit::truncate_to_width(p, TextRole::Lead, title, width);
  const std::string shown_subtitle =
      subtitle.empty() ? std::string() : kit::truncate_to_width(p, TextRole::Secondary, subtitle, width);
  // As tall and as wide as its lines, so the row centres it vertically.
  float height = p.row_height(TextRole::Lead);
  float used = p.text_size(TextRole::Lead, shown_title).x;
  if (!subtitle.empty()) {
    // The 2 px stand for the gap added between the two lines below. The block's own spacing is set
    // to zero, so nothing else adds to this height.
    height += 2.0F + p.row_height(TextRole::Secondary);
    used = std::max(used, p.text_size(TextRole::Secondary, shown_subtitle).x);
  }
  ui.scope_sized({std::min(used, width), height}, ui::Layout::top_down(), [&](ui::Ui& block) {
    block.set_spacing({0.0F, 0.0F});
    block.label(shown_title, TextRole::Lead, palette.text);
    if (!subtitle.empty()) {
      block.add_space(kit::kSpace2xs);
      block.label(shown_subtitle, TextRole::Secondary, palette.text_muted);
    }
  });
}

std::optional<PauseAction> header_left(ui::Ui& ui, const GameSession& session, Language lang) {
  std::optional<PauseAction> action;
  ui.set_spacing({0.0F, 0.0F});
  // Yields QuitRequest rather than Quit: the click only asks, and pause_menu decides what follows.
  if (kit::icon_square_button(ui, theme::Icon::chevron_left, tr(lang, Text::back)).clicked) action = PauseAction::QuitRequest;
  ui.add_space(kit::kSpaceS);
  if (const core::Song* song = song_of(session)) {
    title_block(ui, song->meta().title, song->meta().artist);
  } else {
    const auto& exercise = std::get<SessionTarget::Exercise>(session.spec.target.value).exercise;
    title_block(ui, tr(lang, exercise_title(exercise.kind)), {});
  }
  return action;
}

bool pause_button(ui::Ui& ui, bool running, Language lang) {
  bool clicked = false;
  // The button keeps its place in every state and reacts only while the attempt runs, so the
  // header does not shift between loading and running.
  ui.disabled(!running, [&](ui::Ui& inner) {
    clicked = kit::icon_square_button(inner, theme::Icon::pause, tr(lang, Text::pause_esc)).clicked;
  });
  return clicked;
}

// main_view lays this out right to left, so the first widget added is the rightmost: pause button,
// accuracy, divider, multiplier, combo, and the flame at the far left. The Narrow form keeps just
// the pause button and the combo.
std::optional<PauseAction> hud(ui::Ui& ui, const GameSession& session, Language lang) {
  const theme::Palette palette = kit::current_palette(ui);
  // Has to be measured before the first widget, because each one added reduces the available
  // width.
  const HudForm form = hud_form(ui.available_width());
  const bool wide = form == HudForm::Wide;
  const scoring::LiveScore live = session.scorer.live();
  ui.set_spacing({0.0F, 0.0F});
  std::optional<PauseAction> action;
  if (pause_button(ui, session.state == SessionState::Running, lang)) action = PauseAction::Pause;
  ui.add_space(kit::kSpaceS);
  // Wide puts the word before the value, as in the translated word for combo followed by "12"; the
  // other forms show "12" alone.
  const auto worded = [&](Text word, std::string_view value) {
    return wide ? std::string(tr(lang, word)) + " " + std::string(value) : std::string(value);
  };
  if (form != HudForm::Narrow) {
    // Rounded here because "%.0f" sends ties to the even number: 0.125 gives 12.5 and shows 13,
    // not 12. Adding 0.0 turns a negative zero into a plain one, so "-0 %" cannot appear, and a
    // non-finite accuracy shows as 0.
    const double percent = std::isfinite(live.accuracy) ? std::round(live.accuracy * 100.0) + 0.0 : 0.0;
    ui.label(worded(Text::accuracy, percent_text(percent)), TextRole::Strong, palette.accent2);
    kit::icon_glyph(ui, theme::Icon::target, 20.0F, palette.accent2);
    ui.add_space(kit::kSpaceS);
    const ui::Rect cell = ui.allocate_exact_size({1.0F, kHeaderHeight}).rect;
    ui.painter().line({cell.min.x + 0.5F, cell.min.y + 12.0F}, {cell.min.x + 0.5F, cell.max.y - 12.0F},
                      theme::Stroke{1.0F, palette.border});
    ui.add_space(kit::kSpaceS);
    ui.label(worded(Text::xp, multiplier_text(live.combo)), TextRole::Secondary, palette.text_muted);
  }
  ui.label(worded(Text::combo, std::to_string(live.combo)), TextRole::Strong, palette.accent);
  kit::icon_glyph(ui, theme::Icon::flame, 20.0F, palette.accent);
  return action;
}

// Both input.screen and its session must be present; GameScreen::ui returns earlier when there is
// no session.
MainViewOutput main_view(ui::Ui& ui, const MainViewInput& input) {
  const GameScreen& screen = *input.screen;
  const GameSession& session = *screen.session;
  const theme::Palette palette = kit::current_palette(ui);
  const double song_time = shown_song_time(session);
  const core::Song* song = song_of(session);
  MainViewOutput out;
  ui.scope(ui::Layout::top_down(), [&](ui::Ui& view) {
    view.set_spacing({0.0F, kit::kSpaceM});
    // Header row.
    const ui::Rect row = view.allocate_exact_size({view.available_width(), kHeaderHeight}).rect;
    ui::Painter& painter = view.painter();
    const float cx = (row.min.x + row.max.x) / 2.0F;
    const std::string_view score_word = tr(input.lang, Text::score);
    const float word_w = painter.text_size(TextRole::Small, score_word).x;
    painter.text({cx - word_w / 2.0F, row.min.y + 4.0F}, TextRole::Small, palette.text_muted, score_word);
    const std::string score = std::to_string(session.scorer.live().score);
    const ui::Vec2 score_size = painter.text_size(kScore, score);
    painter.text({cx - score_size.x / 2.0F, row.max.y - score_size.y}, kScore, palette.text, score);
    // Half the distance between the dividers around the score: a 600 px row gives 200 / 2 = 100,
    // and from 720 px on it stays at 120.
    const float h = std::min(row.width() / 3.0F, 240.0F) / 2.0F;
    for (const float x : {cx - h, cx + h}) {
      painter.line({x, row.min.y + 12.0F}, {x, row.max.y - 12.0F}, theme::Stroke{1.0F, palette.border});
    }
    // The two header sides are separate child layouts placed over the row already allocated, so
    // they do not advance the view. The max here and the min for the right side keep a tiny row
    // from turning the rectangles inside out.
    ui::Ui left(view.context(), painter, {{row.min.x, row.min.y}, {std::max(row.min.x, cx - h - 16.0F), row.max.y}},
                ui::Layout::left_to_right(ui::Align::Center), view.make_id("game_header_left"));
    if (const auto a = header_left(left, session, input.lang)) out.action = a;
    ui::Ui right(view.context(), painter, {{std::min(row.max.x, cx + h + 16.0F), row.min.y}, row.max},
                 ui::Layout::right_to_left(ui::Align::Center), view.make_id("game_hud"));
    // Runs after the left side, so Pause replaces QuitRequest should both be reported in one
    // frame.
    if (const auto a = hud(right, session, input.lang)) out.action = a;

    // Lane block.
    const float reserve =
        song != nullptr ? kit::lyric_row_heights(view) + 16.0F + 12.0F + 40.0F : 40.0F;
    // With 500 px left an exercise gets a 460 px lane, while a song also gives up the lyric lines
    // and their gaps. Below the 120 px minimum the lane no longer shrinks and the rows under it
    // run past the view instead.
    const float lane_height = std::max(120.0F, view.available_size().y - reserve);
    out.visible_notes = lane_block(view, lane_height, screen, input, song_time);

    // Lyrics, then the progress row.
    if (song != nullptr) {
      view.add_space(kit::kSpaceXs);
      const core::Track& track = song->main_track();
      kit::paint_lyric_lines(view, track, lyric_cursor(track, song_time), song_time, palette);
      const ProgressSpan span = song_progress_span(*song, session.audio_length_s, song_time);
      kit::song_progress_row(view, span.elapsed, span.total, tr(input.lang, Text::game));
    } else {
      // An exercise has no start offset, so the song time itself is the elapsed time.
      kit::song_progress_row(view, song_time, session.end_time_s(), tr(input.lang, Text::game));
    }
  });
  return out;
}

}  // namespace tarlumen::app::screens::game
