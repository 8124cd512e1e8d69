// Font usability checks, family building, the embedded data and installation.
#include "theme/fonts.hpp"

#include <cstring>

#include "tarlumen/core/log.hpp"

namespace tarlumen::app::theme {

namespace embedded {
// The arrays are declared without a bound, so `sizeof` cannot measure them here; each has its
// length in a companion `_size` constant.
extern const unsigned char inter_variable[];
extern const std::size_t inter_variable_size;
extern const unsigned char inter_regular[];
extern const std::size_t inter_regular_size;
extern const unsigned char inter_medium[];
extern const std::size_t inter_medium_size;
extern const unsigned char inter_semibold[];
extern const std::size_t inter_semibold_size;
extern const unsigned char inter_bold[];
extern const std::size_t inter_bold_size;
extern const unsigned char dejavu_sans[];
extern const std::size_t dejavu_sans_size;
extern const unsigned char lucide[];
extern const std::size_t lucide_size;
}  // namespace embedded

namespace {


// Big-endian read with no bounds check: the caller must have shown that `at + 4` bytes exist. Each
// byte is widened before the shift, because a promoted `int` could not hold a byte of 0x80 or more
// moved up 24 bits.
std::uint32_t be32(Bytes d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) |
         std::uint32_t{d[at + 3]};
}
std::uint16_t be16(Bytes d, std::size_t at) {
  return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
}

// The `fvar` table of an sfnt font (face 0 of a collection), bounds-checked.
std::optional<Bytes> fvar_table(Bytes d) {
  std::size_t dir = 0;
  // A collection starts with its own header: the face count is at byte 8 and the first face's
  // offset at byte 12, hence the 16-byte minimum. A plain font keeps `dir` at 0.
  if (d.size() >= 16 && std::memcmp(d.data(), "ttcf", 4) == 0) {
    if (be32(d, 8) == 0) return std::nullopt;
    dir = be32(d, 12);
  }
  // The order matters: sizes are unsigned, so subtracting a `dir` beyond the end would wrap to a
  // huge remainder and pass the test.
  if (dir > d.size() || d.size() - dir < 12) return std::nullopt;
  const std::size_t tables = be16(d, dir + 4);
  // Table records take 16 bytes each after the 12-byte header. A 60-byte font has room for (60 -
  // 12) / 16 = 3, so a declared count of 4 is refused, and the loop can read each record
  // unchecked.
  if ((d.size() - dir - 12) / 16 < tables) return std::nullopt;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t rec = dir + 12 + i * 16;
    if (std::memcmp(d.data() + rec, "fvar", 4) != 0) continue;
    // Table offsets count from the start of the data, not from `dir`, in a collection too.
    const std::size_t offset = be32(d, rec + 8);
    const std::size_t length = be32(d, rec + 12);
    if (offset > d.size() || length > d.size() - offset) return std::nullopt;
    return d.subspan(offset, length);
  }
  return std::nullopt;
}

Bytes bytes_of(const unsigned char* data, std::size_t size) { return {data, size}; }

}  // namespace

// Looks at the first four bytes alone; the tables behind them are not examined.
bool has_font_signature(Bytes d) {
  if (d.size() < 4) return false;
  static constexpr unsigned char kTrueType[4] = {0, 1, 0, 0};
  return std::memcmp(d.data(), kTrueType, 4) == 0 || std::memcmp(d.data(), "true", 4) == 0 ||
         std::memcmp(d.data(), "ttcf", 4) == 0 || std::memcmp(d.data(), "OTTO", 4) == 0;
}

bool has_weight_axis(Bytes d) {
  const auto fvar = fvar_table(d);
  // 16 bytes cover the `fvar` header, so the three reads below stay inside the table.
  if (!fvar || fvar->size() < 16) return false;
  const Bytes t = *fvar;
  const std::size_t axes_offset = be16(t, 4);
  const std::size_t axis_count = be16(t, 8);
  const std::size_t axis_size = be16(t, 10);
  // An axis record has at least 20 bytes. Refusing smaller sizes also keeps zero out of the
  // division below, and the loop steps by the declared size, so longer records work.
  if (axis_size < 20 || axes_offset > t.size()) return false;
  if ((t.size() - axes_offset) / axis_size < axis_count) return false;
  for (std::size_t i = 0; i < axis_count; ++i) {
    if (std::memcmp(t.data() + axes_offset + i * axis_size, "wght", 4) == 0) return true;
  }
  return false;
}

FontDefinitions toolkit_defaults() {
  FontDefinitions d;
  d.fonts.emplace(std::string(kDejaVuSans), FontData{embedded_dejavu_sans(), std::nullopt, {}, 0});
  d.fonts.emplace(std::string(kBuiltin), FontData{});
  d.families.emplace(std::string(kProportional), std::vector<std::string>{std::string(kDejaVuSans)});
  d.families.emplace(std::string(kMonospace), std::vector<std::string>{std::string(kBuiltin)});
  return d;
}

InstalledFonts font_definitions(Bytes inter, Bytes icons) { return font_definitions(inter, icons, toolkit_defaults()); }

// The definitions hold views of `inter` and `icons`, not copies, so those bytes must outlive the
// result.
InstalledFonts font_definitions(Bytes inter, Bytes icons, FontDefinitions defaults) {
  InstalledFonts out;
  out.definitions = std::move(defaults);
  FontDefinitions& defs = out.definitions;
  std::vector<std::string> fallbacks;
  // Copied before the loop below replaces the proportional family; read later, the list would
  // already begin with Inter Regular and pass it on to the other weights. Without such a family
  // the fallbacks stay empty.
  if (auto it = defs.families.find(kProportional); it != defs.families.end()) fallbacks = it->second;

  const auto family = [&](std::optional<std::string_view> first) {
    std::vector<std::string> list;
    if (first) list.emplace_back(*first);
    list.insert(list.end(), fallbacks.begin(), fallbacks.end());
    return list;
  };

  out.icons = has_font_signature(icons);
  if (out.icons) {
    defs.fonts.insert_or_assign(std::string(kLucide), FontData{icons, std::nullopt, {1.0F, 0.12F}, 0});
    out.bytes = static_cast<unsigned>(icons.size());
  }
  // Registered even when the icon font is refused, so the name still resolves, then with the
  // fallbacks alone.
  defs.families.insert_or_assign(std::string(kFamilyIcons),
                                 family(out.icons ? std::optional(kLucide) : std::nullopt));

  // Both checks are needed, since the four weights are one file set to different `wght` values.
  // Its size is therefore added once, not four times.
  out.inter = has_font_signature(inter) && has_weight_axis(inter);
  if (out.inter) out.bytes += static_cast<unsigned>(inter.size());
  struct Weight {
    std::string_view font;
    std::string_view family;
    float wght;
  };
  static constexpr Weight kWeights[] = {{kInterRegular, kProportional, 400.0F},
                                        {kInterMedium, kFamilyMedium, 500.0F},
                                        {kInterSemibold, kFamilySemibold, 600.0F},
                                        {kInterBold, kFamilyBold, 700.0F}};
  for (const Weight& w : kWeights) {
    if (out.inter) defs.fonts.insert_or_assign(std::string(w.font), FontData{inter, w.wght, {}, 0});
    // With Inter usable and the toolkit's defaults, the medium family becomes "inter-medium",
    // "dejavu-sans"; otherwise just "dejavu-sans".
    defs.families.insert_or_assign(std::string(w.family), family(out.inter ? std::optional(w.font) : std::nullopt));
  }
  out.families = static_cast<unsigned>(defs.families.size());
  return out;
}

Bytes embedded_inter() { return bytes_of(embedded::inter_variable, embedded::inter_variable_size); }
Bytes embedded_icons() { return bytes_of(embedded::lucide, embedded::lucide_size); }
Bytes embedded_dejavu_sans() { return bytes_of(embedded::dejavu_sans, embedded::dejavu_sans_size); }

Bytes embedded_inter_instance(float weight) {
  // Exact comparison works because these whole numbers are exact as floats. Nothing is rounded to
  // a neighbour: 450 gives an empty span.
  if (weight == 400.0F) return bytes_of(embedded::inter_regular, embedded::inter_regular_size);
  if (weight == 500.0F) return bytes_of(embedded::inter_medium, embedded::inter_medium_size);
  if (weight == 600.0F) return bytes_of(embedded::inter_semibold, embedded::inter_semibold_size);
  if (weight == 700.0F) return bytes_of(embedded::inter_bold, embedded::inter_bold_size);
  return {};
}

// Built on the first call and kept until the program ends, so callers may hold the reference, and
// copied handles share one string.
const FamilyHandles& family_name() {
  static const FamilyHandles handles{std::make_shared<const std::string>(kFamilyMedium),
                                     std::make_shared<const std::string>(kFamilySemibold),
                                     std::make_shared<const std::string>(kFamilyBold)};
  return handles;
}

const FamilyHandle& icon_family_name() {
  static const FamilyHandle handle = std::make_shared<const std::string>(kFamilyIcons);
  return handle;
}

}  // namespace tarlumen::app::theme
