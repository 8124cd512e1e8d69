/*
 * Pins the rules of the latency calibration as functions of one fixed click schedule.
 * click_schedule gives the click times in seconds; click_track renders them, while playing_state,
 * keep_onset and pulse are asked about moments on the same time line. finished_state turns the
 * kept onsets into an estimate or an error, and status_line puts a state into words.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "screens/latency/calibration_state.hpp"
#include "theme/texts.hpp"

namespace {

using namespace tarlumen;
using namespace tarlumen::app::screens::latency;
using tarlumen::app::Language;

// Clicks are 0.6 s apart, so the last is at 0.5 + 15 * 0.6 = 9.5. The first four are the count-in,
// which puts the first scored click at 0.5 + 4 * 0.6 = 2.9.
TEST(LatencySchedule, SixteenClicksTwelveScoredAndTheRunLength) {
  const ClickSchedule s = click_schedule();
  ASSERT_EQ(s.clicks.size(), 16u);
  ASSERT_EQ(s.scored.size(), 12u);
  EXPECT_EQ(s.clicks[0], 0.5);
  EXPECT_EQ(s.clicks[3], 2.3);  // computed, not accumulated: 2.3 exactly as written
  EXPECT_EQ(s.scored.front(), 2.9);
  EXPECT_EQ(s.scored.back(), 9.5);
  EXPECT_EQ(s.run_s, 10.3);
}

TEST(LatencySchedule, TrackHoldsCountInTonesThenClicks) {
  const ClickSchedule s = click_schedule();
  const audio::AudioClip track = click_track(s, 48000);
  EXPECT_EQ(track.samples.size(), 494400u);
  EXPECT_EQ(track.channels, 1u);
  EXPECT_EQ(click_track(s, 44100).samples.size(), 454230u);
  // Sound begins at each count-in tone and each click, silence just before.
  for (const std::size_t at : {24000u, 52800u, 81600u, 110400u, 139200u, 456000u}) {
    EXPECT_EQ(track.samples[at - 1], 0.0f) << at;
    // The peak over 240 samples, 5 ms at 48 kHz, is taken because a single sample of a tone may be
    // near zero.
    float peak = 0.0f;
    for (std::size_t i = at; i < at + 240; ++i) peak = std::max(peak, std::fabs(track.samples[i]));
    EXPECT_GT(peak, 0.1f) << at;
  }
  for (const float v : track.samples) ASSERT_LE(std::fabs(v), 1.0f);
}

TEST(LatencyStates, ClicksPassedAtSongTimes) {
  const ClickSchedule s = click_schedule();
  struct Case {
    double t;
    std::string_view name;
    std::uint32_t clicks;
  };
  const Case cases[] = {
      {0.0, "CountIn", 0}, {0.5, "CountIn", 1}, {2.3, "CountIn", 4},
      {2.89, "CountIn", 4}, {2.9, "Measuring", 1}, {9.5, "Measuring", 12},
  };
  for (const Case& c : cases) {
    // The count starts again with the scored clicks: at 2.89 four count-in clicks have passed, at
    // 2.9 one scored click, and at 9.5 (9.5 - 2.9) / 0.6 + 1 = 12.
    const LatencyCalState got = playing_state(s, c.t);
    EXPECT_EQ(state_name(got), c.name) << c.t;
    const std::uint32_t clicks = std::holds_alternative<state::CountIn>(got) ? std::get<state::CountIn>(got).clicks
                                                                              : std::get<state::Measuring>(got).clicks;
    EXPECT_EQ(clicks, c.clicks) << c.t;
  }
}

TEST(LatencyStates, OnsetFilterDropsCountInClapsAndOverflow) {
  const ClickSchedule s = click_schedule();
  // Onsets count from 0.1 s before the first scored click at 2.9, so a slightly early clap is
  // kept. The last argument is the number kept so far.
  EXPECT_FALSE(keep_onset(s, 2.79, 0));
  EXPECT_TRUE(keep_onset(s, 2.8, 0));
  EXPECT_TRUE(keep_onset(s, 5.0, 255));
  EXPECT_FALSE(keep_onset(s, 5.0, 256));  // the 257th
  EXPECT_FALSE(keep_onset(s, std::numeric_limits<double>::quiet_NaN(), 0));
  EXPECT_FALSE(keep_onset(s, std::numeric_limits<double>::infinity(), 0));
}

TEST(LatencyStates, PulseDecaysAfterEachClick) {
  const ClickSchedule s = click_schedule();
  EXPECT_EQ(pulse(s, 0.4), 0.0f);
  EXPECT_FLOAT_EQ(pulse(s, 0.5), 1.0f);
  EXPECT_FLOAT_EQ(pulse_radius(pulse(s, 2.9 + 0.09)), 28.8f);
  EXPECT_EQ(pulse(s, 0.5 + 0.2), 0.0f);
}

// Values snap to steps of 5 with halves away from zero, so 122.5 / 5 = 24.5 goes to 25 and gives
// 125.
TEST(LatencyStates, ManualValueNormalisation) {
  const std::pair<double, double> cases[] = {
      {122, 120}, {123, 125}, {122.5, 125}, {-122.5, -125}, {400, 300}, {-400, -300},
      {std::nan(""), 0}, {-1, 0},
  };
  for (const auto& [in, out] : cases) {
    const double got = normalise_manual_ms(in);
    EXPECT_EQ(got, out) << in;
    // -0.0 == 0 holds, so the check above would let a negative zero through for -1; the sign is
    // tested apart.
    EXPECT_FALSE(std::signbit(got)  && got == 0.0) << in;
  }
}

TEST(LatencyStates, StatusLines) {
  const auto en = [](const LatencyCalState& s, bool stored = false, double ms = 0) {
    return status_line(s, Language::En, stored, ms);
  };
  EXPECT_EQ(en(state::Idle{}), "The latency for these devices has not been measured yet");
  EXPECT_EQ(en(state::Idle{}, true, -120), "Latency: \u2212120 ms");
  EXPECT_EQ(en(state::Preparing{}), "Preparing the metronome\u2026");
  EXPECT_EQ(en(state::CountIn{2}), "Count-in: 2 of 4");
  EXPECT_EQ(en(state::Measuring{5}), "Clap 5 of 12");
  EXPECT_EQ(en(state::Done{{120, 15, 11}}), "Latency 120 ms, spread 15 ms, matched 11 of 12");
  audio::LatencyError uneven{audio::LatencyError::Kind::TooIrregular, 0, 0, 55};
  EXPECT_EQ(en(state::Failed{uneven}), "The claps are too uneven. Clap right on the click");
  EXPECT_EQ(state_name(state::Measuring{3}), "Measuring");
}

TEST(LatencyStates, FinishedRunFitsTheScoredClicks) {
  const ClickSchedule s = click_schedule();
  std::vector<double> onsets;
  // Each clap is 0.12 s late, so the fitted offset must be 120 ms.
  for (const double c : s.scored) onsets.push_back(c + 0.12);
  const LatencyCalState done = finished_state(s, onsets);
  ASSERT_TRUE(std::holds_alternative<state::Done>(done));
  EXPECT_EQ(std::get<state::Done>(done).estimate.offset_ms, 120);
  EXPECT_EQ(std::get<state::Done>(done).estimate.matched, 12u);
  const LatencyCalState none = finished_state(s, {});
  ASSERT_TRUE(std::holds_alternative<state::Failed>(none));
  EXPECT_EQ(std::get<state::Failed>(none).error.kind, audio::LatencyError::Kind::TooFewBeats);
}

}  // namespace
