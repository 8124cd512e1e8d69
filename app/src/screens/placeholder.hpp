// A stand-in for a screen that has not been built yet: it shows the screen's header with the
// screen's name and offers nothing else.
#pragma once

#include <memory>

#include "app/navigation.hpp"

namespace tarlumen::app::screens {

class PlaceholderScreen final : public Screen {
 public:
  explicit PlaceholderScreen(ScreenId id) : id_(id) {}
  Navigation ui(ScreenRegion& region, App& app) override;
  void on_enter(App&) override {}
  ScreenId id() const { return id_; }

 private:
  ScreenId id_;
};

}  // namespace tarlumen::app::screens
