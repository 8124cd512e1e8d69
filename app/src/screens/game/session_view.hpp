// The painters' read-only view of a running attempt, built once per frame by the game screen:
// here, where both the session and the painters' view types may be included.
#pragma once

#include "game/session.hpp"
#include "kit/paint/session_view.hpp"

namespace tarlumen::app::screens::game {

// The attempt model of game/ that this screen drives.
using app::game::GameSession;
using app::game::SessionTarget;

// The sung track, an exercise's glides, the octave rule, the trail and, for a note scorer,
// its targets. Valid while the session lives and is not changed.
kit::SessionView session_view(const GameSession& session);

}  // namespace tarlumen::app::screens::game
