// The painters' view of an attempt.
#include "screens/game/session_view.hpp"

namespace tarlumen::app::screens::game {

kit::SessionView session_view(const GameSession& session) {
  kit::SessionView view;
  view.track = &session.track();
  // Only an exercise target brings glides; for another target the view keeps its default ones.
  if (const auto* e = std::get_if<SessionTarget::Exercise>(&session.spec.target.value)) {
    view.glides = e->exercise.glides;
  }
  view.ignore_octave = session.spec.ignore_octave;
  view.trail = session.trail;
  // notes() gives null when the attempt has no note scorer, and view.scorer then stays as
  // constructed.
  if (const scoring::NoteScorer* notes = session.scorer.notes()) view.scorer = kit::NoteScorerView::of(*notes);
  return view;
}

}  // namespace tarlumen::app::screens::game
