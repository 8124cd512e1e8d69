// The screen stack's vocabulary: what a screen is to the application (`Screen`), how a frame
// asks to move between screens (`Navigation`) and the entries of the stack.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <variant>

#include "app/screen_id.hpp"
#include "app/settings_section.hpp"
#include "tarlumen/core/exercise.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app {

class App;

namespace ui {
class Ui;
}

enum class NavKind : std::uint8_t { None = 0, Open = 1, Replace = 2, Close = 3, BackTo = 4, Reset = 5, Section = 6 };

// The library's song id: what a pre-start screen is for.
using SongId = std::int64_t;

// A dialog the library screen opens as it is entered.
enum class LibraryDialog : std::uint8_t { Folders = 0 };

// What a navigation hands the screen it reaches: the song of a pre-start screen, the kind the
// exercises screen selects, the section the settings show, the dialog the library opens; most
// navigations carry nothing.
using NavPayload = std::variant<std::monostate, SongId, core::ExerciseKind, SettingsSection, LibraryDialog>;

// One request per frame.
struct Navigation {
  NavKind kind = NavKind::None;
  ScreenId id = ScreenId::MainMenu;
  NavPayload payload;

  static constexpr Navigation none() { return {}; }
  static constexpr Navigation open(ScreenId id, NavPayload payload = {}) { return {NavKind::Open, id, payload}; }
  static constexpr Navigation replace(ScreenId id, NavPayload payload = {}) {
    return {NavKind::Replace, id, payload};
  }
  static constexpr Navigation close() { return {NavKind::Close, ScreenId::MainMenu, {}}; }
  static constexpr Navigation back_to(ScreenId id, NavPayload payload = {}) {
    return {NavKind::BackTo, id, payload};
  }
  static constexpr Navigation reset(ScreenId id, NavPayload payload = {}) { return {NavKind::Reset, id, payload}; }
  static constexpr Navigation section(ScreenId id, NavPayload payload = {}) {
    return {NavKind::Section, id, payload};
  }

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
  // A navigation reached this screen, already built, with `payload` (a new screen gets its
  // payload from the factory instead); called before on_enter or reactivate.
  virtual void receive(App&, const NavPayload&) {}
};

struct ScreenEntry {
  ScreenId id = ScreenId::MainMenu;
  NavPayload payload;  // what it was created with
  std::unique_ptr<Screen> screen;
};

// Pre-start screens are told apart by their song; every other screen is unique by its id.
constexpr bool matches(ScreenId entry_id, const NavPayload& entry_payload, ScreenId id, const NavPayload& payload) {
  return entry_id == id && (id != ScreenId::PreStart || entry_payload == payload);
}
inline bool matches(const ScreenEntry& entry, ScreenId id, const NavPayload& payload) {
  return matches(entry.id, entry.payload, id, payload);
}

}  // namespace tarlumen::app
