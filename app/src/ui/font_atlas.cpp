// Font atlas building with the FreeType rasteriser.
#include "ui/font_atlas.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>
#include <imgui_freetype.h>

#include <cmath>
#include <unordered_map>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"

namespace tarlumen::app::ui {

namespace {

constexpr std::string_view kTarget = "tarlumen_app::ui::fonts";

// Keep a size baked while it was used within this many frames.
constexpr std::uint64_t kKeepFrames = 600;

// Text glyphs baked at every size: Latin, Greek, Cyrillic, punctuation and the symbols the
// interface texts use (minus sign, dashes, ellipsis, dots, ±, ×, guillemets, U+FFFD).
constexpr std::uint16_t kTextRanges[] = {0x0020, 0x017F, 0x0391, 0x03C9, 0x0400, 0x04FF, 0x2000, 0x206F,
                                         0x20AC, 0x20AC, 0x2116, 0x2116, 0x2190, 0x2193, 0x2212, 0x2212,
                                         0x2248, 0x2248, 0x2264, 0x2265, 0x25CF, 0x25CF, 0x266A, 0x266B,
                                         0xFFFD, 0xFFFD, 0};

// Icons baked from the start: the shell's own (sidebar, notifications, header). The first
// font of a family must have a glyph in its ranges, or ImGui leaves the font unset up.
constexpr std::uint16_t kBaseIcons[] = {0xE068, 0xE06D, 0xE06E, 0xE0F5, 0xE0F9, 0xE10E, 0xE118,
                                        0xE119, 0xE122, 0xE13C, 0xE151, 0xE154, 0xE191, 0xE193};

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

FontAtlas::FontAtlas(ImFontAtlas* atlas) : atlas_(atlas) {
  // Baked from the start: the sizes of the shell and the start screens at zoom 1 (body,
  // small, button, heading and title text, the icons). The score figures and the monospace
  // text are baked when first drawn, which keeps the first frame's atlas small.
  for (const auto& s : theme::text_styles()) {
    if (s.size <= 32.0F && s.family != theme::Family::Monospace) last_used_[{s.family, sat_cast<int>(s.size)}] = 0;
  }
  last_used_[{theme::Family::Icons, 18}] = 0;
}

void FontAtlas::set_definitions(theme::FontDefinitions definitions) {
  if (definitions == definitions_) return;
  definitions_ = std::move(definitions);
  dirty_ = true;
}

ImFont* FontAtlas::font(theme::Family family, float px) {
  const int size = std::max(1, sat_round<int>(px));
  const Key key{family, size};
  last_used_[key] = frame_;
  if (const auto it = baked_.find(key); it != baked_.end()) return it->second;
  dirty_ = true;
  ImFont* best = nullptr;
  int best_distance = 0;
  for (const auto& [k, f] : baked_) {
    if (k.first != family) continue;
    const int d = std::abs(k.second - size);
    if (best == nullptr || d < best_distance) {
      best = f;
      best_distance = d;
    }
  }
  if (best == nullptr && !baked_.empty()) best = baked_.begin()->second;
  return best;
}

void FontAtlas::note_text(ImFont* font, std::string_view text) {
  if (font == nullptr) return;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    decode_next(text, i, cp);
    if (cp < 0x20 || cp > 0xFFFF) continue;
    if (font->FindGlyphNoFallback(static_cast<ImWchar>(cp)) != nullptr) continue;
    if (tried_code_points_.insert(cp).second) {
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
  for (auto it = last_used_.begin(); it != last_used_.end();) {
    it = (frame_ > kKeepFrames && it->second + kKeepFrames < frame_) ? last_used_.erase(it) : std::next(it);
  }
  atlas_->Clear();
  atlas_->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas_->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  atlas_->TexDesiredWidth = 2048;
  baked_.clear();
  ranges_.clear();

  // Text families get the base ranges; the icon family only the code points asked for.
  const auto make_ranges = [this](bool text) {
    std::vector<std::uint16_t> r;
    if (text) r.assign(std::begin(kTextRanges), std::end(kTextRanges) - 1);
    if (!text) {
      for (std::uint16_t cp : kBaseIcons) r.insert(r.end(), {cp, cp});
    }
    for (std::uint32_t cp : extra_code_points_) {
      if (text == (cp >= 0xE000 && cp <= 0xF8FF)) continue;
      r.push_back(static_cast<std::uint16_t>(cp));
      r.push_back(static_cast<std::uint16_t>(cp));
    }
    r.push_back(0);
    return r;
  };
  ranges_.push_back(make_ranges(true));
  ranges_.push_back(make_ranges(false));
  const std::uint16_t* text_ranges = ranges_[0].data();
  const std::uint16_t* icon_ranges = ranges_[1].data();

  for (const auto& [key, frame] : last_used_) {
    const auto [family, px] = key;
    const auto fam = definitions_.families.find(family_key(family));
    const float size = static_cast<float>(px);
    ImFont* font = nullptr;
    if (fam != definitions_.families.end()) {
      for (const std::string& name : fam->second) {
        const auto fd = definitions_.fonts.find(name);
        if (fd == definitions_.fonts.end()) continue;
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
          added = atlas_->AddFontDefault(&cfg);
        } else {
          const theme::Bytes data = raster_data(fd->second);
          if (!rasterisable(data)) continue;
          const bool icons = family == theme::Family::Icons && name == theme::kLucide;
          added = atlas_->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data.data()), static_cast<int>(data.size()),
                                               cfg.SizePixels, &cfg, icons ? icon_ranges : text_ranges);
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
  }
  if (!atlas_->Build()) {
    log::error(kTarget, "font atlas build failed");
    atlas_->Clear();
    baked_.clear();
    for (const auto& [key, frame] : last_used_) {
      ImFontConfig cfg;
      cfg.SizePixels = static_cast<float>(key.second);
      baked_[key] = atlas_->AddFontDefault(&cfg);
    }
    atlas_->Build();
  }
  log::debug(kTarget, "font atlas built",
             {{"fonts", baked_.size()}, {"width", atlas_->TexWidth}, {"height", atlas_->TexHeight}});
}

}  // namespace tarlumen::app::ui
