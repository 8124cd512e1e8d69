// Frame input collection: key presses with repeats, and close requests reaching the next frame.
#include <gtest/gtest.h>

#include "shell/frame_input.hpp"
#include "shell/shell.hpp"

namespace tarlumen::app::shell {
namespace {

TEST(FrameInput, CountsPressesAndRepeatsButNotReleases) {
  InputCollector c;
  c.key({Key::F3, 0, true, false});
  c.key({Key::F3, 0, false, false});
  c.key({Key::F3, 0, true, false});
  c.key({Key::Left, 0, true, false});
  c.key({Key::Left, 0, true, true});  // repeat
  c.key({Key::Left, 0, true, true});
  const FrameInput in = c.take_frame(false, false, true, 0.016);
  EXPECT_EQ(in.presses(Key::F3), 2);
  EXPECT_EQ(in.presses(Key::Left), 3);
  EXPECT_FALSE(in.pressed(Key::F11));
  EXPECT_EQ(c.take_frame(false, false, true, 0.016).keys.size(), 0U);  // each event once
}

TEST(FrameInput, CloseCommandSurfacesAsCloseRequestInTheNextFrame) {
  InputCollector c;
  const FrameInput frame1 = c.take_frame(false, false, true, 0.0);
  EXPECT_FALSE(frame1.close_requested);
  c.command(ViewportCommand::fullscreen(true));
  c.command(ViewportCommand::close());  // sent while frame 1 runs
  EXPECT_TRUE(c.pending());
  const auto commands = c.take_commands();
  ASSERT_EQ(commands.size(), 1U);  // the window carries out full screen; close waits for the frame
  EXPECT_EQ(commands[0].kind, ViewportCommand::Kind::Fullscreen);
  const FrameInput frame2 = c.take_frame(true, false, false, 0.0);
  EXPECT_TRUE(frame2.close_requested);
  EXPECT_TRUE(frame2.minimized);
  EXPECT_FALSE(c.take_frame(false, false, true, 0.0).close_requested);
  // A close from the window system (title bar, SIGTERM) takes the same way.
  c.close();
  EXPECT_TRUE(c.take_frame(false, false, true, 0.0).close_requested);
}

TEST(OpenLink, OnlyWebLinksAreOpened) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "", "https://x\n-e"}) {
    EXPECT_FALSE(open_link(url)) << url;
  }
}

}  // namespace
}  // namespace tarlumen::app::shell
