// The spinner.
#include "kit/widgets/spinner.hpp"

#include <imgui.h>

#include <cmath>
#include <numbers>

#include "kit/widgets/access.hpp"
#include "ui/context.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::kit {

std::vector<ui::Vec2> spinner_points(ui::Rect rect, double time_s) {
  constexpr int kPoints = 20;
  constexpr double kTau = 2.0 * std::numbers::pi;
  // Heights below 4 px give radius zero instead of a negative one. At 36 px the radius is 16, so
  // the 3-px stroke ends at 17.5, inside the half height of 18.
  const float radius = std::max(0.0F, rect.height() / 2.0F - 2.0F);
  const double start = time_s * kTau;
  // The arc breathes between 96 and 240 degrees, so it never shrinks to a dot.
  const double end = start + kTau * (240.0 / 360.0) * (0.7 + 0.3 * std::sin(time_s));
  const ui::Vec2 c = rect.center();
  std::vector<ui::Vec2> points;
  points.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    // Dividing by 19, not 20, puts the last point exactly on `end`.
    const double a = start + (end - start) * static_cast<double>(i) / static_cast<double>(kPoints - 1);
    points.push_back({c.x + radius * static_cast<float>(std::cos(a)), c.y + radius * static_cast<float>(std::sin(a))});
  }
  return points;
}

void paint_spinner(ui::Ui& ui, ui::Rect rect) {
  double time_s = 0.0;
  // Without a context or a running frame the time stays 0, which yields a still arc of 168 degrees
  // (0.7 of 240) and asks for no further frame.
  if (ui.context() != nullptr && ui::within_frame()) {
    time_s = ImGui::GetTime();
    ui.context()->request_animation_frame();
  }
  const std::vector<ui::Vec2> points = spinner_points(rect, time_s);
  ui.painter().polyline(points, {3.0F, look(ui).palette.text});
}

ui::Response spinner(ui::Ui& ui, float size) {
  float s = size;
  // The negated test sends NaN, as well as zero and negative sizes, to the default.
  if (!(s > 0.0F)) {
    s = ui.context() != nullptr
            ? ui.context()->read([](const ui::ToolkitState& st) { return st.active_style().spacing.interact_size.y; })
            : 36.0F;
  }
  const ui::Response r = ui.allocate_exact_size({s, s});
  register_access({Role::ProgressIndicator, {}, true, std::nullopt, std::nullopt, {}, r.rect});
  paint_spinner(ui, r.rect);
  return r;
}

}  // namespace tarlumen::app::kit
