// Song model factories and the pure queries on tracks and songs (end, range, difficulty).
#include "tarlumen/core/song.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen::core {

// Checks neighbours only and stops at the first bad pair. The reported index is that of the later
// note: a note ending at 2.0 followed by one starting at 1.5 at position 1 gives notes_overlap(1).
std::expected<Phrase, SongError> Phrase::create(std::vector<Note> notes) {
  if (notes.empty()) return std::unexpected(SongError::empty_phrase());
  for (std::size_t i = 1; i < notes.size(); ++i) {
    // Plain greater-than: a NaN time never fails the check.
    if (notes[i - 1].end() - kOrderTolerance > notes[i].start) {
      return std::unexpected(SongError::notes_overlap(i));
    }
  }
  return Phrase(std::move(notes));
}

// Unlike a phrase, a track may be empty: with no phrases the loop does not run and creation
// succeeds.
std::expected<Track, SongError> Track::create(std::vector<Phrase> phrases) {
  for (std::size_t i = 1; i < phrases.size(); ++i) {
    const auto& previous = phrases[i - 1].notes();
    const auto& current = phrases[i].notes();
    // A phrase without notes counts as time 0 on both sides, so front() and back() are never
    // called on an empty vector.
    const double first = current.empty() ? 0.0 : current.front().start;
    const double previous_end =
        (previous.empty() ? 0.0 : previous.back().end()) - kOrderTolerance;
    if (previous_end > first) return std::unexpected(SongError::phrases_overlap(i));
  }
  return Track(std::move(phrases));
}

// Reads only the last note of the last phrase and relies on the order checked by the create
// functions; nothing is scanned for a later end.
double Track::end_time() const {
  if (phrases_.empty() || phrases_.back().notes().empty()) return 0.0;
  return phrases_.back().last().end();
}

// Stays nullopt when no note is sung. The first sung note sets both bounds, so no artificial
// starting value can leak into the result.
std::optional<VocalRange> Track::vocal_range() const {
  std::optional<VocalRange> range;
  for (const auto& phrase : phrases_) {
    for (const auto& note : phrase.notes()) {
      if (!is_sung(note.kind)) continue;
      if (!range) {
        range = VocalRange{note.midi, note.midi};
      } else {
        range->low = std::min(range->low, note.midi);
        range->high = std::max(range->high, note.midi);
      }
    }
  }
  return range;
}

// Rates the track from 1 to 5 out of pitch range, density and leaps, weighted 0.4, 0.3 and 0.3.
// With all three at 0.5 the score is 0.5, times 4 is 2, plus 1 gives 3.
std::uint8_t Track::difficulty() const {
  std::size_t n = 0;
  int lowest = 0;
  int highest = 0;
  int previous = 0;
  double duration_sum = 0.0;
  double leap_sum = 0.0;
  for (const auto& phrase : phrases_) {
    for (const auto& note : phrase.notes()) {
      if (!is_sung(note.kind)) continue;
      const int midi = note.midi;
      if (n == 0) {
        lowest = highest = midi;
      } else {
        lowest = std::min(lowest, midi);
        highest = std::max(highest, midi);
        // The previous pitch is kept across phrase borders and past notes that are not sung, so n
        // sung notes give n - 1 leaps.
        leap_sum += std::abs(midi - previous);
      }
      previous = midi;
      duration_sum += note.duration;
      ++n;
    }
  }
  // Also keeps the division by count - 1.0 below from dividing by zero.
  if (n < 2) return 1;

  const double count = static_cast<double>(n);
  // A spread of 12 gives 0.5; from 24 upwards the part stays at 1.
  const double range = std::min(1.0, static_cast<double>(highest - lowest) / 24.0);
  // Notes per summed second of singing, divided by 4; a zero sum counts as dense.
  const double density =
      duration_sum == 0.0 ? 1.0 : safe_clamp(count / duration_sum * 0.25, 0.0, 1.0);
  // The mean leap reaches full weight at 5 pitch steps, so a mean of 2.5 gives 0.5.
  const double leaps = safe_clamp((leap_sum / (count - 1.0)) / 5.0, 0.0, 1.0);
  double score = 0.4 * range;
  score += 0.3 * density;
  score += 0.3 * leaps;
  // std::round takes halves away from zero; sat_round keeps NaN and overflow defined.
  return sat_add(sat_round<std::uint8_t>(score * 4.0), std::uint8_t{1});
}

// Only the track list is checked here; the metadata and the audio path are moved in as they come.
std::expected<Song, SongError> Song::create(SongMeta meta,
                                            std::optional<std::filesystem::path> audio,
                                            std::vector<Track> tracks) {
  if (tracks.empty()) return std::unexpected(SongError::no_vocal_tracks());
  return Song(std::move(meta), std::move(audio), std::move(tracks));
}

// Replaces both stems, so passing nullopt clears one that was set before.
Song Song::with_stems(std::optional<std::filesystem::path> instrumental,
                      std::optional<std::filesystem::path> vocals) && {
  instrumental_ = std::move(instrumental);
  vocals_ = std::move(vocals);
  return std::move(*this);
}

Song Song::with_stems(std::optional<std::filesystem::path> instrumental,
                      std::optional<std::filesystem::path> vocals) const& {
  Song copy = *this;
  // The std::move selects the && overload; without it this const& overload would call itself
  // without end.
  return std::move(copy).with_stems(std::move(instrumental), std::move(vocals));
}

// Counts notes of every kind, including those that difficulty() and vocal_range() skip.
std::size_t Song::note_count(std::span<const Track> tracks) {
  std::size_t count = 0;
  for (const auto& track : tracks) {
    for (const auto& phrase : track.phrases()) count += phrase.notes().size();
  }
  return count;
}

}  // namespace tarlumen::core
