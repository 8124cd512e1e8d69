// Building the note index of a track.
#include "kit/paint/session_view.hpp"

namespace tarlumen::app::kit {

// Flattens phrases into three parallel lists, so an index found by time also names its phrase and
// note. Nothing is sorted here: the times ascend only if the track's notes do.
FlatNotes FlatNotes::build(const core::Track& track) {
  FlatNotes index;
  const auto& phrases = track.phrases();
  for (std::size_t p = 0; p < phrases.size(); ++p) {
    const auto& notes = phrases[p].notes();
    for (std::size_t n = 0; n < notes.size(); ++n) {
      index.starts.push_back(notes[n].start);
      index.ends.push_back(notes[n].start + notes[n].duration);
      index.refs.push_back({p, n});
    }
  }
  return index;
}

}  // namespace tarlumen::app::kit
