// An attempt on its way between screens: prepared (audio loading) for the next game screen,
// finished (with its result) for the results screen. The screen that is opened takes it out;
// putting one in drops the old one.
#pragma once

#include <optional>

#include "game/session.hpp"

namespace tarlumen::app::game {

struct Handover {
  std::optional<GameSession> prepared;
  std::optional<GameSession> finished;
};

}  // namespace tarlumen::app::game
