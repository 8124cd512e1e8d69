// The interface's font set: Inter at four weights, the Lucide icon font and the fallbacks,
// as named fonts and families (ordered font lists; a glyph missing in one font is taken from
// the next). Building the definitions is plain data; ui::install_fonts hands them to the toolkit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarlumen::app::theme {

using Bytes = std::span<const std::uint8_t>;

// Font names.
inline constexpr std::string_view kInterRegular = "inter-regular";
inline constexpr std::string_view kInterMedium = "inter-medium";
inline constexpr std::string_view kInterSemibold = "inter-semibold";
inline constexpr std::string_view kInterBold = "inter-bold";
inline constexpr std::string_view kLucide = "lucide";
inline constexpr std::string_view kDejaVuSans = "dejavu-sans";  // the toolkit's proportional fallback
inline constexpr std::string_view kBuiltin = "builtin";         // the toolkit's own monospace bitmap font

// Family names. The proportional and monospace families are the toolkit's own.
inline constexpr std::string_view kProportional = "proportional";
inline constexpr std::string_view kMonospace = "monospace";
inline constexpr std::string_view kFamilyMedium = "inter-medium";
inline constexpr std::string_view kFamilySemibold = "inter-semibold";
inline constexpr std::string_view kFamilyBold = "inter-bold";
inline constexpr std::string_view kFamilyIcons = "icons";

struct FontTweak {
  float scale = 1.0F;
  float y_offset_factor = 0.0F;  // glyphs shifted down by this fraction of the font size
  constexpr bool operator==(const FontTweak&) const = default;
};

struct FontData {
  Bytes data;                   // empty for the toolkit's built-in font
  std::optional<float> weight;  // the `wght` variation coordinate
  FontTweak tweak;
  int face_index = 0;
  bool operator==(const FontData& o) const {
    return data.data() == o.data.data() && data.size() == o.data.size() && weight == o.weight &&
           tweak == o.tweak && face_index == o.face_index;
  }
};

struct FontDefinitions {
  std::map<std::string, FontData, std::less<>> fonts;
  std::map<std::string, std::vector<std::string>, std::less<>> families;
  bool operator==(const FontDefinitions&) const = default;
};

// The toolkit's own definitions: DejaVu Sans as the proportional family, its built-in bitmap
// font as the monospace family.
FontDefinitions toolkit_defaults();

struct InstalledFonts {
  FontDefinitions definitions;
  unsigned families = 0;
  unsigned bytes = 0;  // total size of the embedded fonts in use
  bool inter = false;
  bool icons = false;
};

// At least 4 bytes starting with 00 01 00 00, "true", "ttcf" or "OTTO".
bool has_font_signature(Bytes data);
// The font's `fvar` table lists an axis tagged `wght`; false when the table is missing or unreadable.
bool has_weight_axis(Bytes data);

InstalledFonts font_definitions(Bytes inter, Bytes icons);
// The same from other toolkit defaults (tests use a toolkit without a proportional family).
InstalledFonts font_definitions(Bytes inter, Bytes icons, FontDefinitions defaults);

// The embedded font files.
Bytes embedded_inter();  // the variable font: checks and `bytes`
Bytes embedded_icons();
Bytes embedded_dejavu_sans();
// Static instance of the embedded Inter at a weight (400, 500, 600, 700), for rasterising;
// empty for other weights.
Bytes embedded_inter_instance(float weight);

// Handles of the named families: the family's name as shared text, built once.
using FamilyHandle = std::shared_ptr<const std::string>;
struct FamilyHandles {
  FamilyHandle medium;
  FamilyHandle semibold;
  FamilyHandle bold;
};
const FamilyHandles& family_name();
const FamilyHandle& icon_family_name();

}  // namespace tarlumen::app::theme
