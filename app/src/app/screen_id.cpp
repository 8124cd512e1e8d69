// Screen names, in id order.
#include "app/screen_id.hpp"

namespace tarlumen::app {
namespace {

// The position is the ScreenId value, so index 3 must stay "pre_start" for PreStart. The size is
// fixed by kScreenCount: a forgotten name would still compile and leave an empty one at the end.
constexpr std::array<std::string_view, kScreenCount> kNames = {
    "wizard",    "main_menu", "library",    "pre_start", "game",     "results",
    "exercises", "tuner",     "range_test", "progress",  "settings", "profiles",
};

}  // namespace

const std::array<ScreenId, kScreenCount>& all_screens() {
  static constexpr std::array<ScreenId, kScreenCount> ids = [] {
    std::array<ScreenId, kScreenCount> out{};
    for (std::size_t i = 0; i < kScreenCount; ++i) out[i] = static_cast<ScreenId>(i);
    return out;
  }();
  return ids;
}

std::string_view screen_name(ScreenId id) {
  const auto index = static_cast<std::size_t>(id);
  // A value outside the enum, such as 12, gives "unknown", which screen_id_from_name does not turn
  // back into a screen.
  return index < kScreenCount ? kNames[index] : std::string_view("unknown");
}

std::optional<ScreenId> screen_id_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kScreenCount; ++i) {
    if (kNames[i] == name) return static_cast<ScreenId>(i);
  }
  return std::nullopt;
}

}  // namespace tarlumen::app
