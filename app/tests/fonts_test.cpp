// Font usability and family rules with small synthetic font files, and the installed set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tarlumen/testing/log_capture.hpp"
#include "theme/fonts.hpp"
#include "theme/icons.hpp"
#include "ui/context.hpp"
#include "ui/font_atlas.hpp"
#include "ui/theme.hpp"

#include <imgui.h>

namespace tarlumen::app::theme {
namespace {

using Data = std::vector<std::uint8_t>;

// Emits the high byte first, the big-endian order font files use: 0x00010203 becomes 00 01 02 03.
// The shift counter has to be signed, because the loop ends when it drops to -8.
void put32(Data& d, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) d.push_back(static_cast<std::uint8_t>(v >> s));
}
void put16(Data& d, std::uint16_t v) {
  d.push_back(static_cast<std::uint8_t>(v >> 8));
  d.push_back(static_cast<std::uint8_t>(v));
}
// Copies exactly four bytes, so the string needs at least four characters; a literal's terminating
// zero is left out.
void put_tag(Data& d, const char* tag) { d.insert(d.end(), tag, tag + 4); }

// An `fvar` table with the given axis tags.
Data fvar(std::initializer_list<const char*> axes) {
  // The header is eight 16-bit fields, 16 bytes, and each axis adds 20, so two axes make a 56-byte
  // table. The fields go in file order, since put16 and put32 just append.
  Data t;
  put16(t, 1);
  put16(t, 0);
  put16(t, 16);  // axes array offset
  put16(t, 2);
  put16(t, static_cast<std::uint16_t>(axes.size()));
  // Has to match what the loop below writes per axis: a 4-byte tag, three 4-byte values and two
  // 2-byte ones.
  put16(t, 20);  // axis record size
  put16(t, 0);   // instances
  put16(t, 4);
  for (const char* tag : axes) {
    put_tag(t, tag);
    // Axis limits are 16.16 fixed point, so the whole number sits in the upper half: minimum 100,
    // default 400, maximum 900.
    put32(t, 100 << 16);
    put32(t, 400 << 16);
    put32(t, 900 << 16);
    put16(t, 0);
    put16(t, 256);
  }
  return t;
}

// A font file: the signature, a table directory and the tables.
Data sfnt(const char* signature, const std::vector<std::pair<const char*, Data>>& tables) {
  Data d;
  put_tag(d, signature);
  // The table count takes bytes 4 and 5, high byte first; WeightAxisRule patches byte 5 to
  // announce tables that don't exist.
  put16(d, static_cast<std::uint16_t>(tables.size()));
  put16(d, 0);
  put16(d, 0);
  put16(d, 0);
  // Bodies start after the 12-byte header and one 16-byte directory entry per table: with two
  // tables the first body is at 44.
  std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(tables.size());
  for (const auto& [tag, body] : tables) {
    put_tag(d, tag);
    // The checksum stays zero, so the cases that expect success also rely on has_weight_axis not
    // verifying it.
    put32(d, 0);
    put32(d, offset);
    put32(d, static_cast<std::uint32_t>(body.size()));
    offset += static_cast<std::uint32_t>(body.size());
  }
  // Bodies must follow in directory order and without padding, because the offsets above were
  // summed that way. After a 54-byte head in a two-table file, the next body is at 44 + 54 = 98.
  for (const auto& t : tables) d.insert(d.end(), t.second.begin(), t.second.end());
  return d;
}

std::vector<std::string> fallbacks() { return toolkit_defaults().families.at(std::string(kProportional)); }

// Builds the whole expected family list: the given font first, then the toolkit's proportional
// fonts in their own order. The tests compare entire vectors, so a changed order fails as well as
// a missing name.
std::vector<std::string> with_fallbacks(std::string_view first) {
  std::vector<std::string> v{std::string(first)};
  for (const auto& f : fallbacks()) v.push_back(f);
  return v;
}

// The first four bytes decide: `ttcf` passes with a stray byte after it, while 0, 1, 0, 1 fails on
// its last byte. Fewer than four bytes, including none, is unusable.
TEST(Fonts, Signatures) {
  struct Case {
    Data data;
    bool usable;
  };
  const Case cases[] = {
      {{0, 1, 0, 0}, true},
      {{'t', 'r', 'u', 'e'}, true},
      {{'t', 't', 'c', 'f', 9}, true},
      {{'O', 'T', 'T', 'O'}, true},
      {{0, 1, 0}, false},  // shorter than 4 bytes
      {{}, false},
      {{'w', 'O', 'F', '2', 0, 0}, false},
      {{0, 1, 0, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_font_signature(c.data), c.usable) << c.data.size();
}

TEST(Fonts, WeightAxisRule) {
  // The wanted axis comes second here, and in the next check `fvar` is the second table, so both
  // searches have to go past the first entry.
  EXPECT_TRUE(has_weight_axis(sfnt("true", {{"fvar", fvar({"opsz", "wght"})}})));
  EXPECT_TRUE(has_weight_axis(sfnt("OTTO", {{"head", Data(54, 0)}, {"fvar", fvar({"wght"})}})));
  EXPECT_FALSE(has_weight_axis(sfnt("true", {{"fvar", fvar({"opsz"})}})));  // no wght axis
  EXPECT_FALSE(has_weight_axis(sfnt("true", {{"head", Data(54, 0)}})));     // static font
  Data truncated = sfnt("true", {{"fvar", fvar({"wght"})}});
  // The full file is 12 + 16 + 36 = 64 bytes. Cutting 30 leaves 34, while the directory still
  // describes a table from 28 to 64.
  truncated.resize(truncated.size() - 30);  // the table runs past the end
  EXPECT_FALSE(has_weight_axis(truncated));
  Data lying = sfnt("true", {});
  // Byte 5 is the low byte of the table count. A directory of 200 entries would need 12 + 200 * 16
  // = 3212 bytes, and the file has 12.
  lying[5] = 200;  // 200 tables announced, none there
  EXPECT_FALSE(has_weight_axis(lying));
  // The real files: the embedded variable Inter has the axis, a static instance does not.
  EXPECT_TRUE(has_weight_axis(embedded_inter()));
  EXPECT_FALSE(has_weight_axis(embedded_inter_instance(600.0F)));
}

TEST(Fonts, DefinitionsForEachUsabilityCase) {
  const Data inter = sfnt("true", {{"fvar", fvar({"opsz", "wght"})}});
  // Has a valid signature but no `fvar`. Inter needs the weight axis too, so this file is rejected
  // and its families use the fallbacks.
  const Data static_inter = sfnt("OTTO", {{"head", Data(54, 0)}});
  const Data icons = sfnt("true", {{"glyf", Data(10, 1)}});
  // Valid signature followed by junk. The icon font counts as usable on its signature alone, so
  // this one is still registered.
  const Data damaged_icons = {'t', 'r', 'u', 'e', 0xff, 0xff};
  struct Case {
    const Data* inter;
    const Data* icons;
    bool inter_usable;
    bool icons_usable;
    // Sum of the usable files' sizes, each counted once although Inter serves four families. The
    // first case is 84 + 38 = 122; with the static Inter only the icons' 38 remain.
    unsigned bytes;
  };
  const Data empty;
  const Data tiny{0, 1, 0};
  const Case cases[] = {
      {&inter, &icons, true, true, static_cast<unsigned>(inter.size() + icons.size())},
      {&static_inter, &icons, false, true, static_cast<unsigned>(icons.size())},
      {&inter, &damaged_icons, true, true, static_cast<unsigned>(inter.size() + damaged_icons.size())},
      {&inter, &tiny, true, false, static_cast<unsigned>(inter.size())},
      {&empty, &empty, false, false, 0},
  };
  for (const Case& c : cases) {
    const InstalledFonts f = font_definitions(*c.inter, *c.icons);
    // The byte totals differ between all the cases (122, 38, 90, 84, 0), so the total is enough to
    // tell which row failed.
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(f.inter, c.inter_usable);
    EXPECT_EQ(f.icons, c.icons_usable);
    EXPECT_EQ(f.bytes, c.bytes);
    // Holds even when both files are rejected: the named families are still defined, with just the
    // fallbacks, so a lookup by name finds an entry.
    EXPECT_EQ(f.families, 6U);
    const auto& fam = f.definitions.families;
    // The monospace family stays as the toolkit defines it.
    EXPECT_EQ(fam.at(std::string(kMonospace)), toolkit_defaults().families.at(std::string(kMonospace)));
    if (c.inter_usable) {
      EXPECT_EQ(fam.at(std::string(kProportional)), with_fallbacks(kInterRegular));
      EXPECT_EQ(fam.at(std::string(kFamilyMedium)), with_fallbacks(kInterMedium));
      EXPECT_EQ(fam.at(std::string(kFamilySemibold)), with_fallbacks(kInterSemibold));
      EXPECT_EQ(fam.at(std::string(kFamilyBold)), with_fallbacks(kInterBold));
    } else {
      for (auto name : {kProportional, kFamilyMedium, kFamilySemibold, kFamilyBold}) {
        EXPECT_EQ(fam.at(std::string(name)), fallbacks()) << name;
      }
      EXPECT_FALSE(f.definitions.fonts.contains(kInterBold));
    }
    EXPECT_EQ(fam.at(std::string(kFamilyIcons)), c.icons_usable ? with_fallbacks(kLucide) : fallbacks());
    EXPECT_EQ(f.definitions.fonts.contains(kLucide), c.icons_usable);
  }
}

TEST(Fonts, RegisteredFontsShareTheInterDataAndCarryTheirWeightAndTweak) {
  const Data inter = sfnt("true", {{"fvar", fvar({"wght"})}});
  const Data icons = sfnt("true", {});
  const InstalledFonts f = font_definitions(inter, icons);
  const auto& fonts = f.definitions.fonts;
  const std::pair<std::string_view, float> weights[] = {
      {kInterRegular, 400.0F}, {kInterMedium, 500.0F}, {kInterSemibold, 600.0F}, {kInterBold, 700.0F}};
  for (const auto& [name, weight] : weights) {
    const FontData& fd = fonts.find(name)->second;
    // The registered data points into the caller's buffer, so that buffer has to outlive the
    // definitions.
    EXPECT_EQ(fd.data.data(), inter.data()) << name;  // one shared copy
    EXPECT_EQ(fd.weight, weight) << name;
    EXPECT_EQ(fd.tweak, FontTweak{}) << name;
    EXPECT_EQ(fd.face_index, 0);
  }
  const FontData& lucide = fonts.find(kLucide)->second;
  EXPECT_EQ(lucide.tweak, (FontTweak{1.0F, 0.12F}));
  EXPECT_FALSE(lucide.weight.has_value());
}

TEST(Fonts, ToolkitWithoutAProportionalFamilyGivesEmptyFallbacks) {
  FontDefinitions defaults;
  defaults.families.emplace(std::string(kMonospace), std::vector<std::string>{std::string(kBuiltin)});
  // The third argument replaces the toolkit defaults. With no proportional list to append, the
  // icon family holds just its own font and the bold family, without Inter, is empty.
  const InstalledFonts f = font_definitions(Data{}, sfnt("true", {}), defaults);
  EXPECT_EQ(f.definitions.families.at(std::string(kFamilyIcons)), std::vector<std::string>{std::string(kLucide)});
  EXPECT_TRUE(f.definitions.families.at(std::string(kFamilyBold)).empty());
  EXPECT_EQ(f.families, 6U);
}

TEST(Fonts, FamilyHandlesAreBuiltOnceAndShared) {
  // Each thread writes its own slot, and both are joined before the slots are read, so the test
  // adds no data race of its own.
  const FamilyHandles* seen[2] = {};
  std::thread a([&] { seen[0] = &family_name(); });
  std::thread b([&] { seen[1] = &family_name(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  const FamilyHandles& h = family_name();
  EXPECT_EQ(*h.medium, "inter-medium");
  EXPECT_EQ(*h.semibold, "inter-semibold");
  EXPECT_EQ(*h.bold, "inter-bold");
  EXPECT_EQ(h.bold.get(), family_name().bold.get());
  EXPECT_EQ(*icon_family_name(), "icons");
  EXPECT_EQ(icon_family_name().get(), icon_family_name().get());
}

TEST(Fonts, InstallingTheEmbeddedFontsLogsTheSummary) {
  // Has to exist before install_fonts runs, or the summary record would be missed.
  tarlumen::testing::LogCapture capture;
  ui::Context context;
  ui::install_fonts(context);
  const auto& r = capture.once("fonts installed");
  EXPECT_EQ(r.target, "tarlumen_app::theme::fonts");
  EXPECT_EQ(r.field("families"), "6");
  // The variable Inter we embed (601,792 bytes) and lucide-static 1.94.0 (1,075,220 bytes).
  EXPECT_EQ(r.field("bytes"), std::to_string(embedded_inter().size() + embedded_icons().size()));
  EXPECT_EQ(embedded_icons().size(), 1075220U);
  EXPECT_EQ(r.field("inter"), "true");
  EXPECT_EQ(r.field("icons"), "true");
  EXPECT_EQ(capture.count("the Inter font is not usable, falling back to the built-in font"), 0U);
  EXPECT_EQ(capture.count("the icon font is not usable, icons will be drawn as empty boxes"), 0U);
  EXPECT_EQ(context.font_definitions(), font_definitions(embedded_inter(), embedded_icons()).definitions);
  // The atlas bakes it: Cyrillic, the typographic characters and the icons are there.
  context.prepare_frame();
  ImFont* text = context.atlas().font(theme::Family::Semibold, 16.0F);
  ASSERT_NE(text, nullptr);
  for (ImWchar c : {u'Ж', u'ё', u'\u2212', u'\u2013', u'\u2014', u'\u2026', u'\u00b7', u'\u2022', u'\u00b1',
                    u'\u00d7', u'\u00ab', u'\u00bb', u'\ufffd'}) {
    // The NoFallback lookup returns null for an absent glyph, where the plain one would hand back
    // the replacement glyph and hide the gap.
    EXPECT_NE(text->FindGlyphNoFallback(c), nullptr) << std::hex << int(c);
  }
  ImFont* icons = context.atlas().font(theme::Family::Icons, 18.0F);
  ASSERT_NE(icons, nullptr);
  EXPECT_NE(icons->FindGlyphNoFallback(std::to_underlying(Icon::triangle_alert)), nullptr);
  // An icon first drawn in a frame is baked before the next one.
  EXPECT_EQ(icons->FindGlyphNoFallback(0xE8E8), nullptr);
  // These three bytes are the UTF-8 form of U+E8E8, the code point just found missing.
  context.atlas().note_text(icons, "\xee\xa3\xa8");
  context.prepare_frame();
  // Fetches the font again instead of reusing `icons`, so the check doesn't depend on the earlier
  // pointer after another prepare_frame.
  EXPECT_NE(context.atlas().font(theme::Family::Icons, 18.0F)->FindGlyphNoFallback(0xE8E8), nullptr);
}

}  // namespace
}  // namespace tarlumen::app::theme
