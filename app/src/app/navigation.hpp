// The screen stack's vocabulary: what a screen is to the application (`Screen`), how a frame
// asks to move between screens (`Navigation`) and the entries of the stack.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "app/screen_id.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app {

class App;

namespace ui {
class Ui;
}

enum class NavKind : std::uint8_t { None = 0, Open = 1, Replace = 2, Close = 3, BackTo = 4, Reset = 5, Section = 6 };

// One request per frame. `argument` is the song id for pre_start and meaningless otherwise.
struct Navigation {
  NavKind kind = NavKind::None;
  ScreenId id = ScreenId::MainMenu;
  std::int64_t argument = 0;

  static constexpr Navigation none() { return {}; }
  static constexpr Navigation open(ScreenId id, std::int64_t argument = 0) { return {NavKind::Open, id, argument}; }
  static constexpr Navigation replace(ScreenId id, std::int64_t argument = 0) {
    return {NavKind::Replace, id, argument};
  }
  static constexpr Navigation close() { return {NavKind::Close, ScreenId::MainMenu, 0}; }
  static constexpr Navigation back_to(ScreenId id, std::int64_t argument = 0) {
    return {NavKind::BackTo, id, argument};
  }
  static constexpr Navigation reset(ScreenId id, std::int64_t argument = 0) { return {NavKind::Reset, id, argument}; }
  static constexpr Navigation section(ScreenId id) { return {NavKind::Section, id, 0}; }

  bool operator==(const Navigation&) const = default;
};

// The area a screen draws into this frame. Headless frames (tests, hidden passes) carry no
// drawing surface, so a screen draws only when `ui` is set.
struct ScreenRegion {
  ui::Ui* ui = nullptr;
};

// Every screen object. Screens never change the stack themselves: they return a Navigation
// and App::navigate carries it out.
class Screen {
 public:
  virtual ~Screen() = default;
  // Every drawn frame while current.
  virtual Navigation ui(ScreenRegion& region, App& app) = 0;
  // Every hidden frame (window minimized or occluded) while current.
  virtual Navigation logic(App&) { return Navigation::none(); }
  // Each time the screen becomes current.
  virtual void on_enter(App& app) = 0;
  // Each time it stops being current while it still exists, and when the window closes.
  virtual void on_exit(App&) {}
  // Escape that nothing else took: true when the screen consumed it, false asks for Close.
  virtual bool on_escape() { return false; }
  // The user asked for the screen that is already current.
  virtual void reactivate(App&) {}
};

struct ScreenEntry {
  ScreenId id = ScreenId::MainMenu;
  std::int64_t argument = 0;
  std::unique_ptr<Screen> screen;
};

// Pre-start screens are told apart by their song; every other screen is unique by its id.
constexpr bool matches(ScreenId entry_id, std::int64_t entry_argument, ScreenId id, std::int64_t argument) {
  return entry_id == id && (id != ScreenId::PreStart || entry_argument == argument);
}
inline bool matches(const ScreenEntry& entry, ScreenId id, std::int64_t argument) {
  return matches(entry.id, entry.argument, id, argument);
}

}  // namespace tarlumen::app
