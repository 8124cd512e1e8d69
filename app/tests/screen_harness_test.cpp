// The screen harness itself: a real screen draws through the App's pass into the recording
// painter, inside the central panel of the window size set, with the fake audio service.
#include <gtest/gtest.h>

#include "tarlumen/app_testing/screen_harness.hpp"

namespace tarlumen::app {
namespace {

using testing::ScreenHarness;

TEST(ScreenHarness, DrawsTheCurrentScreenInsideTheCentralPanel) {
  ScreenHarness h;
  h.start();
  ASSERT_NE(h.app->audio, nullptr);
  EXPECT_EQ(h.audio->starts, 1);
  h.open(ScreenId::Tuner);  // without voice frames its frames draw the same shapes
  h.frame();

  ASSERT_EQ(h.host->panels.size(), 1u);
  EXPECT_EQ(h.host->panels.back(), (ui::Rect{{24.0F, 24.0F}, {1256.0F, 696.0F}}));
  const ui::Shape* title = h.find_text("Тюнер");
  ASSERT_NE(title, nullptr);
  EXPECT_GE(title->rect.min.x, 24.0F);
  EXPECT_EQ(h.host->status_chips, 1);
  EXPECT_EQ(h.app->audio_status.mic, MicStatus::Ready);

  // Each frame holds only its own shapes and moves the clock by one step.
  const std::size_t shapes = h.painter.shapes.size();
  const auto before = h.clock_now;
  h.frame();
  EXPECT_EQ(h.painter.shapes.size(), shapes);
  EXPECT_EQ(h.clock_now - before, h.step);
  EXPECT_EQ(h.app->window.last_frame_at, h.clock_now);
}

TEST(ScreenHarness, WindowSizeAudioStateAndTheChipReachTheScreen) {
  ScreenHarness h({960.0F, 540.0F});
  h.start();
  h.open(ScreenId::Progress);
  h.frame();
  EXPECT_EQ(h.host->panels.back(), (ui::Rect{{24.0F, 24.0F}, {936.0F, 516.0F}}));
  h.set_window_size({640.0F, 480.0F});
  h.frame();
  EXPECT_EQ(h.host->panels.back(), (ui::Rect{{24.0F, 24.0F}, {616.0F, 456.0F}}));

  h.audio->analysis_running = false;
  h.frame();
  EXPECT_EQ(h.app->audio_status.mic, MicStatus::NoDevice);

  // The header chip's request opens the settings on the audio section.
  h.host->chip_asks_settings = true;
  h.frame();
  EXPECT_EQ(h.app->current_id(), ScreenId::Settings);
}

TEST(ScreenHarness, AFailedAudioStartLeavesNoPort) {
  ScreenHarness h;
  h.audio->start_error = "no devices";
  h.start();
  EXPECT_EQ(h.app->audio, nullptr);
  h.open(ScreenId::Progress);
  h.frame();
  EXPECT_EQ(h.app->audio_status.mic, MicStatus::Error);
  ASSERT_EQ(h.host->toasts.size(), 1u);
  EXPECT_EQ(h.host->toasts[0].first, ToastLevel::Error);
}

}  // namespace
}  // namespace tarlumen::app
