// The choice list opens on a click and hands back the option chosen from it, by pointer or by
// keyboard starting at the current choice; disabled it only shows its value. The slider's
// width and integer mode.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "kit/widgets/access.hpp"
#include "kit/widgets/choice_list.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "theme/palette.hpp"
#include "ui/colour.hpp"
#include "kit_harness.hpp"

namespace tarlumen::app {
namespace {

using ui::Vec2;

// Between frames: whether a list is open (the toolkit's popup stack).
bool list_open() { return ImGui::GetCurrentContext()->OpenPopupStack.Size > 0; }

const std::vector<std::string> kOptions{"no shift", "every repeat", "every 2 repeats", "every 3 repeats"};

struct ChoiceRun {
  testing_kit::Harness h;
  kit::AccessRecorder access;
  std::optional<std::size_t> selected = 2;
  bool enabled = true;
  std::vector<std::size_t> chosen;
  ui::Response box;

  std::function<void(ui::Ui&)> body() {
    return [this](ui::Ui& ui) {
      ui.disabled(!enabled, [&](ui::Ui& area) {
        const std::string shown = selected ? kOptions[*selected] : "";
        if (const auto c = kit::choice_list(area, {"exercise_shift", shown, kOptions, selected, 180.0F})) {
          chosen.push_back(*c);
          selected = *c;
        }
      });
    };
  }
};

TEST(ChoiceList, ShowsItsValueAndOpensOnAClick) {
  ChoiceRun run;
  run.h.frame(run.body());
  const kit::AccessInfo* info = run.access.find("exercise_shift");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->rect.size(), (Vec2{180.0F, 36.0F}));
  EXPECT_TRUE(info->enabled);
  bool shown = false;
  for (const ui::Shape& s : run.h.painter.shapes) shown = shown || s.text == "every 2 repeats";
  EXPECT_TRUE(shown);
  const Vec2 centre = info->rect.center();

  // Opened: the list starts on the current choice, Down moves to the next and Enter takes it.
  run.h.click(centre, run.body());
  EXPECT_TRUE(list_open());
  run.h.frame(run.body(), {shell::Key::Down});
  run.h.frame(run.body(), {shell::Key::Enter});
  run.h.frame(run.body());
  EXPECT_EQ(run.chosen, (std::vector<std::size_t>{3}));
  EXPECT_FALSE(list_open());
  // Space picks as well.
  run.h.click(centre, run.body());
  run.h.frame(run.body(), {shell::Key::Up});
  run.h.frame(run.body(), {shell::Key::Space});
  run.h.frame(run.body());
  EXPECT_EQ(run.chosen, (std::vector<std::size_t>{3, 2}));
  EXPECT_FALSE(list_open());
}

TEST(ChoiceList, TheOpenListKeepsItsTextOffTheEdgesAndTheSelectedItemReadable) {
  ChoiceRun run;
  run.h.frame(run.body());
  run.h.click(run.access.find("exercise_shift")->rect.center(), run.body());
  run.h.frame(run.body());
  ASSERT_TRUE(list_open());
  ImGuiWindow* list = ImGui::GetCurrentContext()->OpenPopupStack[0].Window;
  ASSERT_NE(list, nullptr);
  // The kit's menu margin inside the frame, also under the last item.
  EXPECT_EQ(list->WindowPadding.x, 8.0F);
  EXPECT_EQ(list->WindowPadding.y, 8.0F);
  // The selected item's text is drawn in on_accent over the accent fill.
  const theme::Palette p = theme::Palette::for_theme(Theme::Dark);
  const ImU32 on_accent = ui::pack_rgba(ui::to_straight(p.on_accent));
  const ImU32 text = ui::pack_rgba(ui::to_straight(p.text));
  int on_accent_vertices = 0;
  int text_vertices = 0;
  for (const ImDrawVert& v : list->DrawList->VtxBuffer) {
    on_accent_vertices += v.col == on_accent ? 1 : 0;
    text_vertices += v.col == text ? 1 : 0;
  }
  EXPECT_GT(on_accent_vertices, 0);
  EXPECT_GT(text_vertices, 0);  // the other items
}

TEST(ChoiceList, DisabledItDoesNotOpen) {
  ChoiceRun run;
  run.enabled = false;
  run.h.frame(run.body());
  const kit::AccessInfo* info = run.access.find("exercise_shift");
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->enabled);
  run.h.click(info->rect.center(), run.body());
  run.h.frame(run.body(), {shell::Key::Enter});
  EXPECT_FALSE(list_open());
  EXPECT_TRUE(run.chosen.empty());
}

TEST(ThemedSlider, WidthAndIntegerMode) {
  float v = 4.0F;
  kit::Slider s{.value = v, .min = 1.0F, .max = 12.0F, .step = 0.0F, .prefix = "", .suffix = "", .decimals = 2,
                .id = "repetitions",
                .width = 140.0F, .integer = true};
  EXPECT_FLOAT_EQ(kit::slider_snap(s, 4.4F), 4.0F);
  EXPECT_FLOAT_EQ(kit::slider_snap(s, 4.6F), 5.0F);
  EXPECT_FLOAT_EQ(kit::slider_snap(s, 40.0F), 12.0F);
  EXPECT_EQ(kit::slider_value_text(s, Language::En), "4");
  testing_kit::Harness h;
  ui::Response r;
  const auto body = [&](ui::Ui& ui) { r = kit::themed_slider(ui, s, Language::En); };
  h.frame(body);
  EXPECT_EQ(r.rect.width(), 140.0F);
  h.focus(r.id);
  h.frame(body);
  h.frame(body, {shell::Key::Right, shell::Key::Right});  // one whole step each
  EXPECT_FLOAT_EQ(v, 6.0F);
}

}  // namespace
}  // namespace tarlumen::app
