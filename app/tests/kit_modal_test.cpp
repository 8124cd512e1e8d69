// Modal dialogs and the spinner, headless: the dialog's geometry, what closes it, the order of
// nested dialogs, and the spinner's arc.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "kit/widgets/buttons.hpp"
#include "kit/widgets/modal_dialog.hpp"
#include "kit/widgets/spinner.hpp"
#include "ui/toolkit.hpp"
#include "kit_harness.hpp"

namespace tarlumen::app {
namespace {

using ui::Rect;
using ui::Vec2;

// The window keeps 96 px free, so 656 - 96 = 560 is the narrowest window that still gives the full
// width. At 655 the result drops to 559, and at 50 the difference of -46 is held at 0.
TEST(ModalDialog, ContentWidthIsFixedButLeaves96Px) {
  struct Case {
    float width, window, want;
  };
  for (const Case c : {Case{560, 1280, 560}, {560, 656, 560}, {560, 655, 559}, {560, 600, 504}, {560, 50, 0}}) {
    EXPECT_FLOAT_EQ(kit::dialog_content_width(c.width, c.window), c.want) << c.window;
  }
}

// The callback from body() captures this, so a run must stay in place and outlive its frames. Each
// frame overwrites the responses, which means the checks see only the last frame drawn.
struct DialogRun {
  testing_kit::Harness h{Theme::Dark, {1280.0F, 720.0F}};
  kit::ModalResponse outer, inner;
  float body_width = 0.0F;
  bool nested = false;
  bool ask_close = false;

  // The callbacks keep no state of their own, so calling body() anew for each frame is the same as
  // reusing one. Flags such as nested and ask_close take effect on the next frame.
  std::function<void(ui::Ui&)> body() {
    return [this](ui::Ui& ui) {
      outer = kit::modal_dialog(ui, "outer", 560.0F, [this](ui::Ui& d) {
        body_width = d.available_width();
        d.allocate_exact_size({100.0F, 200.0F});
        if (ask_close) kit::close_dialog(d);
      });
      // The inner dialog is declared after the outer one has returned, beside it and not inside
      // its contents. That order makes it the topmost.
      if (nested) inner = kit::modal_dialog(ui, "inner", 300.0F, [](ui::Ui& d) { d.allocate_exact_size({10.0F, 50.0F}); });
    };
  }
};

TEST(ModalDialog, CentredFrameWithMargin) {
  DialogRun run;
  run.h.frame(run.body());
  run.h.frame(run.body());
  EXPECT_FLOAT_EQ(run.body_width, 560.0F);
  // 560 + 2 x 24 wide, 200 + 2 x 24 high, centred in 1280 x 720.
  EXPECT_EQ(run.outer.content.rect, Rect::from_min_size({336.0F, 236.0F}, {608.0F, 248.0F}));
  // The backdrop covers the window in black at alpha 100.
  bool backdrop = false;
  // The match is on the exact rectangle and colour, so a backdrop that misses the window by even
  // one pixel leaves the flag false.
  for (const ui::Shape& s : run.h.painter.shapes) {
    backdrop |= s.kind == ui::ShapeKind::RectFilled && s.rect == Rect{{0, 0}, {1280, 720}} && s.colour == kit::kDialogBackdrop;
  }
  EXPECT_TRUE(backdrop);
  EXPECT_FALSE(kit::clicked_or_escape(run.outer));
}

TEST(ModalDialog, WhatCloses) {
  {
    DialogRun run;
    run.h.frame(run.body());
    run.h.frame(run.body());
    // The frame starts at (336, 236), so (20, 20) falls on the backdrop.
    run.h.click({20.0F, 20.0F}, run.body());
    EXPECT_TRUE(run.outer.backdrop.clicked);
    EXPECT_TRUE(kit::clicked_or_escape(run.outer));
  }
  {
    DialogRun run;
    run.h.frame(run.body());
    run.h.frame(run.body());
    run.h.click({640.0F, 360.0F}, run.body());  // inside the frame
    EXPECT_FALSE(kit::clicked_or_escape(run.outer));
  }
  {
    DialogRun run;
    run.h.frame(run.body());
    run.h.frame(run.body());
    run.h.frame(run.body(), {ui::Key::Escape});
    EXPECT_TRUE(kit::clicked_or_escape(run.outer));
    run.h.frame(run.body());
    EXPECT_FALSE(kit::clicked_or_escape(run.outer));  // only in the frame of the press
  }
  {
    DialogRun run;
    run.ask_close = true;
    // A close asked for by the contents shows in the response of the same frame, so one frame is
    // enough here.
    run.h.frame(run.body());
    EXPECT_TRUE(run.outer.close_asked);
    EXPECT_TRUE(kit::clicked_or_escape(run.outer));
  }
}

TEST(ModalDialog, EscapeGoesToTheTopmostOnly) {
  DialogRun run;
  run.nested = true;
  run.h.frame(run.body());
    run.h.frame(run.body());
  // Both dialogs see the same key press. Only the topmost flag decides which one closes, so one
  // Escape never closes two levels at once.
  run.h.frame(run.body(), {ui::Key::Escape});
  EXPECT_FALSE(run.outer.topmost);
  EXPECT_TRUE(run.inner.topmost);
  EXPECT_FALSE(kit::clicked_or_escape(run.outer));
  EXPECT_TRUE(kit::clicked_or_escape(run.inner));
}

TEST(ModalDialog, EscapeBelongsToAnOpenPopup) {
  // The response is filled by hand because the rule depends on its fields alone. Escape counts for
  // a topmost dialog until popup_was_open is set, and then the press is the popup's.
  kit::ModalResponse r;
  r.escape_pressed = true;
  r.topmost = true;
  EXPECT_TRUE(kit::clicked_or_escape(r));
  r.popup_was_open = true;
  EXPECT_FALSE(kit::clicked_or_escape(r));
}

// The control a dialog gives the focus on its first frame keeps it: Enter acts on it, not on
// the dialog's first button.
TEST(ModalDialog, EnterActsOnTheControlGivenTheFocus) {
  testing_kit::Harness h{Theme::Dark, {1280.0F, 720.0F}};
  int first = 0;
  int second = 0;
  bool give_focus = true;
  const auto body = [&](ui::Ui& ui) {
    kit::modal_dialog(ui, "focus", 380.0F, [&](ui::Ui& d) {
      kit::IconButton button;
      button.label = "First";
      if (kit::icon_button(d, button).clicked) ++first;
      button.label = "Second";
      const ui::Response r = kit::icon_button(d, button);
      // The id is known only once the button has been drawn. The exchange hands over the focus on
      // the first frame only; repeating it each frame would hide a dialog that takes the focus
      // back.
      if (std::exchange(give_focus, false)) ui::inject_focus(r.id);
      if (r.clicked) ++second;
    });
  };
  h.frame(body);
  h.frame(body);
  h.frame(body, {shell::Key::Enter});
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST(Spinner, ArcAndSize) {
  const Rect box = Rect::from_min_size({0.0F, 0.0F}, {24.0F, 24.0F});
  const auto points = kit::spinner_points(box, 0.25);
  ASSERT_EQ(points.size(), 20U);
  // The centre of a 24 px box is (12, 12), and each point lies 10 px from it, 2 px inside the box.
  for (const Vec2 p : points) EXPECT_NEAR(std::hypot(p.x - 12.0F, p.y - 12.0F), 10.0F, 1e-4);
  // It turns with time.
  EXPECT_NE(kit::spinner_points(box, 0.5)[0].x, points[0].x);

  testing_kit::Harness h;
  float default_size = 0.0F;
  float sized = 0.0F;
  h.frame([&](ui::Ui& ui) {
    default_size = kit::spinner(ui).rect.width();
    sized = kit::spinner(ui, 18.0F).rect.height();
  });
  EXPECT_FLOAT_EQ(default_size, 36.0F);
  EXPECT_FLOAT_EQ(sized, 18.0F);
  // Taking the request also clears it, so the second call returns false although the spinner was
  // drawn.
  EXPECT_TRUE(h.ctx.take_animation_request());
  EXPECT_FALSE(h.ctx.take_animation_request());
}

}  // namespace
}  // namespace tarlumen::app
