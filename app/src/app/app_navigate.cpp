// App::navigate: the one place where screens are created, entered, left and dropped. Each
// request kind keeps the rule that every created screen gets one on_enter before it is shown
// (a main_menu built underneath a section gets it when revealed) and that covered screens
// dropped later get no second on_exit.
#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

#include "app/app.hpp"
#include "tarlumen/core/log.hpp"

namespace tarlumen::app {
namespace {

std::string name_of(ScreenId id) { return std::string(screen_name(id)); }

// A payload that tells a screen something; a song names a pre-start screen instead.
bool is_message(const NavPayload& payload) {
  return !std::holds_alternative<std::monostate>(payload) && !std::holds_alternative<SongId>(payload);
}

// Drops entries in the given order (the vector's destructor would go front to back as well,
// but the order is part of the contract, so it is spelled out).
void drop_in_order(std::vector<ScreenEntry>& entries) {
  for (auto& entry : entries) entry.screen.reset();
  entries.clear();
}

// Index of the topmost stack entry that `accept` takes, if any.
template <typename Accept>
std::optional<std::size_t> topmost(const std::vector<ScreenEntry>& stack, Accept accept) {
  auto found = std::find_if(stack.rbegin(), stack.rend(), accept);
  if (found == stack.rend()) return std::nullopt;
  return static_cast<std::size_t>(stack.rend() - found) - 1;
}

// Makes stack[index] current; the old current, then the entries above it, are dropped.
void reveal(ScreenEntry& current, std::vector<ScreenEntry>& stack, std::size_t index) {
  std::vector<ScreenEntry> removed;
  for (std::size_t i = index + 1; i < stack.size(); ++i) removed.push_back(std::move(stack[i]));
  ScreenEntry revealed = std::move(stack[index]);
  stack.resize(index);
  ScreenEntry old = std::exchange(current, std::move(revealed));
  old.screen.reset();
  drop_in_order(removed);
}

// Makes `root` the only screen; the old current, then the whole former stack, are dropped.
void replace_all(ScreenEntry& current, std::vector<ScreenEntry>& stack, ScreenEntry root) {
  ScreenEntry old = std::exchange(current, std::move(root));
  std::vector<ScreenEntry> former = std::exchange(stack, {});
  old.screen.reset();
  drop_in_order(former);
}

}  // namespace

void App::navigate(Navigation nav) {
  const ScreenId from = current.id;
  switch (nav.kind) {
    case NavKind::None:
      return;
    case NavKind::Open: {
      current.screen->on_exit(*this);
      ScreenEntry entry{nav.id, nav.payload, make_screen(nav.id, nav.payload)};
      entry.screen->on_enter(*this);
      log::debug(kAppLogTarget, "screen opened", {{"from", name_of(from)}, {"to", name_of(nav.id)}});
      stack.push_back(std::move(current));
      current = std::move(entry);
      break;
    }
    case NavKind::Replace: {
      current.screen->on_exit(*this);
      ScreenEntry entry{nav.id, nav.payload, make_screen(nav.id, nav.payload)};
      entry.screen->on_enter(*this);
      log::debug(kAppLogTarget, "screen replaced", {{"from", name_of(from)}, {"to", name_of(nav.id)}});
      ScreenEntry old = std::exchange(current, std::move(entry));
      old.screen.reset();
      break;
    }
    case NavKind::Close: {
      if (stack.empty()) {
        current.screen->reactivate(*this);
        break;
      }
      current.screen->on_exit(*this);
      ScreenEntry closed = std::exchange(current, std::move(stack.back()));
      stack.pop_back();
      closed.screen.reset();
      current.screen->on_enter(*this);
      log::debug(kAppLogTarget, "screen closed", {{"from", name_of(from)}, {"to", name_of(current.id)}});
      break;
    }
    case NavKind::BackTo: {
      if (matches(current, nav.id, nav.payload)) {
        if (!is_message(nav.payload)) return;
        current.screen->receive(*this, nav.payload);
        break;
      }
      current.screen->on_exit(*this);
      const auto index = topmost(stack, [&](const ScreenEntry& e) { return matches(e, nav.id, nav.payload); });
      if (index) {
        reveal(current, stack, *index);
        current.screen->receive(*this, nav.payload);
        current.screen->on_enter(*this);
        log::debug(kAppLogTarget, "screens closed", {{"from", name_of(from)}, {"to", name_of(current.id)}});
      } else {
        ScreenEntry entry{nav.id, nav.payload, make_screen(nav.id, nav.payload)};
        entry.screen->on_enter(*this);
        log::debug(kAppLogTarget, "screen stack reset", {{"from", name_of(from)}, {"to", name_of(nav.id)}});
        replace_all(current, stack, std::move(entry));
      }
      break;
    }
    case NavKind::Reset: {
      current.screen->on_exit(*this);
      ScreenEntry entry{nav.id, nav.payload, make_screen(nav.id, nav.payload)};
      entry.screen->on_enter(*this);
      log::debug(kAppLogTarget, "screen stack reset", {{"from", name_of(from)}, {"to", name_of(nav.id)}});
      replace_all(current, stack, std::move(entry));
      break;
    }
    case NavKind::Section: {
      if (matches(current, nav.id, nav.payload)) {
        current.screen->receive(*this, nav.payload);
        current.screen->reactivate(*this);
        break;
      }
      current.screen->on_exit(*this);
      // Make main_menu current.
      if (current.id != ScreenId::MainMenu) {
        const auto index = topmost(stack, [](const ScreenEntry& e) { return e.id == ScreenId::MainMenu; });
        if (index) {
          reveal(current, stack, *index);
        } else {
          replace_all(current, stack, ScreenEntry{ScreenId::MainMenu, {}, make_screen(ScreenId::MainMenu, {})});
        }
      }
      if (nav.id == ScreenId::MainMenu) {
        current.screen->receive(*this, nav.payload);
        current.screen->on_enter(*this);
      } else {
        ScreenEntry entry{nav.id, nav.payload, make_screen(nav.id, nav.payload)};
        entry.screen->on_enter(*this);
        stack.push_back(std::move(current));
        current = std::move(entry);
      }
      log::debug(kAppLogTarget, "section opened",
                 {{"from", name_of(from)}, {"to", name_of(current.id)}, {"depth", stack.size() + 1}});
      break;
    }
  }
  host_->request_repaint();
}

void App::open_prepared(ScreenId id, std::unique_ptr<Screen> screen) {
  const ScreenId from = current.id;
  current.screen->on_exit(*this);
  stack.push_back(std::move(current));
  current = ScreenEntry{id, {}, std::move(screen)};
  current.screen->on_enter(*this);
  log::debug(kAppLogTarget, "prepared screen opened", {{"from", name_of(from)}, {"to", name_of(id)}});
  host_->request_repaint();
}

}  // namespace tarlumen::app
