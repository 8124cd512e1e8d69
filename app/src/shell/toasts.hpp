// Short notifications in the bottom-right corner: at most four, each living 5 s from its
// last post; posting the same kind and text again only refreshes its time.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "tarlumen/core/repaint.hpp"
#include "theme/palette.hpp"
#include "ui/geometry.hpp"

namespace tarlumen::app {
namespace ui {
class Context;
class Painter;
}  // namespace ui
}  // namespace tarlumen::app

namespace tarlumen::app::shell {

enum class ToastKind : std::uint8_t { Info = 0, Error = 1 };

struct Toast {
  std::string text;
  std::chrono::steady_clock::time_point time;  // posted or last refreshed
  ToastKind kind = ToastKind::Info;
};

class Toasts {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMaxToasts = 4;
  static constexpr Clock::duration kLife = std::chrono::seconds(5);

  void info(std::string_view text) { push(ToastKind::Info, text, Clock::now()); }
  void error(std::string_view text) { push(ToastKind::Error, text, Clock::now()); }
  void push(ToastKind kind, std::string_view text, Clock::time_point time);

  // Drops toasts 5 s old or older; the smallest remaining life, or none when empty.
  std::optional<Clock::duration> expire(Clock::time_point now);

  // Expires, asks for a repaint when the next toast runs out, and draws the queue over
  // everything else. Called once per frame, last.
  void show(ui::Context& context, const Repaint& repaint);

  // The drawing step alone, for a window of `screen` (logical px) in a palette.
  void paint(ui::Painter& painter, ui::Rect screen, const theme::Palette& palette) const;

  const std::deque<Toast>& queue() const { return queue_; }

 private:
  std::deque<Toast> queue_;
};

// Width of a toast's text column in a window whose content spans left..right:
// the width with both edges rounded to 1/32 px, minus 72, within 0..360.
float toast_text_width(float left, float right);

}  // namespace tarlumen::app::shell
