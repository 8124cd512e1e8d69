// The one scorer an attempt owns: a NoteScorer for songs and the hold and scale exercises, a
// GlideScorer for the siren. Everything passes through to the one it holds.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "tarlumen/scoring/glide_scorer.hpp"
#include "tarlumen/scoring/note_scorer.hpp"

namespace tarlumen::scoring {

class Scorer {
 public:
  explicit Scorer(NoteScorer notes) : inner_(std::move(notes)) {}
  explicit Scorer(GlideScorer glides) : inner_(std::move(glides)) {}

  Judgement judge(double song_time_s, std::optional<float> sung_midi);
  SessionResult result();
  LiveScore live() const;
  std::vector<ScoringEvent> take_events();
  // The same into a reused buffer (replaced, room kept).
  void take_events(std::vector<ScoringEvent>& into);

  // The note scorer when this scores notes (the note lane reads its targets), else null.
  const NoteScorer* notes() const { return std::get_if<NoteScorer>(&inner_); }
  const GlideScorer* glides() const { return std::get_if<GlideScorer>(&inner_); }

 private:
  std::variant<NoteScorer, GlideScorer> inner_;
};

}  // namespace tarlumen::scoring
