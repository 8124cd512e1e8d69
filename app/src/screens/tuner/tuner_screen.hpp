// The tuner screen: live note, cents and verdict over a ten-second pitch trace, drawn from the
// audio service's pitch-frame history. Nothing is saved.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "app/navigation.hpp"
#include "app/ports.hpp"
#include "screens/tuner/state.hpp"

namespace tarlumen::app::screens::tuner {

inline constexpr const char* kTunerLogTarget = "tarlumen_app::screens::tuner";

class TunerScreen final : public Screen {
 public:
  Navigation ui(ScreenRegion& region, App& app) override;
  void on_enter(App& app) override;
  void on_exit(App& app) override;

  // One entry of the pitch-frame history.
  void push_frame(const pitch::PitchFrame& frame) { tuner::push_frame(state_, frame); }
  const tuner::TunerState& state() const { return state_; }

 private:
  // The label refresh, then the body in a vertical scroll area.
  void pitch_panel(ui::Ui& ui, App& app, std::optional<InputLevel> level);

  tuner::TunerState state_;
  std::vector<pitch::PitchFrame> intake_;  // this frame's pitch frames, reused
  std::optional<std::chrono::steady_clock::time_point> last_draw_;
};

}  // namespace tarlumen::app::screens::tuner
