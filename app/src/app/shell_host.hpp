// The toolkit side of AppHost over the window shell: theme and scale, toasts, the sidebar and
// the central panel, the status chip, the end of a drawn frame and the cover textures.
#pragma once

#include <chrono>
#include <optional>

#include "app/ports.hpp"
#include "shell/shell.hpp"
#include "shell/toasts.hpp"

namespace tarlumen::app {

class ShellHost final : public AppHost {
 public:
  explicit ShellHost(shell::Shell& shell) : shell_(shell) {}
  Repaint repaint() const override { return shell_.repaint(); }
  void request_repaint() override { shell_.request_continuous(); }
  void request_repaint_after(std::chrono::milliseconds delay) override { shell_.repaint().after(delay); }
  void close_window() override { shell_.send(shell::ViewportCommand::close()); }
  void set_fullscreen(bool on) override { shell_.send(shell::ViewportCommand::fullscreen(on)); }
  void request_picture(shell::PictureCallback callback) override {
    shell_.send(shell::ViewportCommand::take_picture(std::move(callback)));
  }
  void apply_theme(Theme theme) override;
  void set_ui_scale(float scale) override;
  void toast(ToastLevel level, std::string_view text) override;
  std::optional<SidebarEntry> sidebar(std::optional<bool>& layout, Language lang, SidebarEntry current) override;
  void central_panel(float margin, const std::function<void(ScreenRegion&)>& body) override;
  bool status_chip(ui::Ui& ui, App& app, bool compact) override;
  void end_frame(App& app, bool perf_visible) override;
  ui::TextureId create_texture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) override;
  void release_texture(ui::TextureId texture) override { shell_.release(texture); }

  shell::Toasts& toasts() { return toasts_; }

 private:
  shell::Shell& shell_;
  shell::Toasts toasts_;
  Theme theme_ = Theme::Dark;
  // Width of the sidebar drawn in this frame; 0 when the screen has none.
  float sidebar_width_ = 0.0F;
};

}  // namespace tarlumen::app
