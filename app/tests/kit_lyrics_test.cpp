// Lyric layout: leading spaces at word boundaries, syllable colours, the current span, the
// highlight pads, fitting by whole px and the two rows. The recording painter measures each
// code point as half the size wide and a row as 1.2 times the size.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/paint/lyrics.hpp"
#include "kit_fixtures.hpp"

namespace tarlumen::app::kit {
namespace {

using kit_test::note;
using ui::RecordingPainter;
using ui::ShapeKind;

const theme::Palette kDark = theme::Palette::for_theme(Theme::Dark);

core::Phrase words(std::vector<std::string> syllables) {
  std::vector<core::Note> notes;
  double t = 10.0;
  for (auto& s : syllables) {
    notes.push_back(note(t, 1.0, 60, core::NoteKind::Normal, std::move(s)));
    t += 1.0;
  }
  return kit_test::phrase(std::move(notes));
}

std::vector<float> leadings(const RichText& t) {
  std::vector<float> out;
  for (const auto& s : t.sections) out.push_back(s.leading);
  return out;
}

TEST(Lyrics, LeadingSpacesAtWordBoundaries) {
  RecordingPainter painter;
  struct Case {
    std::vector<std::string> syllables;
    std::vector<float> want;  // in units of 0.22 x size
  };
  const Case cases[] = {
      {{"Hel", "lo ", "world"}, {0, 0, 1}},    // the syllable before ends with a space
      {{"Hel", "lo", " world"}, {0, 0, 1}},    // the syllable begins with one: both show
      {{"Hel", "lo", "", "world"}, {0, 0, 0, 0}},
      {{"lo ", "", "world"}, {0, 1, 1}},       // an empty syllable keeps the pending gap
      {{"", " a", "b"}, {0, 0, 0}},            // nothing appended before " a"
      {{"При", "вет ", "мир"}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    const SungPhraseLayout l = layout_sung_phrase(painter, words(c.syllables), 0.0, kDark, TextWeight::Bold, 40.0F);
    std::vector<float> want;
    for (float w : c.want) want.push_back(w * 0.22F * 40.0F);
    EXPECT_EQ(leadings(l.text), want) << c.syllables.size();
  }
  // Positions count code points; the line is as wide as its glyphs and gaps.
  const SungPhraseLayout ru = layout_sung_phrase(painter, words({"При", "вет ", "мир"}), 0.0, kDark, TextWeight::Bold, 40.0F);
  EXPECT_EQ(ru.text.chars.size(), 10U);
  EXPECT_FLOAT_EQ(ru.text.extent.x, 10 * 20.0F + 8.8F);
  EXPECT_FLOAT_EQ(ru.text.sections[2].x, 7 * 20.0F + 8.8F);
}

TEST(Lyrics, ColoursAndCurrentSpan) {
  RecordingPainter painter;
  const core::Phrase p = words({"Hel", " lo ", "world"});  // 10..11, 11..12, 12..13 s
  struct Case {
    double t;
    std::vector<theme::Colour> colours;
    std::optional<std::pair<std::size_t, std::size_t>> span;
  };
  const Case cases[] = {
      {11.0, {kDark.accent, kDark.on_accent, kDark.text}, std::pair<std::size_t, std::size_t>{4, 6}},  // at a start: current
      {12.0, {kDark.accent, kDark.accent, kDark.on_accent}, std::pair<std::size_t, std::size_t>{7, 12}},  // at an end: sung
      {9.0, {kDark.text, kDark.text, kDark.text}, std::nullopt},
      {std::nan(""), {kDark.text, kDark.text, kDark.text}, std::nullopt},
  };
  for (const Case& c : cases) {
    const SungPhraseLayout l = layout_sung_phrase(painter, p, c.t, kDark, TextWeight::Bold, 44.0F);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(l.text.sections[i].colour, c.colours[i]) << c.t << " " << i;
    EXPECT_EQ(l.current_span, c.span) << c.t;
  }
  // A blank current syllable sets no span.
  EXPECT_FALSE(layout_sung_phrase(painter, words({"a", "  ", "b"}), 11.5, kDark, TextWeight::Bold, 44.0F).current_span);
}

TEST(Lyrics, HighlightPads) {
  const std::u32string hello = U"Hello world";
  struct Case {
    std::u32string chars;
    std::size_t a, b;
    float left, right;
  };
  const Case cases[] = {
      {hello, 3, 5, 1.0F, 7.92F},   // "lo" ends the word: 1 px left, 0.18 x 44 right
      {hello, 0, 3, 7.92F, 1.0F},   // "Hel" starts the text
      {hello, 6, 11, 7.92F, 7.92F}, // "world" after a space, at the end
      {U"Hello", 3, 5, 1.0F, 7.92F},
  };
  for (const Case& c : cases) {
    const HighlightPads pads = highlight_pads(c.chars, c.a, c.b, 44.0F);
    EXPECT_FLOAT_EQ(pads.left, c.left) << c.a;
    EXPECT_FLOAT_EQ(pads.right, c.right) << c.a;
  }
}

TEST(Lyrics, FitInWholePixels) {
  struct Case {
    float text_width, max_width, base, want;
  };
  const Case cases[] = {
      {1000.0F, 600.0F, 44.0F, 26.0F},  // a 615.84-px region: floor(26.4)
      {1000.0F, 0.0F, 44.0F, 14.0F},    // never below 14
      {500.0F, 600.0F, 44.0F, 44.0F},   // fits
      {0.0F, 600.0F, 44.0F, 44.0F},
      {INFINITY, 600.0F, 44.0F, 44.0F},
      {300.0F, 200.0F, 24.0F, 16.0F},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(fit_text_size(c.text_width, c.max_width, c.base), c.want) << c.text_width;
}

TEST(Lyrics, RowsAllocateAndDraw) {
  // "Hel", "lo " current, "world": 11 glyphs at 22 px = 242 px plus a 9.68-px gap, in 600 px.
  const core::Track track = kit_test::track({{note(10, 1, 60, core::NoteKind::Normal, "Hel"),
                                              note(11, 1, 60, core::NoteKind::Normal, "lo "),
                                              note(12, 1, 60, core::NoteKind::Normal, "world")},
                                             {note(20, 1, 60, core::NoteKind::Normal, "  ")},
                                             {note(30, 1, 60, core::NoteKind::Normal, "next")}});
  RecordingPainter painter;
  ui::Ui ui(nullptr, painter, {{0.0F, 0.0F}, {600.0F, 400.0F}}, ui::Layout::top_down());
  paint_lyric_lines(ui, track, {0, 2}, 11.5, kDark);
  EXPECT_FLOAT_EQ(ui.min_rect().height(), lyric_row_heights(painter));
  EXPECT_FLOAT_EQ(lyric_row_heights(painter), 44.0F * 1.2F + 24.0F * 1.2F + 4.0F);
  const auto hl = kit_test::coloured(painter, ShapeKind::RectFilled, kDark.accent_fill);
  ASSERT_EQ(hl.size(), 1U);
  const float left = 300.0F - (242.0F + 9.68F) / 2.0F;
  EXPECT_NEAR(hl[0].rect.min.x, left + 3 * 22.0F - 1.0F, 1e-3F);  // "lo" continues "Hel": 1 px
  EXPECT_NEAR(hl[0].rect.max.x, left + 5 * 22.0F + 7.92F, 1e-3F);  // a space follows
  EXPECT_FLOAT_EQ(hl[0].radius, std::round(0.28F * 44.0F * 1.2F));
  const auto texts = painter.of_kind(ShapeKind::Text);
  ASSERT_EQ(texts.size(), 4U);
  EXPECT_EQ(texts[3].text, "next");
  EXPECT_EQ(texts[3].colour, kDark.text_muted);
  EXPECT_FLOAT_EQ(texts[3].rect.min.y, 44.0F * 1.2F + 4.0F);

  // A blank phrase is not shown but its row stays; a long phrase in a narrow region shrinks.
  RecordingPainter blank_painter;
  ui::Ui blank(nullptr, blank_painter, {{0.0F, 0.0F}, {100.0F, 400.0F}}, ui::Layout::top_down());
  paint_lyric_lines(blank, track, {1, 7}, 20.5, kDark);
  EXPECT_TRUE(blank_painter.shapes.empty());
  EXPECT_FLOAT_EQ(blank.min_rect().height(), lyric_row_heights(blank_painter));
  RecordingPainter narrow_painter;
  ui::Ui narrow(nullptr, narrow_painter, {{0.0F, 0.0F}, {150.0F, 400.0F}}, ui::Layout::top_down());
  paint_lyric_lines(narrow, track, {0, std::nullopt}, 9.0, kDark);
  EXPECT_FLOAT_EQ(narrow_painter.of_kind(ShapeKind::Text).at(0).size, 23.0F);  // floor(134.16 * 44 / 251.68)
}

}  // namespace
}  // namespace tarlumen::app::kit
