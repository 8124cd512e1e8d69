// Quick key taps on a real (hidden) window: a key pressed and released between two frames
// (on-screen keyboards, remote desktops, a loaded machine) still acts once. The events go
// into the window system's queue as a keyboard would put them, then the shell runs frames.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>

#include "app_window_support.hpp"
#include "screens/library/screen.hpp"
#include "screens/wizard/wizard_screen.hpp"

namespace tarlumen::app {
namespace {

using gallery_test::AppWindow;

void push_key(SDL_Scancode code, bool down, std::uint16_t mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

// Pressed and released before the next frame.
void tap(SDL_Scancode code, std::uint16_t mod = KMOD_NONE) {
  push_key(code, true, mod);
  push_key(code, false, mod);
}

void push_text(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
  SDL_PushEvent(&e);
}

void frames(AppWindow& w, int n) {
  for (int i = 0; i < n; ++i) w.window->run_frame(*w.handler);
}

std::unique_ptr<AppWindow> window_with_profile(bool wizard_done) {
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  auto w = gallery_test::open_app_window([&](storage::Storage& db) {
    gallery_test::add_profile_with_settings(
        db, std::string(R"({"lang": "en", "wizard_done": )") + (wizard_done ? "true" : "false") + "}");
  });
  if (w) {
    w->still_audio();
    frames(*w, 4);
  }
  return w;
}

TEST(QuickKeys, EnterTappedBetweenFramesActivatesTheFocusedButton) {
  auto w = window_with_profile(false);
  ASSERT_TRUE(w);
  auto* wizard = dynamic_cast<screens::wizard::WizardScreen*>(w->app().current.screen.get());
  ASSERT_NE(wizard, nullptr);
  ASSERT_EQ(wizard->step, screens::wizard::WizardStep::Microphone);
  tap(SDL_SCANCODE_RETURN);
  frames(*w, 3);
  EXPECT_NE(wizard->step, screens::wizard::WizardStep::Microphone) << "the first Enter goes to the next step";
}

TEST(QuickKeys, BackspaceAndCtrlATappedBetweenFramesEditTheSearchField) {
  auto w = window_with_profile(true);
  ASSERT_TRUE(w);
  w->app().navigate(Navigation::reset(ScreenId::Library));
  frames(*w, 3);
  auto* library = dynamic_cast<screens::library::LibraryScreen*>(w->app().current.screen.get());
  ASSERT_NE(library, nullptr);
  push_text("abcde");
  frames(*w, 2);
  ASSERT_EQ(library->query, "abcde") << "the search field has the focus";
  // Each BackSpace tapped between two frames takes one character.
  for (int i = 0; i < 3; ++i) {
    tap(SDL_SCANCODE_BACKSPACE);
    frames(*w, 1);
  }
  frames(*w, 2);
  EXPECT_EQ(library->query, "ab");
  // Ctrl+A, every key released before the next frame, selects all: typing replaces it.
  push_key(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
  tap(SDL_SCANCODE_A, KMOD_LCTRL);
  push_key(SDL_SCANCODE_LCTRL, false);
  frames(*w, 4);
  push_text("x");
  frames(*w, 2);
  EXPECT_EQ(library->query, "x");
}

}  // namespace
}  // namespace tarlumen::app
