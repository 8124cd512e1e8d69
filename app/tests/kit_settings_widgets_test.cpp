// The kit pieces the settings screen added: a two-way segmented toggle, the slider's value
// formatter and typed entry, and the collapsing header keyed by a fixed id.
#include <gtest/gtest.h>

#include <imgui.h>

#include "kit/widgets/collapsing.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "kit_harness.hpp"
#include "screens/settings/values.hpp"

namespace tarlumen::app {
namespace {

TEST(SegmentedToggleTwoWay, LayoutKeysAndClicks) {
  // Two segments of 112 px and 6 px more need 230 px. That fits in 600, but not in 150, where the
  // segments are stacked.
  const kit::SegmentLayout wide = kit::segmented_layout(600.0F, 80.0F, 0.0F, 2);
  EXPECT_TRUE(wide.horizontal);
  EXPECT_FLOAT_EQ(wide.size.x, 2.0F * 112.0F + 6.0F);
  const kit::SegmentLayout narrow = kit::segmented_layout(150.0F, 80.0F, 0.0F, 2);
  EXPECT_FALSE(narrow.horizontal);
  EXPECT_FLOAT_EQ(narrow.size.y, 66.0F);
  EXPECT_EQ(kit::arrow_candidate(0, 0, 3, 2), 1);  // stops at the second
  EXPECT_EQ(kit::activation_candidate(1, 2), 0);   // wraps

  testing_kit::Harness h;
  std::uint8_t lang = 0;
  const auto body = [&](ui::Ui& ui) {
    // The array has room for three segments, and the last argument says that two are in use. The
    // toggle writes the choice into lang, so it can be built anew each frame.
    const kit::SegmentedToggle toggle{"Language", lang, {{{0, "Русский"}, {1, "English"}, {}}}, 0.0F, 2};
    toggle.show(ui);
  };
  h.frame(body);
  // This points into the shapes recorded for the last frame, so it is used only to aim the click
  // and not after further frames have run.
  const ui::Shape* english = nullptr;
  for (const ui::Shape& s : h.painter.shapes) {
    if (s.text == "English") english = &s;
  }
  ASSERT_NE(english, nullptr);
  h.click(english->rect.center(), body);
  EXPECT_EQ(lang, 1);
  // Only two segments are drawn: no third label, and nothing to the right of "English".
  int labels = 0;
  for (const ui::Shape& s : h.painter.shapes) labels += s.kind == ui::ShapeKind::Text;
  EXPECT_EQ(labels, 2);
}

TEST(SliderTypedEntry, AcceptsWhatTheParserReadsWithinTheRange) {
  struct Case {
    const char* typed;
    float expected;
    bool changed;
  };
  // Numbers outside the range are clamped and still count as a change: "400" is 4.0, held at 1.5,
  // and "-20" ends at 0. Text that gives no usable number leaves the gain at 1.0 and reports no
  // change.
  const Case cases[] = {{"75 %", 0.75F, true}, {"75%%", 0.75F, true}, {"abc", 1.0F, false},
                        {"nan", 1.0F, false},  {"400", 1.5F, true},   {"-20", 0.0F, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing_kit::Harness h;
    float gain = 1.0F;
    ui::Response r;
    const auto body = [&](ui::Ui& ui) {
      kit::Slider slider{gain, 0.0F, 1.5F, 0.05F, {}, {}, 0, "gain", {}};
      slider.format = [](float v) { return screens::settings::percent_format(v); };
      slider.parse = [](std::string_view t) { return screens::settings::percent_parse(t); };
      r = kit::themed_slider(ui, slider, Language::En);
    };
    h.frame(body);
    const ui::Shape* value = nullptr;
    for (const ui::Shape& s : h.painter.shapes) {
      // The starting gain of 1.0 is found by its formatted text, so this string has to match what
      // percent_format writes.
      if (s.text == "100 %") value = &s;
    }
    ASSERT_NE(value, nullptr);
    h.click(value->rect.center(), body);
    h.frame(body);  // the field takes the keyboard
    h.frame(body);
    ImGuiIO& io = ImGui::GetIO();
    // The cast keeps a byte above 127 from turning negative and then into a huge code point. The
    // characters are queued and read by the next frame, so Enter is sent one frame later, when the
    // field already holds the text.
    for (const char* p = c.typed; *p != '\0'; ++p) io.AddInputCharacter(static_cast<unsigned char>(*p));
    h.frame(body);
    bool changed = false;
    h.frame(body, {shell::Key::Enter});
    // The change is read from the frame that received Enter, the one in which the entry is
    // committed.
    changed = r.changed;
    EXPECT_FLOAT_EQ(gain, c.expected);
    EXPECT_EQ(changed, c.changed);
  }
}

TEST(CollapsingHeader, ClosedAtFirstAndRememberedByItsId) {
  testing_kit::Harness h;
  // It starts as true so that the first check proves the header returned false. The state between
  // frames is kept under the id, not in this variable, which each frame overwrites.
  bool open = true;
  const auto body = [&](ui::Ui& ui) { open = kit::collapsing_header(ui, "license_inter", "Inter typeface"); };
  h.frame(body);
  EXPECT_FALSE(open);
  h.click({40.0F, 18.0F}, body);
  EXPECT_TRUE(open);
  h.frame(body);
  EXPECT_TRUE(open);
  h.click({40.0F, 18.0F}, body);
  EXPECT_FALSE(open);
}

}  // namespace
}  // namespace tarlumen::app
