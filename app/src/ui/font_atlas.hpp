// Bakes the font families into the ImGui font atlas at the pixel sizes in use. A size or a
// glyph that is not baked yet is drawn from the nearest baked font this frame and baked
// before the next one.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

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

  // The font of the family baked at `px` (physical pixels), or the nearest baked one.
  ImFont* font(theme::Family family, float px);
  // Notes code points of `text` that `font` lacks, so the next build looks for them.
  void note_text(ImFont* font, std::string_view text);

  // Rebuilds when needed; true when the atlas changed.
  bool rebuild_if_needed();
  std::size_t baked_count() const { return baked_.size(); }

 private:
  using Key = std::pair<theme::Family, int>;
  void build();

  ImFontAtlas* atlas_;
  theme::FontDefinitions definitions_;
  std::map<Key, ImFont*> baked_;
  std::map<Key, std::uint64_t> last_used_;  // frame of last use, for every requested size
  std::set<std::uint32_t> extra_code_points_;
  std::set<std::uint32_t> tried_code_points_;
  std::vector<std::vector<std::uint16_t>> ranges_;  // glyph ranges kept alive for the atlas
  std::uint64_t frame_ = 0;
  bool dirty_ = true;
};

}  // namespace tarlumen::app::ui
