// Builders for application-object tests: a host that records what the App asks of the
// window, screens that record their calls, and an App over a fresh database.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::app::testing {

struct HostLog {
  int repaints = 0;
  std::vector<std::chrono::milliseconds> delayed_repaints;
  int closes = 0;
  std::vector<bool> fullscreen;
  std::vector<Theme> themes;
  std::vector<float> scales;
  std::vector<std::pair<ToastLevel, std::string>> toasts;
  std::optional<SidebarEntry> sidebar_result;
  int sidebar_calls = 0;
  std::vector<SidebarEntry> sidebar_items;  // the current item of each call
  std::vector<float> margins;
  int status_chips = 0;             // chips drawn
  bool chip_asks_settings = false;  // what the next chip returns
  std::vector<ui::PictureCallback> pictures;  // picture requests, not yet answered
};

class FakeHost final : public AppHost {
 public:
  explicit FakeHost(std::shared_ptr<HostLog> log) : log_(std::move(log)) {}
  Repaint repaint() const override { return {}; }
  void request_repaint() override { ++log_->repaints; }
  void request_repaint_after(std::chrono::milliseconds delay) override { log_->delayed_repaints.push_back(delay); }
  void close_window() override { ++log_->closes; }
  void set_fullscreen(bool on) override { log_->fullscreen.push_back(on); }
  void apply_theme(Theme theme) override { log_->themes.push_back(theme); }
  void set_ui_scale(float scale) override { log_->scales.push_back(scale); }
  void toast(ToastLevel level, std::string_view text) override { log_->toasts.emplace_back(level, std::string(text)); }
  void request_picture(ui::PictureCallback callback) override { log_->pictures.push_back(std::move(callback)); }
  std::optional<SidebarEntry> sidebar(std::optional<bool>&, Language, SidebarEntry current) override {
    ++log_->sidebar_calls;
    log_->sidebar_items.push_back(current);
    return std::exchange(log_->sidebar_result, std::nullopt);
  }
  bool status_chip(ui::Ui&, App&, bool) override {
    ++log_->status_chips;
    return std::exchange(log_->chip_asks_settings, false);
  }
  void central_panel(float margin, const std::function<void(ScreenRegion&)>& body) override {
    log_->margins.push_back(margin);
    ScreenRegion region;
    body(region);
  }

 private:
  std::shared_ptr<HostLog> log_;
};

// What recording screens do and what they saw.
struct Script {
  std::vector<std::string> events;               // "enter library", "exit pre_start#7", "drop game"
  std::map<ScreenId, Navigation> ui_returns;     // returned by ui once, then None
  std::map<ScreenId, Navigation> logic_returns;  // returned by logic once
  std::map<ScreenId, bool> consumes_escape;
  int created = 0;
};

inline std::string label(ScreenId id, const NavPayload& payload) {
  std::string name(screen_name(id));
  if (const SongId* song = std::get_if<SongId>(&payload); id == ScreenId::PreStart && song != nullptr) {
    name.append("#").append(std::to_string(*song));
  }
  return name;
}

class RecordingScreen final : public Screen {
 public:
  RecordingScreen(std::shared_ptr<Script> script, ScreenId id, const NavPayload& payload)
      : script_(std::move(script)), id_(id), name_(label(id, payload)) {}
  ~RecordingScreen() override { script_->events.push_back("drop " + name_); }
  Navigation ui(ScreenRegion&, App&) override {
    script_->events.push_back("ui " + name_);
    return take(script_->ui_returns);
  }
  Navigation logic(App&) override {
    script_->events.push_back("logic " + name_);
    return take(script_->logic_returns);
  }
  void on_enter(App&) override { script_->events.push_back("enter " + name_); }
  void on_exit(App&) override { script_->events.push_back("exit " + name_); }
  bool on_escape() override {
    script_->events.push_back("escape " + name_);
    return script_->consumes_escape[id_];
  }
  void reactivate(App&) override { script_->events.push_back("reactivate " + name_); }
  // Only payloads that tell a screen something; a song is the pre-start screen's identity.
  void receive(App&, const NavPayload& payload) override {
    if (std::holds_alternative<std::monostate>(payload) || std::holds_alternative<SongId>(payload)) return;
    script_->events.push_back("receive " + name_);
  }

 private:
  Navigation take(std::map<ScreenId, Navigation>& table) {
    auto found = table.find(id_);
    if (found == table.end()) return Navigation::none();
    const Navigation nav = found->second;
    table.erase(found);
    return nav;
  }
  std::shared_ptr<Script> script_;
  ScreenId id_;
  std::string name_;
};

// An App over a fresh database in a temporary folder, with recording host and screens.
struct AppHarness {
  tarlumen::testing::TempDir dir;
  std::shared_ptr<HostLog> host = std::make_shared<HostLog>();
  std::shared_ptr<Script> script = std::make_shared<Script>();
  std::chrono::steady_clock::time_point clock_now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  std::unique_ptr<App> app;

  // `prepare` may change the deps (audio starter, real screens) before the App is built.
  void start(const std::function<void(AppDeps&, storage::Storage&)>& prepare = {}, bool recording_screens = true) {
    auto storage = storage::Storage::open(dir.path() / "tarlumen.db");
    ASSERT_TRUE(storage.has_value()) << storage.error().message();
    AppDeps deps;
    deps.host = std::make_shared<FakeHost>(host);
    deps.paths = platform::paths::DataPaths{dir.path(), dir.path() / "tarlumen.db", dir.path() / "songs", dir.path() / "logs"};
    deps.started_at = clock_now - std::chrono::milliseconds(250);
    deps.clock = [this] { return clock_now; };
    deps.unix_now = [] { return std::int64_t{1'700'000'000}; };
    if (recording_screens) {
      deps.screens = [script = script](ScreenId id, const NavPayload& payload, App&) -> std::unique_ptr<Screen> {
        ++script->created;
        return std::make_unique<RecordingScreen>(script, id, payload);
      };
    }
    if (prepare) prepare(deps, *storage);
    app = App::create(std::move(deps), std::move(*storage));
  }

  // Makes `current` and `stack` exactly these (bottom first, the last is current; the number is
  // a pre-start screen's song), then forgets the calls that building them caused.
  void set_stack(std::vector<std::pair<ScreenId, std::int64_t>> entries) {
    app->stack.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const NavPayload payload = entries[i].first == ScreenId::PreStart ? NavPayload{entries[i].second} : NavPayload{};
      ScreenEntry entry{entries[i].first, payload, std::make_unique<RecordingScreen>(script, entries[i].first, payload)};
      if (i + 1 == entries.size()) {
        app->current = std::move(entry);
      } else {
        app->stack.push_back(std::move(entry));
      }
    }
    script->events.clear();
    host->repaints = 0;
  }

  std::vector<std::string> stack_labels() const {
    std::vector<std::string> out;
    for (const auto& e : app->stack) out.push_back(label(e.id, e.payload));
    out.push_back(label(app->current.id, app->current.payload));
    return out;
  }

  void advance(std::chrono::milliseconds ms) { clock_now += ms; }
};

// Pumps the App until `done` holds (background replies arrive on their threads); fails after
// the tests' one deadline, naming `what`.
template <typename Done>
::testing::AssertionResult pump_until(App& app, Done done, std::string_view what = "the App's background work") {
  app.pump();
  return tarlumen::testing::wait_until(what, done, [&] { app.pump(); });
}

}  // namespace tarlumen::app::testing
