// Font atlas building with the FreeType rasteriser.
#include "ui/font_atlas.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>
#include <imgui_freetype.h>

#include <chrono>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"
#include "theme/font_sizes.hpp"

namespace tarlumen::app::ui {

namespace {

constexpr std::string_view kTarget = "tarlumen_app::ui::fonts";

// Keep a size baked while it was used within this many frames.
constexpr std::uint64_t kKeepFrames = 600;

// Text glyphs baked at every text size: Latin with Latin-1, Russian, Ukrainian and Belarusian
// Cyrillic, and the symbols the interface texts use (dashes, quotes, bullet, ellipsis, arrows,
// minus sign, comparisons, dots, notes, U+FFFD). Other scripts come from the songs' own texts
// and are baked when first drawn.
constexpr std::uint16_t kTextRanges[] = {0x0020, 0x007E, 0x00A0, 0x00FF, 0x0401, 0x0401, 0x0404, 0x0404, 0x0406,
                                         0x0407, 0x040E, 0x040E, 0x0410, 0x044F, 0x0451, 0x0451, 0x0454, 0x0454,
                                         0x0456, 0x0457, 0x045E, 0x045E, 0x0490, 0x0491, 0x2013, 0x2014, 0x2018,
                                         0x201E, 0x2022, 0x2022, 0x2026, 0x2026, 0x2190, 0x2193, 0x2212, 0x2212,
                                         0x2248, 0x2248, 0x2264, 0x2265, 0x25CF, 0x25CF, 0x266A, 0x266B, 0xFFFD,
                                         0xFFFD, 0};
// Figures: printable ASCII and the signs of numbers, for the large numbers, grades and notes.
constexpr std::uint16_t kFigureRanges[] = {0x0020, 0x007E, 0x00A0, 0x00A0, 0x00B1, 0x00B1, 0x00B7, 0x00B7, 0x00D7,
                                           0x00D7, 0x2013, 0x2014, 0x2026, 0x2026, 0x2212, 0x2212, 0xFFFD, 0xFFFD, 0};
// The note readout: note names in letters and solfege with their octaves, and the dash.
constexpr std::uint16_t kDisplayRanges[] = {0x0020, 0x0020, 0x0023, 0x0023, 0x002D, 0x002D, 0x0030, 0x0039, 0x0041,
                                            0x0047, 0x004C, 0x004D, 0x0052, 0x0053, 0x0061, 0x0061, 0x0064, 0x0066,
                                            0x0069, 0x0069, 0x006C, 0x006C, 0x006F, 0x006F, 0x2014, 0x2014, 0x2212,
                                            0x2212, 0};

std::string_view family_key(theme::Family f) {
  switch (f) {
    case theme::Family::Regular: return theme::kProportional;
    case theme::Family::Medium: return theme::kFamilyMedium;
    case theme::Family::Semibold: return theme::kFamilySemibold;
    case theme::Family::Bold: return theme::kFamilyBold;
    case theme::Family::Icons: return theme::kFamilyIcons;
    case theme::Family::Monospace: return theme::kMonospace;
  }
  return theme::kProportional;
}

// The bytes handed to the rasteriser: the static instance for a weight of the embedded
// variable Inter (the rasteriser ignores variation coordinates), else the data itself.
theme::Bytes raster_data(const theme::FontData& fd) {
  if (fd.weight && fd.data.data() == theme::embedded_inter().data()) {
    const theme::Bytes instance = theme::embedded_inter_instance(*fd.weight);
    if (!instance.empty()) return instance;
  }
  return fd.data;
}

// Whether FreeType can open the data: a damaged font is left out of the atlas rather than
// failing the whole build.
bool rasterisable(theme::Bytes data) {
  static std::unordered_map<const void*, bool> cache;
  const auto it = cache.find(data.data());
  if (it != cache.end()) return it->second;
  FT_Library lib = nullptr;
  bool ok = false;
  if (FT_Init_FreeType(&lib) == 0) {
    FT_Face face = nullptr;
    ok = FT_New_Memory_Face(lib, data.data(), static_cast<FT_Long>(data.size()), 0, &face) == 0;
    if (ok) FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
  cache.emplace(data.data(), ok);
  return ok;
}

// The code points a font has, by data; the built-in font (no data) has printable Latin-1.
const std::vector<bool>& coverage(theme::Bytes data) {
  static std::unordered_map<const void*, std::vector<bool>> cache;
  const auto it = cache.find(data.data());
  if (it != cache.end()) return it->second;
  std::vector<bool> has(0x10000, false);
  if (data.empty()) {
    for (std::uint32_t cp = 0x20; cp <= 0xFF; ++cp) has[cp] = true;
  } else {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) == 0) {
      FT_Face face = nullptr;
      if (FT_New_Memory_Face(lib, data.data(), static_cast<FT_Long>(data.size()), 0, &face) == 0) {
        FT_UInt index = 0;
        for (FT_ULong cp = FT_Get_First_Char(face, &index); index != 0; cp = FT_Get_Next_Char(face, cp, &index)) {
          if (cp < has.size()) has[cp] = true;
        }
        FT_Done_Face(face);
      }
      FT_Done_FreeType(lib);
    }
  }
  return cache.emplace(data.data(), std::move(has)).first->second;
}

// Code points of a zero-ended range list.
std::vector<std::uint16_t> code_points(const std::vector<std::uint16_t>& ranges) {
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i + 1 < ranges.size() && ranges[i] != 0; i += 2) {
    for (std::uint32_t cp = ranges[i]; cp <= ranges[i + 1]; ++cp) out.push_back(static_cast<std::uint16_t>(cp));
  }
  return out;
}

void decode_next(std::string_view s, std::size_t& i, std::uint32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  int len = 1;
  cp = b;
  if (b >= 0xF0) {
    len = 4;
    cp = b & 0x07U;
  } else if (b >= 0xE0) {
    len = 3;
    cp = b & 0x0FU;
  } else if (b >= 0xC0) {
    len = 2;
    cp = b & 0x1FU;
  }
  for (int k = 1; k < len; ++k) {
    if (i + static_cast<std::size_t>(k) >= s.size()) {
      cp = 0xFFFD;
      i = s.size();
      return;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3FU);
  }
  i += static_cast<std::size_t>(len);
}

}  // namespace

FontAtlas::FontAtlas(ImFontAtlas* atlas) : atlas_(atlas) { plan(1.0F); }

void FontAtlas::plan(float zoom) {
  if (zoom == planned_zoom_) return;
  planned_zoom_ = zoom;
  std::map<Key, theme::Glyphs> wanted;
  for (const theme::FontSize& s : theme::interface_font_sizes()) {
    const Key key{s.family, std::max(1, sat_round<int>(s.size * zoom))};
    // A size wanted as text and as figures is baked as text.
    const auto [it, added] = wanted.try_emplace(key, s.glyphs);
    if (!added && s.glyphs == theme::Glyphs::Text) it->second = theme::Glyphs::Text;
  }
  display_from_px_ = std::max(1, sat_round<int>(theme::kDisplayFrom * zoom));
  if (wanted == planned_) return;
  // The last scale's sizes go unless they are also wanted now.
  for (const auto& [key, glyphs] : planned_) {
    if (!wanted.contains(key)) last_used_.erase(key);
  }
  planned_ = std::move(wanted);
  for (const auto& [key, glyphs] : planned_) last_used_.try_emplace(key, frame_);
  dirty_ = true;
}

void FontAtlas::set_definitions(theme::FontDefinitions definitions) {
  if (definitions == definitions_) return;
  definitions_ = std::move(definitions);
  dirty_ = true;
}

ImFont* FontAtlas::font(theme::Family family, float px) {
  const int size = std::max(1, sat_round<int>(px));
  const Key key{family, size};
  if (const auto it = baked_.find(key); it != baked_.end()) {
    last_used_[key] = frame_;
    return it->second;
  }
  // Readout sizes are drawn scaled from the family's one display size.
  if (const auto d = display_.find(family); d != display_.end() && size >= display_from_px_) return d->second;
  // Sizes between the planned ones (a lyric line shrunk to fit the width, an icon sized from its
  // box) are drawn scaled from the nearest larger planned size that has the text glyphs, so that
  // none of them rebuilds the atlas.
  if (const auto [best, best_px] = nearest_text(family, size); best != nullptr) {
    if (scaled_.insert(key).second) {
      log::debug(kTarget, "font size drawn scaled", {{"family", family_key(family)}, {"px", size}, {"from_px", best_px}});
    }
    return best;
  }
  // A family with nothing baked yet (before the first build): baked before the next frame.
  const auto [used, first_use] = last_used_.insert_or_assign(key, frame_);
  if (first_use && !baked_.empty()) {
    log::debug(kTarget, "font size outside the text styles", {{"family", family_key(family)}, {"px", size}});
  }
  dirty_ = true;
  return baked_.empty() ? nullptr : baked_.begin()->second;
}

std::pair<ImFont*, int> FontAtlas::nearest_text(theme::Family family, int size) const {
  ImFont* best = nullptr;
  int best_px = 0;
  bool best_larger_text = false;
  for (const auto& [k, f] : baked_) {
    if (k.first != family) continue;
    const bool larger_text = !limited_.contains(f) && k.second >= size;
    const bool better = best == nullptr || (larger_text && (!best_larger_text || k.second < best_px)) ||
                        (!larger_text && !best_larger_text && std::abs(k.second - size) < std::abs(best_px - size));
    if (better) {
      best = f;
      best_px = k.second;
      best_larger_text = larger_text;
    }
  }
  return {best, best_px};
}

ImFont* FontAtlas::font_for(theme::Family family, float px, std::string_view text) {
  ImFont* f = font(family, px);
  if (f == nullptr || !limited_.contains(f)) return f;
  // A figures or readout font with a text it lacks (a lyric line shrunk to a figures size):
  // the nearest text font, scaled.
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    decode_next(text, i, cp);
    if (cp < 0x20 || cp > 0xFFFF || f->FindGlyphNoFallback(static_cast<ImWchar>(cp)) != nullptr) continue;
    ImFont* t = nearest_text(family, std::max(1, sat_round<int>(px))).first;
    return t != nullptr && !limited_.contains(t) ? t : f;
  }
  return f;
}

void FontAtlas::note_text(ImFont* font, std::string_view text) {
  if (font == nullptr) return;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    decode_next(text, i, cp);
    if (cp < 0x20 || cp > 0xFFFF) continue;
    if (font->FindGlyphNoFallback(static_cast<ImWchar>(cp)) != nullptr) continue;
    if (tried_code_points_.insert(cp).second) {
      log::debug(kTarget, "glyph outside the baked ranges", {{"code_point", cp}, {"font_px", font->FontSize}});
      extra_code_points_.insert(cp);
      dirty_ = true;
    }
  }
}

bool FontAtlas::rebuild_if_needed() {
  ++frame_;
  if (!dirty_) return false;
  build();
  dirty_ = false;
  return true;
}

void FontAtlas::build() {
  const auto started = std::chrono::steady_clock::now();
  ++builds_;
  // Sizes outside the plan are kept while they are in use; the planned ones always.
  for (auto it = last_used_.begin(); it != last_used_.end();) {
    const bool stale = frame_ > kKeepFrames && it->second + kKeepFrames < frame_ && !planned_.contains(it->first);
    it = stale ? last_used_.erase(it) : std::next(it);
  }
  atlas_->Clear();
  atlas_->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas_->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  atlas_->TexDesiredWidth = 2048;
  baked_.clear();
  ranges_.clear();

  // Text families get their glyph set's ranges; the icon family the interface's icons. Code
  // points found missing in drawn texts are added to either.
  const auto make_ranges = [this](bool text, const std::uint16_t* base, std::size_t count) {
    std::vector<std::uint16_t> r(base, base + count);
    if (!text) {
      for (theme::Icon icon : theme::interface_icons()) r.insert(r.end(), {std::to_underlying(icon), std::to_underlying(icon)});
    }
    for (std::uint32_t cp : extra_code_points_) {
      if (text == (cp >= 0xE000 && cp <= 0xF8FF)) continue;
      r.push_back(static_cast<std::uint16_t>(cp));
      r.push_back(static_cast<std::uint16_t>(cp));
    }
    r.push_back(0);
    return r;
  };
  ranges_.push_back(make_ranges(true, kTextRanges, std::size(kTextRanges) - 1));
  ranges_.push_back(make_ranges(true, kFigureRanges, std::size(kFigureRanges) - 1));
  ranges_.push_back(make_ranges(false, nullptr, 0));
  ranges_.push_back(make_ranges(true, kDisplayRanges, std::size(kDisplayRanges) - 1));
  display_.clear();
  limited_.clear();

  // What each font of a family contributes: the first font its whole ranges, each later one
  // (a fallback) only the code points that the fonts before it lack and it has, or nothing at
  // all. A fallback with nothing to add costs no face and no glyph pass at every size.
  std::map<std::pair<theme::Family, int>, std::vector<const std::uint16_t*>> contributions;
  const auto contributions_of = [&](theme::Family family, int set) -> const std::vector<const std::uint16_t*>& {
    const auto found = contributions.find({family, set});
    if (found != contributions.end()) return found->second;
    std::vector<const std::uint16_t*> out;
    const auto fam = definitions_.families.find(family_key(family));
    if (fam != definitions_.families.end()) {
      std::vector<std::uint16_t> missing = code_points(ranges_[static_cast<std::size_t>(set)]);
      bool first = true;
      for (const std::string& name : fam->second) {
        const auto fd = definitions_.fonts.find(name);
        const theme::Bytes data = fd == definitions_.fonts.end() ? theme::Bytes{} : raster_data(fd->second);
        if (fd == definitions_.fonts.end() || (!data.empty() && !rasterisable(data))) {
          out.push_back(nullptr);
          continue;
        }
        const std::vector<bool>& has = coverage(data);
        std::vector<std::uint16_t> mine;
        std::vector<std::uint16_t> rest;
        for (std::uint16_t cp : missing) (has[cp] ? mine : rest).push_back(cp);
        missing = std::move(rest);
        if (first) {
          out.push_back(ranges_[static_cast<std::size_t>(set)].data());
          first = false;
          continue;
        }
        if (mine.empty()) {
          out.push_back(nullptr);
          continue;
        }
        std::vector<std::uint16_t> r;
        for (std::uint16_t cp : mine) r.insert(r.end(), {cp, cp});
        r.push_back(0);
        ranges_.push_back(std::move(r));
        out.push_back(ranges_.back().data());
      }
    }
    return contributions.emplace(std::pair{family, set}, std::move(out)).first->second;
  };

  for (const auto& [key, frame] : last_used_) {
    const auto [family, px] = key;
    const auto fam = definitions_.families.find(family_key(family));
    const float size = static_cast<float>(px);
    const auto plan = planned_.find(key);
    const theme::Glyphs glyphs = plan != planned_.end() ? plan->second : theme::Glyphs::Text;
    const int set = family == theme::Family::Icons        ? 2
                    : glyphs == theme::Glyphs::Figures ? 1
                    : glyphs == theme::Glyphs::Display ? 3
                                                       : 0;
    const std::vector<const std::uint16_t*>& parts = contributions_of(family, set);
    ImFont* font = nullptr;
    if (fam != definitions_.families.end()) {
      for (std::size_t i = 0; i < fam->second.size() && i < parts.size(); ++i) {
        const std::string& name = fam->second[i];
        const auto fd = definitions_.fonts.find(name);
        if (fd == definitions_.fonts.end() || parts[i] == nullptr) continue;
        ImFontConfig cfg;
        cfg.MergeMode = font != nullptr;
        cfg.FontDataOwnedByAtlas = false;
        cfg.SizePixels = size * fd->second.tweak.scale;
        cfg.GlyphOffset.y = std::round(fd->second.tweak.y_offset_factor * size);
        cfg.FontNo = fd->second.face_index;
        cfg.OversampleH = 1;
        cfg.OversampleV = 1;
        ImFont* added = nullptr;
        if (fd->second.data.empty()) {
          cfg.GlyphRanges = parts[i];
          added = atlas_->AddFontDefault(&cfg);
        } else {
          const theme::Bytes data = raster_data(fd->second);
          added = atlas_->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data.data()), static_cast<int>(data.size()),
                                               cfg.SizePixels, &cfg, parts[i]);
        }
        if (font == nullptr) font = added;
      }
    }
    if (font == nullptr) {
      ImFontConfig cfg;
      cfg.SizePixels = size;
      font = atlas_->AddFontDefault(&cfg);
    }
    baked_[key] = font;
    if (glyphs == theme::Glyphs::Display) display_[family] = font;
    if (glyphs != theme::Glyphs::Text && family != theme::Family::Icons) limited_.insert(font);
  }
  if (!atlas_->Build()) {
    log::error(kTarget, "font atlas build failed");
    atlas_->Clear();
    baked_.clear();
    display_.clear();
    limited_.clear();
    for (const auto& [key, frame] : last_used_) {
      ImFontConfig cfg;
      cfg.SizePixels = static_cast<float>(key.second);
      baked_[key] = atlas_->AddFontDefault(&cfg);
    }
    atlas_->Build();
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  log::debug(kTarget, "font atlas built",
             {{"fonts", baked_.size()}, {"width", atlas_->TexWidth}, {"height", atlas_->TexHeight}, {"ms", ms}});
}

}  // namespace tarlumen::app::ui
