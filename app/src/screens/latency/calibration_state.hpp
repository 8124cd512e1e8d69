// The clap test's plain data: the click schedule, its states, the onset filter, the click
// track it plays and the panel's status line. No App here, so the developer tools share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tarlumen/audio/calibration.hpp"
#include "tarlumen/audio/shared.hpp"
#include "theme/choices.hpp"

namespace tarlumen::app::screens::latency {

inline constexpr std::size_t kClickCount = 16;
inline constexpr std::size_t kCountInClicks = 4;
inline constexpr std::size_t kScoredCount = kClickCount - kCountInClicks;
inline constexpr std::size_t kMaxOnsets = 256;
inline constexpr double kRunLengthS = 10.3;
// Onsets earlier than this before the first scored click are count-in claps.
inline constexpr double kOnsetLeadS = 0.1;

struct ClickSchedule {
  std::vector<double> clicks;  // 0.5 + 0.6 k, k = 0 .. 15, computed (not accumulated) in f64
  std::vector<double> scored;  // the last 12 clicks
  double run_s = kRunLengthS;
};
ClickSchedule click_schedule();

// The count-in as 880 Hz tones of 0.03 s at the first four clicks over the scored clicks'
// track (run_s long), each sum clamped to -1 .. 1.
tarlumen::audio::AudioClip click_track(const ClickSchedule& schedule, std::uint32_t sample_rate);

// Whether an onset at song time `t` joins a run that holds `held` onsets already.
bool keep_onset(const ClickSchedule& schedule, double t, std::size_t held);

namespace state {
struct Idle {};
struct Preparing {};
struct CountIn {
  std::uint32_t clicks = 0;  // 0 .. 4
};
struct Measuring {
  std::uint32_t clicks = 1;  // 1 .. 12
};
struct Done {
  tarlumen::audio::LatencyEstimate estimate;
};
struct Failed {
  tarlumen::audio::LatencyError error;
};
}  // namespace state

using LatencyCalState =
    std::variant<state::Idle, state::Preparing, state::CountIn, state::Measuring, state::Done, state::Failed>;

std::string_view state_name(const LatencyCalState& s);
bool is_running(const LatencyCalState& s);

// The state while the click track plays at song time t: CountIn with the clicks passed, from
// the fifth click on Measuring with the scored clicks passed.
LatencyCalState playing_state(const ClickSchedule& schedule, double song_time);

// The outcome of a finished run.
LatencyCalState finished_state(const ClickSchedule& schedule, std::span<const double> onsets);

// 0.0 .. 1.0: 1 at a click, decaying linearly over 0.18 s; 0 before the first click.
float pulse(const ClickSchedule& schedule, double song_time);
inline constexpr float pulse_radius(float a) { return 25.92f + 5.76f * a; }

// NaN -> 0, else round(v / 5) * 5 within -300 .. 300, never -0.
double normalise_manual_ms(double value);

// A whole number of milliseconds as the panel writes it, minus as U+2212.
std::string whole_text(double value);

// The panel's status line. `stored` and `latency_ms` are the App's (used in Idle).
std::string status_line(const LatencyCalState& s, Language lang, bool stored, double latency_ms);

}  // namespace tarlumen::app::screens::latency
