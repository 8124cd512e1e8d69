// The range test screen: a header and one card with the range capture; without live input,
// a button to the audio settings that takes the keyboard focus when the screen shows.
#pragma once

#include "app/navigation.hpp"
#include "screens/range_test/capture.hpp"

namespace tarlumen::app::screens::range_test {

class RangeTestScreen final : public Screen {
 public:
  Navigation ui(ScreenRegion& region, App& app) override;
  void on_enter(App& app) override;
  void reactivate(App&) override { capture.just_shown = true; }

  RangeCapture capture;  // its just_shown flag is the screen's

 private:
  float card_height_ = 0.0F;
};

}  // namespace tarlumen::app::screens::range_test
