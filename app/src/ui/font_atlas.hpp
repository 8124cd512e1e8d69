// Bakes the font families into the ImGui font atlas: every size of the interface's text styles
// at the current interface scale, with every icon it draws, all at once before the first frame
// at that scale, so that opening a screen never rebuilds it. A size between the planned ones is
// drawn scaled from a planned one; a glyph outside the plan (a song's text in another script) is
// drawn as the fallback glyph this frame and baked before the next one.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "theme/font_sizes.hpp"
#include "theme/fonts.hpp"
#include "theme/style.hpp"

struct ImFont;
struct ImFontAtlas;

namespace tarlumen::app::ui {

class FontAtlas {
 public:
  explicit FontAtlas(ImFontAtlas* atlas);

  void set_definitions(theme::FontDefinitions definitions);
  const theme::FontDefinitions& definitions() const { return definitions_; }

  // The font of the family baked at `px` (physical pixels); for a size between the baked ones the
  // nearest larger one with the text glyphs, which the toolkit draws scaled.
  ImFont* font(theme::Family family, float px);
  // The same for a text font drawn at `zoom` physical pixels per logical one.
  ImFont* font(theme::Font text_font, float zoom) { return font(text_font.family, text_font.size * zoom); }
  // The font to draw `text` with: as font(), but a figures or readout size gives way to the nearest
  // text size when `text` has glyphs beyond its set.
  ImFont* font_for(theme::Family family, float px, std::string_view text);
  // Notes code points of `text` that `font` lacks, so the next build looks for them.
  void note_text(ImFont* font, std::string_view text);

  // The interface scale to bake the planned sizes at; a new scale rebuilds before the next frame.
  void plan(float zoom);
  // Rebuilds when needed; true when the atlas changed.
  bool rebuild_if_needed();
  std::size_t baked_count() const { return baked_.size(); }
  std::uint64_t builds() const { return builds_; }

 private:
  using Key = std::pair<theme::Family, int>;
  void build();
  std::pair<ImFont*, int> nearest_text(theme::Family family, int size) const;

  ImFontAtlas* atlas_;
  theme::FontDefinitions definitions_;
  std::map<Key, ImFont*> baked_;
  std::map<Key, theme::Glyphs> planned_;  // the text styles at the planned scale
  std::set<const ImFont*> limited_;  // baked with figures or the readout's glyphs only
  std::set<Key> scaled_;  // sizes drawn scaled from another, logged once
  std::map<theme::Family, ImFont*> display_;  // the display size of a family, when it has one
  int display_from_px_ = 56;
  float planned_zoom_ = 0.0F;
  std::uint64_t builds_ = 0;
  std::map<Key, std::uint64_t> last_used_;  // frame of last use, for every requested size
  std::set<std::uint32_t> extra_code_points_;
  std::set<std::uint32_t> tried_code_points_;
  std::vector<std::vector<std::uint16_t>> ranges_;  // glyph ranges kept alive for the atlas
  std::uint64_t frame_ = 0;
  bool dirty_ = true;
};

}  // namespace tarlumen::app::ui
