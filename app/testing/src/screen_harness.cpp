/*
 * Runs the App on an ImGui context without a window. The constructor prepares the context, start()
 * builds the App around a ScreenHost, open() picks the screen, and frame() advances the clock,
 * feeds the input and lets the App draw into the recording painter. What the App asks of its host
 * lands in the shared log, where the test can also leave answers for the next frame. start() must
 * come before open() and frame(), which use the App unchecked.
 */
#include "tarlumen/app_testing/screen_harness.hpp"

#include <imgui.h>

#include <cfloat>
#include <stdexcept>

#include "kit/widget_support.hpp"
#include "app/mic_chip.hpp"
#include "ui/theme.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::testing {
namespace {

// The toolkit's key slots for the keys a screen may read.
constexpr std::pair<ui::Key, ImGuiKey> kKeySlots[] = {
    {ui::Key::Tab, ImGuiKey_Tab},       {ui::Key::Enter, ImGuiKey_Enter},   {ui::Key::Space, ImGuiKey_Space},
    {ui::Key::Escape, ImGuiKey_Escape}, {ui::Key::Left, ImGuiKey_LeftArrow}, {ui::Key::Right, ImGuiKey_RightArrow},
    {ui::Key::Up, ImGuiKey_UpArrow},    {ui::Key::Down, ImGuiKey_DownArrow}, {ui::Key::Backspace, ImGuiKey_Backspace},
};

// Slots count from 1, so Tab is 1 and Backspace 9, which leaves 0 to mean a key that has no slot.
int key_slot(ui::Key key) {
  for (std::size_t i = 0; i < std::size(kKeySlots); ++i) {
    if (kKeySlots[i].first == key) return static_cast<int>(i) + 1;
  }
  return 0;
}

// The window side of the App: the central panel is a full-window toolkit window whose region
// (inset by the margin) draws into the harness's painter.
class ScreenHost final : public AppHost {
 public:
  ScreenHost(ui::Context& context, ui::RecordingPainter& painter, std::shared_ptr<ScreenHostLog> log)
      : context_(context), painter_(painter), log_(std::move(log)) {}
  Repaint repaint() const override { return {}; }
  void request_repaint() override { ++log_->repaints; }
  void request_repaint_after(std::chrono::milliseconds delay) override { log_->delayed_repaints.push_back(delay); }
  void close_window() override { ++log_->closes; }
  void set_fullscreen(bool) override {}
  void apply_theme(Theme theme) override { ui::apply_theme(context_, theme); }
  void set_ui_scale(float scale) override { context_.set_zoom(scale); }
  void toast(ToastLevel level, std::string_view text) override { log_->toasts.emplace_back(level, std::string(text)); }
  std::optional<SidebarEntry> sidebar(std::optional<bool>&, Language, SidebarEntry) override {
    // Handed out once: the exchange clears the choice, so it acts in a single frame.
    return std::exchange(log_->sidebar_result, std::nullopt);
  }
  void central_panel(float margin, const std::function<void(ScreenRegion&)>& body) override {
    const ui::Vec2 size = ui::screen_size(context_);
    ImGui::SetNextWindowPos({0.0F, 0.0F});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground);
    // The max keeps a tiny window from inverting the rectangle: margin 24 in a width of 40 gives
    // 24 to 24, not 24 to 16.
    const ui::Rect inner{{margin, margin}, {std::max(margin, size.x - margin), std::max(margin, size.y - margin)}};
    log_->panels.push_back(inner);
    ui::Ui ui(&context_, painter_, inner, ui::Layout::top_down(), ImGui::GetID("#central"));
    ScreenRegion region{&ui};
    body(region);
    ImGui::End();
  }
  bool status_chip(ui::Ui& ui, App& app, bool compact) override {
    ++log_->status_chips;
    const bool clicked = audio_status_chip(ui, app, compact);
    // The exchange stands left of the || so that the flag is cleared even when the chip was really
    // clicked.
    return std::exchange(log_->chip_asks_settings, false) || clicked;
  }

 private:
  ui::Context& context_;
  ui::RecordingPainter& painter_;
  std::shared_ptr<ScreenHostLog> log_;
};

}  // namespace

ScreenHarness::ScreenHarness(ui::Vec2 window) : window_(window) {
  context.make_current();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = {window.x, window.y};
  io.DeltaTime = 1.0F / 60.0F;
  // Without a file name ImGui neither loads nor saves window settings, so one run can't shift the
  // layout of the next.
  io.IniFilename = nullptr;
  for (const auto& [key, imgui_key] : kKeySlots) io.KeyMap[imgui_key] = key_slot(key);
  ui::configure_toolkit(context);
  ui::apply_theme(context, Theme::Dark);
  mouse(std::nullopt, false);
}

ScreenHarness::~ScreenHarness() {
  context.make_current();
  // Destroyed here rather than by member order, while this harness's context has just been made
  // current.
  app.reset();
}

void ScreenHarness::start(const std::function<void(AppDeps&, storage::Storage&)>& prepare) {
  auto storage = storage::Storage::open(dir.path() / "tarlumen.db");
  if (!storage) throw std::runtime_error("cannot open the test database: " + storage.error().message());
  AppDeps deps;
  deps.host = std::make_shared<ScreenHost>(context, painter, host);
  deps.paths = platform::paths::DataPaths{dir.path(), dir.path() / "tarlumen.db", dir.path() / "songs", dir.path() / "logs"};
  deps.started_at = clock_now - std::chrono::milliseconds(250);
  // The lambdas read the harness's fields at each call, so advance() is seen at once; they also
  // tie the App to this object's address.
  deps.clock = [this] { return clock_now; };
  deps.unix_now = [this] { return unix_now; };
  deps.start_audio = fake_audio_starter(audio);
  // Runs after the defaults are set, so it can replace any of them, and before the App takes over
  // deps and database.
  if (prepare) prepare(deps, *storage);
  app = App::create(std::move(deps), std::move(*storage));
  app->audio_status.wanted = true;
  app->restart_audio();
}

void ScreenHarness::open(ScreenId id, NavPayload payload) { app->navigate(Navigation::reset(id, payload)); }

void ScreenHarness::frame(AppInput input, std::vector<ui::Key> keys) {
  context.make_current();
  advance(step);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = {window_.x, window_.y};
  context.prepare_frame();
  ui::FrameInput frame_input;
  for (const ui::Key key : keys) {
    frame_input.keys.push_back({key});
    // ImGui reads KeysDown and the kit gets frame_input; a key without a slot reaches only the
    // latter.
    if (const int slot = key_slot(key); slot != 0) io.KeysDown[slot] = true;
    if (key == ui::Key::Escape) input.escape = true;
  }
  ImGui::NewFrame();
  kit::set_frame_keys(context, frame_input);
  painter.shapes.clear();
  app->ui(input);
  context.end_frame();
  ImGui::Render();
  // ImGui samples KeysDown in NewFrame, so the same key in two frames running looks held, not
  // pressed twice; a frame without it in between makes a second press.
  for (const auto& slot : kKeySlots) io.KeysDown[key_slot(slot.first)] = false;
}

void ScreenHarness::click(ui::Vec2 p) {
  mouse(p, false);
  frame();
  mouse(p, true);
  frame();
  mouse(p, false);
  frame();
}

void ScreenHarness::mouse(std::optional<ui::Vec2> p, bool down) {
  context.make_current();
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = p ? ImVec2{p->x, p->y} : ImVec2{-FLT_MAX, -FLT_MAX};
  io.MouseDown[0] = down;
}

void ScreenHarness::set_window_size(ui::Vec2 size) { window_ = size; }

void ScreenHarness::set_theme(Theme theme) {
  ui::apply_theme(context, theme);
  if (app) app->settings.theme = theme;
}

void ScreenHarness::set_language(Language lang) {
  // Before start() there are no settings to write to, and the call does nothing.
  if (app) app->settings.lang = lang;
}

std::vector<std::string> ScreenHarness::texts() const {
  std::vector<std::string> out;
  for (const ui::Shape& s : painter.shapes) {
    if (s.kind == ui::ShapeKind::Text) out.push_back(s.text);
  }
  return out;
}

const ui::Shape* ScreenHarness::find_text(std::string_view text) const {
  for (const ui::Shape& s : painter.shapes) {
    // Points into painter.shapes, which the next frame() clears, so the result must not be kept
    // across frames.
    if (s.kind == ui::ShapeKind::Text && s.text == text) return &s;
  }
  return nullptr;
}

}  // namespace tarlumen::app::testing
