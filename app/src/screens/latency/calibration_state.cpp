/*
 * Supplies the steps of the clap test that need no App: click times, their audio, the clap filter,
 * the state at a given song time, the fit and the texts. One ClickSchedule feeds them, so the
 * clicks heard, shown and fitted share the same times. While the track plays, state and pulse are
 * worked out afresh from the song time with no counter kept between frames, so a skipped frame
 * loses no click. The count-in is heard and shown but does not enter the fit.
 */
#include "screens/latency/calibration_state.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tarlumen/audio/synth.hpp"
#include "tarlumen/core/numeric.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app::screens::latency {

namespace {
constexpr double kFirstClickS = 0.5;
constexpr double kClickSpacingS = 0.6;
constexpr float kCountInHz = 880.0f;
constexpr float kCountInToneS = 0.03f;
// Shorter than the 0.6 s between clicks, so the pulse is back at 0 well before the next one.
constexpr double kPulseDecayS = 0.18;
}  // namespace

ClickSchedule click_schedule() {
  ClickSchedule s;
  s.clicks.reserve(kClickCount);
  for (std::size_t k = 0; k < kClickCount; ++k) s.clicks.push_back(kFirstClickS + kClickSpacingS * static_cast<double>(k));
  // Needs at least kCountInClicks clicks. With 16 clicks the count-in is at 0.5, 1.1, 1.7 and 2.3
  // s, and the scored ones run from 2.9 to 9.5 s.
  s.scored.assign(s.clicks.begin() + kCountInClicks, s.clicks.end());
  // The last click is at 9.5 s, so 10.3 s leaves 0.8 s for the clap that answers it.
  s.run_s = kRunLengthS;
  return s;
}

tarlumen::audio::AudioClip click_track(const ClickSchedule& schedule, std::uint32_t sample_rate) {
  tarlumen::audio::AudioClip clip = tarlumen::audio::synth::click_track(schedule.scored, schedule.run_s, sample_rate);
  // The run is round(run_s x rate) samples long: the track builder rounds up, which gives
  // 10.3 s at 48 kHz one trailing silent sample more.
  const double length = std::round(schedule.run_s * static_cast<double>(sample_rate));
  // The minimum lets this only shorten the clip, never pad it. At 48 kHz the length is 494400
  // samples.
  clip.samples.resize(std::min(clip.samples.size(), sat_cast<std::size_t>(length)));
  const std::vector<float> tone = tarlumen::audio::synth::tone(kCountInHz, kCountInToneS, sample_rate);
  const std::size_t count_in = std::min(kCountInClicks, schedule.clicks.size());
  for (std::size_t c = 0; c < count_in; ++c) {
    // The click's sample index: 0.5 s at 48 kHz is sample 24000. A click past the end is skipped,
    // and a tone that would run over the end is cut, so the mixing below stays inside the clip.
    const std::size_t at = sat_cast<std::size_t>(std::round(schedule.clicks[c] * static_cast<double>(sample_rate)));
    if (at >= clip.samples.size()) continue;
    const std::size_t n = std::min(tone.size(), clip.samples.size() - at);
    for (std::size_t i = 0; i < n; ++i) clip.samples[at + i] = std::clamp(clip.samples[at + i] + tone[i], -1.0f, 1.0f);
  }
  return clip;
}

// With the first scored click at 2.9 s, claps from 2.8 s on are kept: one at 2.85 s counts as an
// early first clap, one at 2.3 s belongs to the count-in. Without scored clicks there is nothing
// to compare with, so nothing is kept.
bool keep_onset(const ClickSchedule& schedule, double t, std::size_t held) {
  if (schedule.scored.empty() || held >= kMaxOnsets || !std::isfinite(t)) return false;
  return t >= schedule.scored.front() - kOnsetLeadS;
}

std::string_view state_name(const LatencyCalState& s) {
  // Indexed by the variant's alternative, so the names must stay in the order of LatencyCalState.
  constexpr std::string_view names[] = {"Idle", "Preparing", "CountIn", "Measuring", "Done", "Failed"};
  return names[s.index()];
}

bool is_running(const LatencyCalState& s) {
  return std::holds_alternative<state::Preparing>(s) || std::holds_alternative<state::CountIn>(s) ||
         std::holds_alternative<state::Measuring>(s);
}

namespace {
// The number of leading clicks at or before t.
std::uint32_t clicks_passed(const ClickSchedule& schedule, double t) {
  std::uint32_t n = 0;
  for (const double c : schedule.clicks) {
    // Stopping at the first later click relies on the clicks being in ascending order.
    if (c > t) break;
    ++n;
  }
  return n;
}
}  // namespace

LatencyCalState playing_state(const ClickSchedule& schedule, double song_time) {
  const std::uint32_t n = clicks_passed(schedule, song_time);
  // The fourth click is still count-in. At 2.5 s four clicks have passed, giving CountIn{4}; at
  // 2.9 s five have, giving Measuring{1}.
  if (n <= kCountInClicks) return state::CountIn{n};
  return state::Measuring{n - static_cast<std::uint32_t>(kCountInClicks)};
}

LatencyCalState finished_state(const ClickSchedule& schedule, std::span<const double> onsets) {
  auto fit = tarlumen::audio::analyze_latency(schedule.scored, onsets);
  if (fit) return state::Done{*fit};
  return state::Failed{fit.error()};
}

float pulse(const ClickSchedule& schedule, double song_time) {
  const std::uint32_t n = clicks_passed(schedule, song_time);
  // Before the first click there is no clicks[n - 1] to read. Later, at 1.19 s for example, the
  // last click was at 1.1 s, so 0.09 of 0.18 s has gone and the pulse is 0.5.
  if (n == 0) return 0.0f;
  const double since = song_time - schedule.clicks[n - 1];
  return static_cast<float>(std::clamp(1.0 - since / kPulseDecayS, 0.0, 1.0));
}

double normalise_manual_ms(double value) {
  if (std::isnan(value)) return 0.0;
  // 12.5 becomes 15, as std::round takes halves away from zero, and infinities end at the limits.
  // A value of -2 rounds to -0, which adding 0.0 turns into plain 0.
  return std::clamp(std::round(value / 5.0) * 5.0, -300.0, 300.0) + 0.0;
}

std::string whole_text(double value) {
  // Adding 0.0 removes a negative zero, so -0.4 reads "0". The sign is written apart from the
  // digits: -12.6 gives U+2212 and then 13.
  const double r = std::round(value) + 0.0;
  if (!std::isfinite(r)) return "0";
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.0f", std::fabs(r));
  std::string text = r < 0 ? "\u2212" : "";
  text += digits;
  return text;
}

std::string status_line(const LatencyCalState& s, Language lang, bool stored, double latency_ms) {
  const auto t = [&](Text id) { return std::string(tr(lang, id)); };
  const std::string ms = t(Text::ms);
  const std::string of = t(Text::of);
  return std::visit(
      [&](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        // Each alternative has its own branch except Failed, which takes the last one; a new state
        // without a branch would land there too.
        if constexpr (std::is_same_v<V, state::Idle>) {
          if (!stored) return t(Text::latency_not_measured);
          return t(Text::latency) + ": " + whole_text(latency_ms) + " " + ms;
        } else if constexpr (std::is_same_v<V, state::Preparing>) {
          return t(Text::preparing_metronome);
        } else if constexpr (std::is_same_v<V, state::CountIn>) {
          return t(Text::count_in) + ": " + std::to_string(v.clicks) + " " + of + " " + std::to_string(kCountInClicks);
        } else if constexpr (std::is_same_v<V, state::Measuring>) {
          return t(Text::clap) + " " + std::to_string(v.clicks) + " " + of + " " + std::to_string(kScoredCount);
        } else if constexpr (std::is_same_v<V, state::Done>) {
          const tarlumen::audio::LatencyEstimate& e = v.estimate;
          return t(Text::latency) + " " + whole_text(e.offset_ms) + " " + ms + ", " + t(Text::spread) + " " +
                 whole_text(e.spread_ms) + " " + ms + ", " + t(Text::matched) + " " + std::to_string(e.matched) + " " +
                 of + " " + std::to_string(kScoredCount);
        } else {
          return v.error.kind == tarlumen::audio::LatencyError::Kind::TooFewBeats ? t(Text::not_enough_claps)
                                                                          : t(Text::claps_too_uneven);
        }
      },
      s);
}

}  // namespace tarlumen::app::screens::latency
