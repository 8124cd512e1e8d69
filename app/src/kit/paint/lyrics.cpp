// Lyric layout, fitting and the two rows.
#include "kit/paint/lyrics.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "kit/metrics.hpp"
#include "kit/paint/lane.hpp"
#include "tarlumen/core/text.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::kit {

// Lays out, fits and paints two centred lyric rows, one for the phrase being sung and one for the
// next. Each phrase becomes one text section per note, which layout_sections measures and places
// from left to right. Colours and the highlighted span are worked out afresh from the song time on
// each layout, so nothing is kept between frames. If a line is too wide, it is laid out a second
// time at a smaller size before painting. Character positions are code point indices into the
// whole line, and the caret methods turn them into x offsets.
ui::Family weight_family(TextWeight weight) {
  switch (weight) {
    case TextWeight::Medium: return ui::Family::Medium;
    case TextWeight::Semibold: return ui::Family::Semibold;
    case TextWeight::Bold: return ui::Family::Bold;
    default: return ui::Family::Regular;
  }
}

namespace {

// Code points of UTF-8 text; a malformed byte counts as one U+FFFD.
std::u32string decode(std::string_view s) {
  std::u32string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length. Length 0 marks a byte that cannot start
    // a character, such as a stray continuation byte.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    // The shift leaves just the lead byte's payload bits: mask 0x1F for two bytes, 0x0F for three
    // and 0x07 for four.
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c >> 6) != 2) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    out.push_back(ok ? cp : U'\uFFFD');
    // After a bad sequence only its first byte is consumed, so the following bytes are read again:
    // E2 41 42 gives U+FFFD, then A and B.
    i += ok ? len : 1;
  }
  return out;
}

// Returns the full length when all characters are blank, which leaves the caller nothing to
// highlight.
std::size_t leading_blanks(const std::u32string& s) {
  std::size_t k = 0;
  while (k < s.size() && text::is_white_space(s[k])) ++k;
  return k;
}

// Byte offset of code point `count` in UTF-8 text.
std::size_t byte_offset(std::string_view s, std::size_t count) { return text::take_code_points(s, count).size(); }

// The rows of the sung line and the next one, at their full sizes.
constexpr ui::Font kSungLine{ui::Family::Bold, 44.0F};
// Row heights come from these two fonts, while paint_lyric_lines repeats the sizes 44 and 24 as
// literals, so both places must change together.
constexpr ui::Font kNextLine{ui::Family::Medium, 24.0F};

}  // namespace

// Overwrites first_char, x and width in the sections it receives; callers set just text, colour
// and leading. With widths 30 and 20 and a leading of 5 on the second, the sections start at 0 and
// 35 and the line is 55 wide.
RichText layout_sections(ui::Painter& painter, ui::Family family, float size, std::vector<TextSection> sections) {
  RichText t;
  t.family = family;
  t.size = size;
  float x = 0.0F;
  for (TextSection& s : sections) {
    s.first_char = t.chars.size();
    t.chars += decode(s.text);
    x += s.leading;
    s.x = x;
    s.width = s.text.empty() ? 0.0F : painter.text_size(family, size, s.text).x;
    x += s.width;
  }
  t.sections = std::move(sections);
  t.extent = {x, painter.row_height(family, size)};
  return t;
}

// An index on the border of two sections belongs to the later one, so the result lies after that
// section's leading space. Empty sections are passed over, since no index is below their end.
// Inside a section the offset is the measured width of the text before the character.
float RichText::caret_left(ui::Painter& painter, std::size_t i) const {
  for (const TextSection& s : sections) {
    const std::size_t count = text::code_point_count(s.text);
    if (i < s.first_char + count) {
      const std::size_t k = i - s.first_char;
      return s.x + (k == 0 ? 0.0F : painter.text_size(family, size, s.text.substr(0, byte_offset(s.text, k))).x);
    }
  }
  return extent.x;
}

// Here a border index belongs to the section that ends there, so the next section's leading space
// stays out. With sections of 3 and 2 characters, index 3 gives the right edge of the first, where
// caret_left gives the left edge of the second.
float RichText::caret_right(ui::Painter& painter, std::size_t i) const {
  if (i == 0) return sections.empty() ? 0.0F : sections.front().x;
  for (const TextSection& s : sections) {
    const std::size_t count = text::code_point_count(s.text);
    if (i <= s.first_char + count && i > s.first_char) {
      const std::size_t k = i - s.first_char;
      return s.x + (k == count ? s.width : painter.text_size(family, size, s.text.substr(0, byte_offset(s.text, k))).x);
    }
  }
  return extent.x;
}

void RichText::paint(ui::Painter& painter, ui::Vec2 top_left, theme::Colour fallback) const {
  for (const TextSection& s : sections) {
    if (s.text.empty()) continue;
    painter.text({top_left.x + s.x, top_left.y}, family, size, s.colour.value_or(fallback), s.text);
  }
}

SungPhraseLayout layout_sung_phrase(ui::Painter& painter, const core::Phrase& phrase, double song_time,
                                    const theme::Palette& palette, TextWeight weight, float size) {
  SungPhraseLayout out;
  out.size = size;
  std::vector<TextSection> sections;
  std::size_t appended = 0;
  bool last_ended_blank = false;  // of the most recent syllable with at least one character
  for (const core::Note& note : phrase.notes()) {
    const std::u32string chars = decode(note.syllable);
    const std::size_t c = chars.size();
    float leading = 0.0F;
    // Tests characters rather than notes, so empty syllables at the start of a phrase do not earn
    // a gap before the first visible one.
    if (appended != 0) {
      // A blank on either side of the border widens the gap by 0.22 of the size, 9.68 px at 44, on
      // top of the blank's own width. Syllables that join without a blank stay tight.
      if (last_ended_blank) {
        leading = 0.22F * size;
      } else if (c != 0 && text::is_white_space(chars.front())) {
        leading = 0.22F * size;
      }
    }
    theme::Colour colour = palette.text;
    const double end = note.start + note.duration;
    // A note is current from its start up to, but not including, its end, so at the exact end it
    // already counts as passed.
    if (song_time >= end) {
      colour = palette.accent;
    } else if (note.start <= song_time && song_time < end) {
      colour = palette.on_accent;
      const std::size_t k = leading_blanks(chars);
      std::size_t trimmed = c - k;
      while (trimmed > 0 && text::is_white_space(chars[k + trimmed - 1])) --trimmed;
      // The span leaves out blanks at both ends: for "la " after 5 characters it is 5..7. A
      // syllable of blanks sets no span, and if notes overlap, the later one's span replaces the
      // earlier one's.
      if (trimmed > 0) out.current_span = std::pair{appended + k, appended + k + trimmed};
    }
    sections.push_back({note.syllable, colour, leading});
    // An empty syllable leaves the flag alone, so a blank before it still widens the gap to the
    // next syllable with text.
    if (c != 0) last_ended_blank = text::is_white_space(chars.back());
    appended += c;
  }
  out.text = layout_sections(painter, weight_family(weight), size, std::move(sections));
  return out;
}

RichText layout_next_phrase(ui::Painter& painter, const core::Phrase& phrase, const theme::Palette& palette,
                            TextWeight weight, float size) {
  std::vector<TextSection> sections;
  for (const core::Note& note : phrase.notes()) sections.push_back({note.syllable, palette.text_muted, 0.0F});
  return layout_sections(painter, weight_family(weight), size, std::move(sections));
}

float font_row_height(ui::Painter& painter, ui::Font font) { return painter.row_height(font); }

float fit_text_size(float text_width, float max_width, float base_size) {
  // Assumes width grows in proportion to size: 1000 px of text at 44 in 700 px gives 30.8, floored
  // to 30. The minimum of 14 wins over fitting, so very long text can still overrun, and the outer
  // min stops a base size below 14 from being enlarged.
  if (text_width > 0.0F && std::isfinite(text_width) && std::isfinite(max_width) && max_width < text_width) {
    return std::min(base_size, std::max(std::floor(max_width * base_size / text_width), 14.0F));
  }
  return base_size;
}

HighlightPads highlight_pads(const std::u32string& chars, std::size_t a, std::size_t b, float size) {
  assert(a <= b && b <= chars.size());
  const float pad = 0.18F * size;
  HighlightPads pads;
  // Next to another syllable the pad is 1 px, so the highlight does not spread under its letters;
  // beside a blank or the line's end there is room for the wide pad.
  pads.left = a == 0 || (a <= chars.size() && text::is_white_space(chars[a - 1])) ? pad : 1.0F;
  pads.right = b >= chars.size() || text::is_white_space(chars[b]) ? pad : 1.0F;
  return pads;
}

float lyric_row_heights(ui::Painter& painter) {
  return font_row_height(painter, kSungLine) + font_row_height(painter, kNextLine) + 4.0F;
}

const core::Phrase* shown_phrase(const core::Track& track, std::optional<std::size_t> index) {
  // A null result leaves the row empty. Otherwise the pointer refers to the phrase itself, not a
  // copy, and must not outlive the track.
  if (!index || *index >= track.phrases().size()) return nullptr;
  const core::Phrase& phrase = track.phrases()[*index];
  const bool any = std::any_of(phrase.notes().begin(), phrase.notes().end(),
                               [](const core::Note& n) { return !text::trim(n.syllable).empty(); });
  return any ? &phrase : nullptr;
}

void paint_lyric_lines(ui::Ui& ui, const core::Track& track, const kit::LyricCursor& cursor, double song_time,
                       const theme::Palette& palette) {
  ui::Painter& painter = ui.painter();
  const core::Phrase* current = shown_phrase(track, cursor.current);
  const core::Phrase* next = shown_phrase(track, cursor.next);
  const float width = ui.available_width();
  // 15.84 is two highlight pads at full size, 2 * 0.18 * 44, so a highlight reaching both ends of
  // a fitted line still stays within the row.
  const float max_width = std::max(width - 15.84F, 0.0F);

  const float h1 = font_row_height(painter, kSungLine);
  // The row is allocated even when there is no phrase to show, so the items below do not move when
  // lyrics come and go.
  const ui::Rect row1 = ui.allocate_exact_size({width, h1}).rect;
  if (current != nullptr && rect_visible(ui, row1)) {
    SungPhraseLayout l = layout_sung_phrase(painter, *current, song_time, palette, TextWeight::Bold, 44.0F);
    const float s = fit_text_size(l.text.extent.x, max_width, 44.0F);
    // The whole phrase is laid out again because section widths, gaps and the highlight pads all
    // depend on the size.
    if (s < 44.0F) l = layout_sung_phrase(painter, *current, song_time, palette, TextWeight::Bold, s);
    const ui::Vec2 origin = row1.center() - l.text.extent * 0.5F;
    if (l.current_span) {
      const auto [a, b] = *l.current_span;
      const HighlightPads pads = highlight_pads(l.text.chars, a, b, l.size);
      const float xa = l.text.caret_left(painter, a);
      const float xb = l.text.caret_right(painter, b);
      const ui::Rect hl{{origin.x + xa - pads.left, origin.y}, {origin.x + xb + pads.right, origin.y + l.text.extent.y}};
      // Painted before the text so that the syllable stays on top of its highlight.
      painter.rect_filled(hl, whole_radius(0.28F * hl.height()), palette.accent_fill);
    }
    l.text.paint(painter, origin, palette.text);
  }

  const float h2 = font_row_height(painter, kNextLine);
  // Our regions put the spacing before an item, so the 4-px gap is set for row 2.
  const ui::Vec2 spacing = ui.spacing();
  ui.set_spacing({spacing.x, kSpaceXs});
  const ui::Rect row2 = ui.allocate_exact_size({width, h2}).rect;
  // Restored straight after the allocation so that later items keep the caller's spacing.
  ui.set_spacing(spacing);
  if (next != nullptr && rect_visible(ui, row2)) {
    RichText n = layout_next_phrase(painter, *next, palette, TextWeight::Medium, 24.0F);
    const float s = fit_text_size(n.extent.x, max_width, 24.0F);
    if (s < 24.0F) n = layout_next_phrase(painter, *next, palette, TextWeight::Medium, s);
    n.paint(painter, row2.center() - n.extent * 0.5F, palette.text_muted);
  }
}

}  // namespace tarlumen::app::kit
