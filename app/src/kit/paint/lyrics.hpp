// The game screen's two lyric rows: the phrase being sung (large, bold, syllables coloured as
// the song passes them, the current one on a highlight) and the phrase after it (smaller, muted).
// The text layout is our own single-line rich layout: sections with their own colour and a
// leading space, measured through the painter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/paint/session_view.hpp"
#include "tarlumen/core/song.hpp"
#include "theme/palette.hpp"
#include "ui/painter.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::kit {

enum class TextWeight : std::uint8_t { Regular = 0, Medium = 1, Semibold = 2, Bold = 3 };
ui::Family weight_family(TextWeight weight);

// One run of text in one colour, placed after its leading space.
struct TextSection {
  std::string text;
  std::optional<theme::Colour> colour;  // none: the painter's fallback colour
  float leading = 0.0F;
  std::size_t first_char = 0;  // index of its first character in the whole text
  float x = 0.0F;              // left edge of its first glyph, from the text's left
  float width = 0.0F;
};

// A laid-out single line. Character positions count Unicode scalar values.
struct RichText {
  ui::Family family = ui::Family::Regular;
  float size = 16.0F;
  std::vector<TextSection> sections;
  std::u32string chars;  // the whole text, for whitespace tests at span edges
  ui::Vec2 extent;       // width and row height

  // Left edge of character i (the end of the text for i past it).
  float caret_left(ui::Painter& painter, std::size_t i) const;
  // Right edge of character i - 1 (the start of the text for i = 0).
  float caret_right(ui::Painter& painter, std::size_t i) const;
  void paint(ui::Painter& painter, ui::Vec2 top_left, theme::Colour fallback) const;
};

// Builds the line from sections whose text, colour and leading space are set.
RichText layout_sections(ui::Painter& painter, ui::Family family, float size, std::vector<TextSection> sections);

struct SungPhraseLayout {
  RichText text;
  float size = 44.0F;
  std::optional<std::pair<std::size_t, std::size_t>> current_span;  // [start, end) without blanks
};

SungPhraseLayout layout_sung_phrase(ui::Painter& painter, const core::Phrase& phrase, double song_time,
                                    const theme::Palette& palette, TextWeight weight, float size);
RichText layout_next_phrase(ui::Painter& painter, const core::Phrase& phrase, const theme::Palette& palette,
                            TextWeight weight, float size);

float font_row_height(ui::Painter& painter, ui::Font font);

// The size a row's text is laid out at: shrunk in whole px to fit max_width, never below 14.
float fit_text_size(float text_width, float max_width, float base_size);

// Highlight pads: 0.18 x size beside whitespace or the text's ends, else 1 px.
struct HighlightPads {
  float left = 0.0F;
  float right = 0.0F;
};
HighlightPads highlight_pads(const std::u32string& chars, std::size_t a, std::size_t b, float size);

// Height of both rows and the gap between them: what paint_lyric_lines allocates.
float lyric_row_heights(ui::Painter& painter);
inline float lyric_row_heights(ui::Ui& ui) { return lyric_row_heights(ui.painter()); }

// A phrase is shown when it exists and has a syllable that is not blank.
const core::Phrase* shown_phrase(const core::Track& track, std::optional<std::size_t> index);

void paint_lyric_lines(ui::Ui& ui, const core::Track& track, const kit::LyricCursor& cursor, double song_time,
                       const theme::Palette& palette);

}  // namespace tarlumen::app::kit
