// Note scoring: targets built once, frames judged against the note sounding at the judged time,
// notes finished in track order as time passes them, and the result computed once at the end.
#include "tarlumen/scoring/note_scorer.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen::scoring {

// Carries frames from tallies to a score in two stages. `judge` counts each judged frame in its
// note's tally, and `finish_note` turns a finished tally into a hit ratio that feeds the weighted
// sums, the combo, the current phrase and the events. `live` and `result` share the same two part
// formulas, but `result` first finishes the notes still open. `combo_step` affects only the
// multiplier, never the score.
double combo_step(std::uint32_t combo) {
  if (combo >= 26) return 2.0;
  if (combo >= 11) return 1.5;
  return 1.0;
}

// Builds a target for every note, including those that are not scored, so that they still appear
// in the search and can end a phrase. Note starts must already ascend across the track, because
// `starts_` is searched by bisection and is not sorted here.
NoteScorer::NoteScorer(std::span<const core::Phrase> phrases, const ScoringSettings& raw_settings) {
  const ScoringSettings settings = raw_settings.with_fallbacks();
  tolerance_cents_ = tolerance(settings.difficulty).notes;
  ignore_octave_ = settings.ignore_octave;
  latency_s_ = settings.latency_s;

  std::size_t count = 0;
  for (const core::Phrase& phrase : phrases) count += phrase.notes().size();
  targets_.reserve(count);
  starts_.reserve(count);
  phrase_first_.reserve(phrases.size());

  for (std::size_t p = 0; p < phrases.size(); ++p) {
    // A phrase without notes gets the same index as the phrase after it, or the target count when
    // none follows.
    phrase_first_.push_back(targets_.size());
    const auto& notes = phrases[p].notes();
    bool phrase_scored = false;
    for (std::size_t n = 0; n < notes.size(); ++n) {
      const core::Note& note = notes[n];
      NoteTarget t;
      t.phrase_index = sat_int<std::uint32_t>(p);
      t.note_index = sat_int<std::uint32_t>(n);
      t.last_in_phrase = n + 1 == notes.size();
      t.start_s = note.start;
      t.duration_s = note.duration;
      t.end_s = note.start + note.duration;
      // The attack is 0.03 s for a 0.1 s note, while a 0.5 s note would give 0.15 s and is capped
      // at 0.06 s.
      t.judge_start_s = note.start + std::min(kAttackShare * note.duration, kMaxAttackS);
      const double judged_span = t.end_s - t.judge_start_s;
      t.scored = core::is_sung(note.kind) && judged_span >= settings.frame_s;
      t.weight = !t.scored ? 0.0 : note.kind == core::NoteKind::Golden ? 2.0 * note.duration : note.duration;
      t.target_midi = static_cast<float>(note.midi);
      t.expected_frames = std::max<std::uint32_t>(1, sat_cast<std::uint32_t>(std::floor(judged_span / settings.frame_s)));
      if (t.scored) {
        total_weight_ += t.weight;
        notes_scored_ = sat_add(notes_scored_, 1U);
        phrase_scored = true;
      }
      targets_.push_back(t);
      starts_.push_back(t.start_s);
    }
    if (phrase_scored) phrases_scored_ = sat_add(phrases_scored_, 1U);
  }
  finished_.reserve(phrases_scored_, notes_scored_);
}

Judgement NoteScorer::judge(double song_time_s, std::optional<float> sung_midi) {
  Judgement j;
  const double x = song_time_s - latency_s_;
  j.time_s = x;
  if (!std::isfinite(x)) return j;

  // Only the front target is tested, so notes finish strictly in track order, which the combo and
  // the phrase sums depend on.
  while (next_to_close_ < targets_.size() && x >= targets_[next_to_close_].end_s + kCloseAfterS) {
    finish_note(next_to_close_);
    ++next_to_close_;
  }

  const auto after = std::upper_bound(starts_.begin(), starts_.end(), x);
  if (after == starts_.begin()) return j;
  NoteTarget& t = targets_[static_cast<std::size_t>(after - starts_.begin()) - 1];
  if (x >= t.end_s) return j;  // a gap between notes

  j.has_note = true;
  j.phrase_index = t.phrase_index;
  j.note_index = t.note_index;
  j.has_target = true;
  j.target_midi = t.target_midi;
  j.grade = PitchGrade::Pending;
  // The note is still reported with its target here, but the frame stays Pending and leaves the
  // tally untouched.
  if (t.closed || !t.scored || x < t.judge_start_s) return j;

  grade_frame(j, t.frames, tolerance_cents_, ignore_octave_, sung_midi, t.target_midi);
  return j;
}

// Must run once per target, in track order: it adds to running sums and closes the phrase at its
// last note. Unscored notes leave the combo as it is.
void NoteScorer::finish_note(std::size_t index) {
  assert(index < targets_.size());
  NoteTarget& t = targets_[index];
  t.closed = true;
  if (t.scored) {
    const double r = t.frames.hit_ratio();
    sum_weight_ratio_ += t.weight * r;
    double step = 1.0;
    if (r >= kPassRatio) {
      combo_ = sat_add(combo_, 1U);
      notes_passed_ = sat_add(notes_passed_, 1U);
      max_combo_ = std::max(max_combo_, combo_);
      // The step is read after the combo grows, so the 11th passed note in a row is the first to
      // earn 1.5.
      step = combo_step(combo_);
    } else {
      combo_ = 0;
    }
    sum_weight_step_ += t.weight * step;
    // Durations, not weights: a golden note counts once for accuracy.
    sum_duration_ratio_ += t.duration_s * r;
    sum_duration_ += t.duration_s;
    phrase_duration_ratio_ += t.duration_s * r;
    phrase_duration_ += t.duration_s;
    finished_.events.push_back(ScoringEvent::note_finished(static_cast<float>(r), combo_, t.phrase_index, t.note_index));

    const std::optional<double> mean =
        finished_.totals.add(t.frames, t.start_s + t.duration_s / 2.0, finished_.deviations);
    // Variance is the mean square minus the squared mean: five frames at +10 cents and five at -10
    // give 100 - 0, a deviation of 10 cents. Rounding can push a steady note slightly below 0,
    // hence the clamp before the root.
    if (mean && t.frames.voiced_frames >= 10 && t.duration_s >= 0.8) {
      const double variance = t.frames.sum_sq_cents / static_cast<double>(t.frames.voiced_frames) - *mean * *mean;
      sum_long_stddev_ += std::sqrt(std::max(0.0, variance));
      long_notes_ = sat_add(long_notes_, 1U);
    }
  }

  // Checked for unscored notes too, so a phrase that ends on one is still graded.
  if (!t.last_in_phrase) return;
  const double duration_ratio = phrase_duration_ratio_;
  const double duration = phrase_duration_;
  // Cleared before the early return below, so that the next phrase starts from zero either way.
  phrase_duration_ratio_ = 0.0;
  phrase_duration_ = 0.0;
  if (!(duration > 0.0)) return;  // no scored note: no grade, no event
  // A 1 s note at 1.0 and a 3 s note at 0.5 give 2.5 / 4 = 0.625, which is Ok and worth 0.3
  // points.
  const double ratio = duration_ratio / duration;
  const PhraseGrade grade = phrase_grade(ratio);
  sum_points_ += phrase_points(grade);
  const auto ratio_f = static_cast<float>(ratio);
  finished_.add_grade(grade, ratio_f);
  finished_.events.push_back(ScoringEvent::phrase_finished(grade, ratio_f, t.phrase_index));
}

double NoteScorer::note_ratio_part() const {
  // The divisor covers the whole track, so unfinished notes count as 0. With a normal and a golden
  // note of 1 s each and only the golden one hit, this is 9000 × 2 / 3 = 6000.
  return total_weight_ > 0.0 ? 9000.0 * sum_weight_ratio_ / total_weight_ : 0.0;
}

double NoteScorer::phrase_ratio_part() const {
  return phrases_scored_ > 0 ? 1000.0 * sum_points_ / static_cast<double>(phrases_scored_) : 0.0;
}

SessionResult NoteScorer::result() {
  if (result_) return *result_;
  while (next_to_close_ < targets_.size()) {
    finish_note(next_to_close_);
    ++next_to_close_;
  }

  SessionResult r;
  if (total_weight_ > 0.0) {
    const double m = sum_weight_step_ / total_weight_;
    r.multiplier = static_cast<float>(m >= 1.0 ? std::min(m, 2.0) : 1.0);  // NaN gives 1
  }
  r.note_part = note_ratio_part();
  r.phrase_part = phrase_ratio_part();
  r.score = clamp_score(r.note_part + r.phrase_part);
  r.accuracy = sum_duration_ > 0.0 ? static_cast<float>(sum_duration_ratio_ / sum_duration_) : 0.0F;
  finished_.write(r);
  // Stays absent when no note was long and voiced enough to measure.
  if (long_notes_ > 0) r.stability_cents = static_cast<float>(sum_long_stddev_ / static_cast<double>(long_notes_));
  r.max_combo = max_combo_;
  r.notes_scored = notes_scored_;
  r.notes_passed = notes_passed_;
  result_ = r;
  return r;
}

LiveScore NoteScorer::live() const {
  LiveScore live;
  live.score = clamp_score(note_ratio_part() + phrase_ratio_part());
  live.accuracy = sum_duration_ > 0.0 ? sum_duration_ratio_ / sum_duration_ : 0.0;
  live.combo = combo_;
  return live;
}

std::vector<ScoringEvent> NoteScorer::take_events() { return finished_.take_events(); }
void NoteScorer::take_events(std::vector<ScoringEvent>& into) { finished_.take_events(into); }

}  // namespace tarlumen::scoring
