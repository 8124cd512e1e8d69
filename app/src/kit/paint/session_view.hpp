// What the painters read of a singing attempt: the voice trail, the note scorer's targets, the
// index of the sung track's notes and the lyric cursor. The attempt owns the data; the painters
// get a read-only view of it each frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarlumen/core/exercise.hpp"
#include "tarlumen/core/song.hpp"
#include "tarlumen/scoring/note_scorer.hpp"
#include "tarlumen/scoring/trail_point.hpp"

namespace tarlumen::app::kit {

// The note scorer as the note lane reads it: its targets (one per note of the sung track, in
// phrase and note order) and, per phrase, the index of the phrase's first target.
struct NoteScorerView {
  std::span<const scoring::NoteTarget> targets;
  std::span<const std::size_t> phrase_first_target;

  static NoteScorerView of(const scoring::NoteScorer& scorer) {
    return {scorer.targets(), scorer.phrase_first_targets()};
  }
};

// The sung track's notes by time: both time lists ascend.
struct NoteRef {
  std::size_t phrase = 0;
  std::size_t note = 0;
};
struct FlatNotes {
  std::vector<double> starts;
  std::vector<double> ends;  // start + duration
  std::vector<NoteRef> refs;

  // One entry per note of the track, in phrase and note order.
  static FlatNotes build(const core::Track& track);
};

// The phrase being sung and the one after it.
struct LyricCursor {
  std::optional<std::size_t> current;
  std::optional<std::size_t> next;
};

// What the note lane reads of the attempt.
struct SessionView {
  const core::Track* track = nullptr;          // the first track of a song, or the exercise's track
  std::span<const core::GlideSegment> glides;  // an exercise's glides; empty for a song
  bool ignore_octave = false;
  std::span<const scoring::TrailPoint> trail;  // time order, oldest first
  std::optional<NoteScorerView> scorer;
};

}  // namespace tarlumen::app::kit
