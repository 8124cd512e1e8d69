// Notification queue rules (push, refresh, expiry) and where and how the toasts are drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "shell/toasts.hpp"
#include "ui/recording_painter.hpp"
#include "ui/theme.hpp"
#include "ui_headless.hpp"

namespace tarlumen::app {
namespace {

using namespace std::chrono_literals;
using Clock = shell::Toasts::Clock;

const Clock::time_point t0 = Clock::time_point(100s);

std::vector<std::string> texts(const shell::Toasts& t) {
  std::vector<std::string> out;
  for (const shell::Toast& x : t.queue()) out.push_back(x.text);
  return out;
}

TEST(Toasts, SameKindAndTextRefreshesWithoutReordering) {
  shell::Toasts t;
  t.push(shell::ToastKind::Error, "a", t0);
  t.push(shell::ToastKind::Info, "b", t0 + 1s);
  t.push(shell::ToastKind::Error, "a", t0 + 3s);
  EXPECT_EQ(texts(t), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(t.queue().front().time, t0 + 3s);
  // The 5 s of the refreshed toast start from the second post.
  t.expire(t0 + 6s);
  EXPECT_EQ(texts(t), (std::vector<std::string>{"a"}));
  EXPECT_EQ(*t.expire(t0 + 7s), 1s);
  // The same text as another kind is another toast; texts compare byte for byte.
  t.push(shell::ToastKind::Info, "a", t0 + 7s);
  t.push(shell::ToastKind::Info, "A", t0 + 7s);
  EXPECT_EQ(t.queue().size(), 3U);
}

TEST(Toasts, AtMostFourAndTheOldestGoesFirst) {
  shell::Toasts t;
  for (int i = 0; i < 4; ++i) t.push(shell::ToastKind::Info, std::to_string(i), t0 + std::chrono::seconds(i));
  t.push(shell::ToastKind::Info, "0", t0 + 4s);  // a refresh never drops one
  EXPECT_EQ(texts(t), (std::vector<std::string>{"0", "1", "2", "3"}));
  t.push(shell::ToastKind::Error, "4", t0 + 4s);
  EXPECT_EQ(texts(t), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(Toasts, ExpiryAtExactlyFiveSeconds) {
  shell::Toasts t;
  EXPECT_FALSE(t.expire(t0).has_value());
  t.push(shell::ToastKind::Info, "old", t0);
  t.push(shell::ToastKind::Info, "young", t0 + 1ms);
  t.push(shell::ToastKind::Info, "future", t0 + 60s);  // a time after now stays
  const auto left = t.expire(t0 + 5s);
  EXPECT_EQ(texts(t), (std::vector<std::string>{"young", "future"}));
  EXPECT_EQ(*left, 1ms);  // 4.999 s old: drawn, repaint after 1 ms
  t.expire(t0 + 5s + 1ms);
  EXPECT_EQ(texts(t), (std::vector<std::string>{"future"}));
}

TEST(Toasts, TextColumnWidth) {
  struct Case {
    float left, right, width;
  };
  const Case cases[] = {{0, 1280, 360}, {0, 400, 328}, {0, 72, 0}, {0, 50, 0}, {0.01F, 100.02F, 28.03125F},
                        {10.0F, 442.0F, 360}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(shell::toast_text_width(c.left, c.right), c.width) << c.right;
}

TEST(Toasts, DrawnInTheBottomRightNewestLowest) {
  shell::Toasts t;
  t.push(shell::ToastKind::Info, "saved", t0);
  t.push(shell::ToastKind::Error, "failed", t0);
  ui::RecordingPainter painter;
  const theme::Palette p = theme::Palette::for_theme(Theme::Light);
  t.paint(painter, {{0, 0}, {1280, 720}}, p);

  const auto fills = painter.of_kind(ui::ShapeKind::RectFilled);
  const auto outlines = painter.of_kind(ui::ShapeKind::RectStroke);
  ASSERT_EQ(fills.size(), 2U);
  ASSERT_EQ(outlines.size(), 2U);
  for (const auto& f : fills) {
    EXPECT_EQ(f.colour, p.raised);
    EXPECT_EQ(f.radius, 12.0F);
    EXPECT_EQ(f.rect.max.x, 1280 - 24);
    EXPECT_EQ(f.rect.width(), 360 + 24);
    // The taller of glyph row and text row (recording model: 1.2 x size) plus 8 px above and below.
    EXPECT_NEAR(f.rect.height(), 18.0F * 1.2F + 16.0F, 1e-3);
  }
  EXPECT_NEAR(fills[1].rect.max.y, 720 - 24, 1e-3);                  // the newest next to the corner
  EXPECT_NEAR(fills[1].rect.min.y - fills[0].rect.max.y, 8.0F, 1e-3);  // 8 px apart
  EXPECT_EQ(outlines[0].stroke, (theme::Stroke{1.0F, p.border_strong}));
  EXPECT_EQ(outlines[1].stroke, (theme::Stroke{1.0F, p.error}));

  const auto glyphs = painter.of_kind(ui::ShapeKind::Text);
  ASSERT_EQ(glyphs.size(), 4U);
  EXPECT_EQ(glyphs[0].text, "\xee\x83\xb9");  // U+E0F9 info
  EXPECT_EQ(glyphs[0].family, ui::Family::Icons);
  EXPECT_EQ(glyphs[0].size, 18.0F);
  EXPECT_EQ(glyphs[0].colour, p.text_muted);
  EXPECT_EQ(glyphs[0].rect.min, (ui::Vec2{fills[0].rect.min.x + 12, fills[0].rect.min.y + 8}));
  EXPECT_EQ(glyphs[1].text, "saved");
  EXPECT_EQ(glyphs[1].colour, p.text);
  EXPECT_EQ(glyphs[1].rect.min.x, glyphs[0].rect.max.x + 8);
  EXPECT_EQ(glyphs[2].text, "\xee\x86\x93");  // U+E193 alert-triangle
  EXPECT_EQ(glyphs[2].colour, p.error);
}

TEST(Toasts, ShowAsksForARepaintWhenTheNextOneRunsOut) {
  testing::HeadlessUi h;
  int calls = 0;
  std::chrono::milliseconds delay{-1};
  const Repaint repaint([&](std::chrono::milliseconds d) {
    ++calls;
    delay = d;
  });
  shell::Toasts t;
  h.frame([&](ui::Ui&) { t.show(h.context, repaint); });
  EXPECT_EQ(calls, 0);  // nothing queued: nothing drawn, no repaint
  t.push(shell::ToastKind::Info, "x", Clock::now() - 4s);
  h.frame([&](ui::Ui&) { t.show(h.context, repaint); });
  EXPECT_EQ(calls, 1);
  EXPECT_GT(delay, 900ms);
  EXPECT_LE(delay, 1000ms);
}

}  // namespace
}  // namespace tarlumen::app
