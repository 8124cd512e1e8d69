// RenderState::render through the offline harness: transport events, clip scheduling, voice
// stealing, gain ramps and clamping, channel layouts, passes, monitor, music reference, the
// retired/parked source path, and the no-allocation guarantee.
#include "tarlumen/audio/rt/render.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>
#include <filesystem>
#include <unistd.h>

#include "tarlumen/audio/testing/offline_render.hpp"
#include "tarlumen/testing/alloc_counter.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::audio {
namespace {

using testing::FakeSource;
using testing::OfflineOptions;
using testing::OfflineRender;
using K = TransportEventKind;
using C = RenderCommand;

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// The arguments are the event kind, the device frame and the song frame, in that order. The two
// frames differ whenever a source starts at a song frame other than 0 or playback has stalled.
TransportEvent ev(K kind, std::uint64_t device, std::uint64_t song) { return {kind, device, song}; }

// Each inner vector is one clip of single-channel samples, and its place in the outer vector is
// the clip index that TriggerClip and ScheduleClip refer to. The data is const and shared, so it
// can't change while a render reads it.
ClipList make_clips(std::vector<std::vector<float>> clips) {
  return std::make_shared<const std::vector<std::vector<float>>>(std::move(clips));
}

// ---- transport events ----

struct EventCase {
  const char* name;
  // The script fills an optional owned by the test loop, so the source handle outlives the script
  // and is still there when the events and the underrun count are checked.
  std::function<void(OfflineRender&, std::optional<FakeSource>&)> script;
  // Compared as a whole list, so an extra, missing or reordered event fails the case.
  std::vector<TransportEvent> expected;
  std::uint64_t underruns;
};

TEST(RenderEvents, Sequences) {
  const EventCase cases[] = {
      {"Play without a source reports nothing",
       [](OfflineRender& r, auto&) {
         r.send(C::Play{});
         r.render(64);
       },
       {},
       0},
      {"Pause while paused reports nothing",
       [](OfflineRender& r, auto& s) {
         s = r.load_source(1024);
         r.send(C::Pause{});
         r.render(64);
       },
       {},
       0},
      {"Play then Pause",
       [](OfflineRender& r, auto& s) {
         s = r.load_source(1024);
         s->push_frames(200, 0.1f, 0.1f);
         r.send(C::Play{});
         r.render(64);
         // Commands take effect at the start of the next render. The Pause is therefore reported
         // at device and song frame 64, where the first pass ended, and the second pass doesn't
         // move the song.
         r.send(C::Pause{});
         r.render(64);
       },
       {ev(K::Started, 0, 0), ev(K::Stopped, 64, 64)},
       0},
      {"SetSource while playing: Stopped at the old position, Started at the new start, same pass",
       [](OfflineRender& r, auto& s) {
         s = r.load_source(1024);
         s->push_frames(200, 0.1f, 0.1f);
         r.send(C::Play{});
         r.render(64);
         // Loading a source queues the change, and the render below applies it. No second Play is
         // sent: the playing state carries over, and the song frame goes from 5000 to 5064 after
         // 64 frames.
         auto next = r.load_source(1024, 5000);
         next.push_frames(200, 0.1f, 0.1f);
         r.render(64);
         EXPECT_TRUE(r.state().playing());
         EXPECT_EQ(r.state().song_frame(), 5064u);
         s = std::move(next);
       },
       {ev(K::Started, 0, 0), ev(K::Stopped, 64, 64), ev(K::Started, 64, 5000)},
       0},
      {"Running dry before eof: one Stalled, an underrun per short pass, Resumed where audio came back",
       [](OfflineRender& r, auto& s) {
         s = r.load_source(1024);
         s->push_frames(100, 0.1f, 0.1f);
         r.send(C::Play{});
         r.render(64);
         r.render(64);  // 36 frames, stall at device 100
         // This pass adds a second underrun but no second Stalled, because the stall is reported
         // only when it begins. The device clock still runs on to 192 while the song waits at 100.
         r.render(64);  // nothing
         s->push_frames(64, 0.1f, 0.1f);
         r.render(64);
       },
       {ev(K::Started, 0, 0), ev(K::Stalled, 100, 100), ev(K::Resumed, 192, 100)},
       2},
      {"The last samples after eof: Finished once, song frame stays at the end",
       [](OfflineRender& r, auto& s) {
         s = r.load_source(1024);
         s->push_frames(100, 0.1f, 0.1f);
         // Marks the end of the data. The second pass finds only 36 of its 64 frames, and because
         // of this mark it reports Finished at 100 instead of a stall and an underrun.
         s->finish();
         r.send(C::Play{});
         r.render(64);
         r.render(64);
         r.render(64);
         EXPECT_FALSE(r.state().playing());
         EXPECT_TRUE(r.state().finished());
         EXPECT_EQ(r.state().song_frame(), 100u);
         // The shared copies are what other threads poll, so they have to agree with the render
         // state checked above.
         EXPECT_FALSE(r.shared().playing.load());
         EXPECT_TRUE(r.shared().finished.load());
       },
       {ev(K::Started, 0, 0), ev(K::Finished, 100, 100)},
       0},
      {"A stray half frame left after eof does not hold the end back",
       [](OfflineRender& r, auto& s) {
         s = r.load_source(1024);
         s->push_frames(10, 0.1f, 0.1f);
         // One float is half of a stereo pair. It goes straight through the writer because
         // push_frames adds left and right together. Only the 10 whole frames count, so the end is
         // reported at 10.
         const float stray = 0.5f;
         s->writer.push_slice(std::span<const float>(&stray, 1));
         s->finish();
         r.send(C::Play{});
         r.render(64);
       },
       {ev(K::Started, 0, 0), ev(K::Finished, 10, 10)},
       0},
      {"Play on a finished source reports Finished again on the next pass",
       [](OfflineRender& r, auto& s) {
         s = r.load_source(1024);
         s->push_frames(10, 0.1f, 0.1f);
         s->finish();
         r.send(C::Play{});
         r.render(64);
         // Nothing is left to play, so Started and Finished both fall on device frame 64 while the
         // song frame remains 10.
         r.send(C::Play{});
         r.render(64);
       },
       {ev(K::Started, 0, 0), ev(K::Finished, 10, 10), ev(K::Started, 64, 10), ev(K::Finished, 64, 10)},
       0},
      {"ClearSource while playing stops and retires the source",
       [](OfflineRender& r, auto& s) {
         s = r.load_source(1024, 48);
         s->push_frames(200, 0.1f, 0.1f);
         r.send(C::Play{});
         r.render(32);
         r.send(C::ClearSource{});
         r.render(32);
         EXPECT_FALSE(r.state().has_source());
         // The render only hands the old source over; freeing it happens in this call. The writer
         // sees its consumer released only afterwards, so this check has to come before the next
         // one.
         EXPECT_EQ(r.free_retired(), 1u);
         EXPECT_TRUE(s->writer.consumer_released());
       },
       {ev(K::Started, 0, 48), ev(K::Stopped, 32, 80)},
       0},
  };
  for (const EventCase& k : cases) {
    // Every case gets its own harness, so device frames, events and counters start from zero.
    SCOPED_TRACE(k.name);
    OfflineRender r;
    std::optional<FakeSource> source;
    k.script(r, source);
    EXPECT_EQ(r.take_events(), k.expected);
    EXPECT_EQ(r.shared().underruns.load(), k.underruns);
  }
}

TEST(RenderEvents, FullEventRingCountsDroppedEvents) {
  OfflineOptions o;
  // With room for one event, the three commands below produce Started, Stopped and Started in a
  // single pass. The first is kept and the other two are counted as dropped. Nothing is
  // overwritten and the render doesn't wait.
  o.events_capacity = 1;
  OfflineRender r(o);
  auto s = r.load_source(1024);
  s.push_frames(500, 0, 0);
  r.send(C::Play{});
  r.send(C::Pause{});
  r.send(C::Play{});
  r.render(16);
  EXPECT_EQ(r.take_events().size(), 1u);
  EXPECT_EQ(r.shared().dropped_events.load(), 2u);
}

// ---- clip scheduling and voices ----

struct ScheduleCase {
  std::uint64_t at;         // scheduled song frame
  std::size_t first_pass;   // frames rendered before scheduling
  std::size_t pass_with_clip_start;  // which later pass (0 = the next) holds the clip's start
  std::size_t offset;       // frame of that pass at which it starts
  const char* why;
};

TEST(RenderClips, ScheduleAtInsideAndPastThePass) {
  const ScheduleCase cases[] = {
      {20, 0, 0, 20, "inside the pass: at the matching frame offset"},
      {64, 0, 1, 0, "exactly at the pass's new song frame: waits for the next pass"},
      {10, 64, 0, 0, "in the past: starts at once with no delay"},
      {63, 0, 0, 63, "the last frame of the pass"},
  };
  for (const ScheduleCase& k : cases) {
    SCOPED_TRACE(k.why);
    OfflineOptions o;
    // The clip has no zero samples and the source below is silent, so the first non-zero output
    // frame is exactly where the clip begins.
    o.clips = make_clips({std::vector<float>(8, 0.5f)});
    OfflineRender r(o);
    auto s = r.load_source(4096);
    // The zeros can't be heard but are needed: the song frame, which the schedule is measured
    // against, moves only while the source supplies frames.
    s.push_frames(1000, 0, 0);
    r.send(C::Play{});
    // Moves the song to frame 64 first, so a clip scheduled for frame 10 is already late when its
    // command arrives.
    if (k.first_pass > 0) r.render(k.first_pass);
    r.send(C::ScheduleClip{0, Bus::Effects, k.at});
    for (std::size_t pass = 0; pass <= k.pass_with_clip_start; ++pass) {
      const auto out = r.render(64);
      // 64 means no clip sound in this pass, as it is one past the last valid frame offset.
      std::size_t first = 64;
      for (std::size_t i = 0; i < 64; ++i) {
        if (out[2 * i] != 0.0f) {
          first = i;
          break;
        }
      }
      if (pass < k.pass_with_clip_start) {
        EXPECT_EQ(first, 64u) << "no clip yet in pass " << pass;
      } else {
        EXPECT_EQ(first, k.offset);
        EXPECT_FLOAT_EQ(out[2 * first], 0.5f);
        EXPECT_FLOAT_EQ(out[2 * first + 1], 0.5f);
      }
    }
  }
}

TEST(RenderClips, ScheduleNeedsPlayingAndDropsTheNinthAndBadIndexes) {
  OfflineOptions o;
  o.clips = make_clips({std::vector<float>(8, 0.5f)});
  OfflineRender r(o);
  // Play is never sent, so no slot is used up during the render. The nine requests are for frames
  // 100 to 108: the first eight fill the slots in order, which leaves 107 in slot 7, and the one
  // for 108 is dropped.
  for (int i = 0; i < 9; ++i) r.send(C::ScheduleClip{0, Bus::Effects, 100u + i});
  r.send(C::ScheduleClip{1, Bus::Effects, 5});  // no clip 1
  r.send(C::TriggerClip{7, Bus::Effects});      // no clip 7
  r.render(64);
  std::size_t taken = 0;
  for (const auto& slot : r.state().schedule()) taken += slot.bus != free_bus_marker;
  EXPECT_EQ(taken, 8u);
  EXPECT_EQ(r.state().schedule()[7].song_frame, 107u);
  // Neither the bad trigger nor any of the waiting schedules may have started a voice.
  for (const auto& v : r.state().voices()) EXPECT_EQ(v.bus, free_bus_marker);
}

TEST(RenderClips, FifthTriggerStealsTheVoiceThatPlayedLongest) {
  struct Case {
    // A zero means no render, so the next trigger is handled in the same pass and its voice has
    // the same position. With {0, 10, 0, 0} the voices stand at 10, 10, 0 and 0 when the fifth
    // trigger arrives; the tie at 10 goes to slot 1.
    std::vector<std::size_t> frames_between;  // render after each of the first four triggers
    std::size_t stolen;
    const char* why;
  };
  const Case cases[] = {
      {{10, 10, 10, 10}, 0, "slot 0 has played longest"},
      {{0, 0, 0, 0}, 3, "equal positions: the later slot"},
      {{0, 10, 0, 0}, 1, "slots 0 and 1 played equally long (10): the later one"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    OfflineOptions o;
    // Clips of 1000 samples outlast the 40 frames rendered at most before the fifth trigger, so no
    // voice frees itself and a steal is forced. The second clip makes the stolen slot recognisable
    // by its index.
    o.clips = make_clips({std::vector<float>(1000, 0.1f), std::vector<float>(1000, 0.2f)});
    OfflineRender r(o);
    for (std::size_t i = 0; i < 4; ++i) {
      r.send(C::TriggerClip{0, Bus::Effects});
      if (k.frames_between[i] > 0) r.render(k.frames_between[i]);
    }
    r.send(C::TriggerClip{1, Bus::Metronome});
    // The trigger is only queued until a render runs, and one frame is enough to apply it.
    r.render(1);
    const auto& voices = r.state().voices();
    for (std::size_t v = 0; v < render_voices; ++v) {
      SCOPED_TRACE(v);
      EXPECT_EQ(voices[v].clip, v == k.stolen ? 1u : 0u);
    }
    EXPECT_EQ(voices[k.stolen].position, 1u);  // restarted from 0, then one frame rendered
    EXPECT_EQ(voices[k.stolen].bus, static_cast<std::uint8_t>(Bus::Metronome));
  }
}

TEST(RenderClips, VoicePlaysItsClipOnceAcrossPassesAndIsFreed) {
  OfflineOptions o;
  std::vector<float> clip(100);
  // Each sample encodes its own index, starting at 0.001 so that none is zero. A repeated or
  // skipped sample at the pass border would show as a wrong value, and a zero can only mean that
  // the clip is over.
  for (std::size_t i = 0; i < clip.size(); ++i) clip[i] = static_cast<float>(i + 1) / 1000.0f;
  o.clips = make_clips({clip});
  OfflineRender r(o);
  r.send(C::TriggerClip{0, Bus::Effects});
  const auto a = r.render(64);
  const auto b = r.render(64);
  EXPECT_FLOAT_EQ(a[0], 0.001f);
  EXPECT_FLOAT_EQ(a[2 * 63], 0.064f);
  EXPECT_FLOAT_EQ(b[0], 0.065f);
  // The first pass took 64 samples, so frame 35 here is sample 99, the last one, with value 100 /
  // 1000. The next frame is silent.
  EXPECT_FLOAT_EQ(b[2 * 35], 0.1f);
  EXPECT_EQ(b[2 * 36], 0.0f);
  EXPECT_EQ(r.state().voices()[0].bus, free_bus_marker);
}

// ---- gains, clamping, channel layouts, passes ----

TEST(RenderGains, RampFromOneToZeroOverAPass) {
  OfflineRender r;
  auto s = r.load_source(4096);
  s.push_frames(300, 1.0f, 1.0f);
  r.send(C::Play{});
  r.render(100);  // gain stays 1.0
  // A new gain isn't applied as a step. The next pass moves from the old value to the new one
  // across its whole length, which avoids an audible jump.
  r.gains().set(Bus::Music, 0.0f);
  const auto out = r.render(100);
  for (std::size_t k = 0; k < 100; ++k) {
    // Frame k already has (k + 1) / 100 of the change, so frame 0 is at 0.99 and frame 99 reaches
    // the target.
    EXPECT_NEAR(out[2 * k], 1.0f - 0.01f * static_cast<float>(k + 1), 1e-5f) << k;
  }
  EXPECT_NEAR(out[2 * 99], 0.0f, 1e-6f);
  // Compared exactly: after the ramp the applied gain must be the target itself, not a rounded sum
  // of steps, or the following pass would not be fully silent.
  EXPECT_EQ(r.state().applied_gains()[0], 0.0f);
  const auto next = r.render(100);
  for (std::size_t k = 0; k < 100; ++k) EXPECT_EQ(next[2 * k], 0.0f);
}

TEST(RenderGains, StoredGainsAreSanitised) {
  struct Case {
    float in, stored;
  };
  // Non-finite values become 0, not the nearest limit, so infinity does not turn into the loudest
  // gain. Finite values are limited to the range 0 to 1.5.
  for (const Case& k : {Case{nan_f, 0}, Case{inf_f, 0}, Case{-inf_f, 0}, Case{2.0f, 1.5f}, Case{1.7f, 1.5f},
                        Case{-0.3f, 0}, Case{0.75f, 0.75f}, Case{1.5f, 1.5f}}) {
    SCOPED_TRACE(k.in);
    BusGains g;
    EXPECT_EQ(g.set(Bus::Effects, k.in), k.stored);
    EXPECT_EQ(g.get(Bus::Effects), k.stored);
  }
  BusGains defaults;
  EXPECT_EQ(defaults.all(), (std::array<float, 4>{1.0f, 0.5f, 1.0f, 1.0f}));
  EXPECT_FALSE(defaults.monitor_on());
}

TEST(RenderGains, InitialAppliedGainsComeFromTheSharedGains) {
  auto gains = std::make_shared<BusGains>();
  gains->set(Bus::Metronome, 0.25f);
  RenderParts parts;
  parts.gains = gains;
  // A block of 0 is raised to 1, as a pass of no frames could never get through a buffer. The last
  // check below covers the upper limit.
  RenderState state(std::move(parts), 0);
  EXPECT_EQ(state.block(), 1u);
  EXPECT_EQ(state.applied_gains(), (std::array<float, 4>{1.0f, 0.5f, 0.25f, 1.0f}));
  EXPECT_EQ(RenderState(RenderParts{}, 5'000'000).block(), max_render_block);
}

TEST(RenderOutput, ClampsAndReplacesNonFiniteSamples) {
  struct Case {
    float in, out;
  };
  // Infinity becomes silence instead of full scale; only finite samples are clamped to -1 and 1.
  for (const Case& k : {Case{1.7f, 1.0f}, Case{-1.7f, -1.0f}, Case{nan_f, 0.0f}, Case{inf_f, 0.0f},
                        Case{-inf_f, 0.0f}, Case{0.3f, 0.3f}}) {
    SCOPED_TRACE(k.in);
    OfflineRender r;
    auto s = r.load_source(64);
    s.push_frames(8, k.in, k.in);
    r.send(C::Play{});
    const auto out = r.render(8);
    for (float v : out) EXPECT_EQ(v, k.out);
  }
}

TEST(RenderOutput, ChannelLayouts) {
  struct Case {
    std::size_t channels;
    std::vector<float> frame;
  };
  // Mono gets the average, (0.2 + 0.6) / 2 = 0.4. With more than two channels, left and right go
  // to the first two and the rest are silent.
  for (const Case& k : {Case{1, {0.4f}}, Case{2, {0.2f, 0.6f}}, Case{4, {0.2f, 0.6f, 0, 0}}, Case{3, {0.2f, 0.6f, 0}}}) {
    SCOPED_TRACE(k.channels);
    OfflineRender r;
    auto s = r.load_source(256);
    s.push_frames(16, 0.2f, 0.6f);
    r.send(C::Play{});
    const auto out = r.render(16, k.channels);
    ASSERT_EQ(out.size(), 16 * k.channels);
    for (std::size_t f = 0; f < 16; ++f) {
      for (std::size_t c = 0; c < k.channels; ++c) EXPECT_FLOAT_EQ(out[f * k.channels + c], k.frame[c]);
    }
  }
}

TEST(RenderOutput, ZeroChannelsAndPartialFrames) {
  OfflineRender r;
  // The buffers start at 3.0, so a zero proves that the render wrote that sample and didn't leave
  // it untouched.
  std::vector<float> out(10, 3.0f);
  r.render_into(out, 0);
  for (float v : out) EXPECT_EQ(v, 0.0f);
  std::vector<float> odd(5, 3.0f);  // two stereo frames and a stray sample
  r.render_into(odd, 2);
  for (float v : odd) EXPECT_EQ(v, 0.0f);
  // Only the two whole stereo frames of the second call count. The call with zero channels clears
  // its buffer without advancing the clock, and the stray sample is cleared but is not a frame.
  EXPECT_EQ(r.state().device_frame(), 2u);
}

TEST(RenderOutput, LongBufferRendersInPassesOfTheBlock) {
  OfflineOptions o;
  // 20000 frames are split into passes of 8192, 8192 and 3616.
  o.block = 8192;
  OfflineRender r(o);
  auto s = r.load_source(40000);
  // Frame i carries i / 32768, which a float holds exactly, so a frame lost or repeated between
  // passes would shift every later value.
  ASSERT_EQ(s.push_numbered(20000, 0, 1.0f / 32768.0f), 20000u);
  r.send(C::Play{});
  const auto out = r.render(20000);
  for (std::size_t i = 0; i < 20000; i += 997) {
    EXPECT_FLOAT_EQ(out[2 * i], static_cast<float>(i) / 32768.0f) << i;
  }
  EXPECT_FLOAT_EQ(out[2 * 19999], 19999.0f / 32768.0f);
  EXPECT_EQ(r.state().device_frame(), 20000u);
  EXPECT_EQ(r.state().song_frame(), 20000u);
  EXPECT_EQ(r.shared().device_frame.load(), 20000u);
  EXPECT_EQ(r.shared().song_frame.load(), 20000u);
  EXPECT_EQ(r.shared().underruns.load(), 0u);
}

// ---- monitor ----

TEST(RenderMonitor, SwitchOffDiscardsAndBacklogIsCut) {
  OfflineOptions o;
  o.monitor_capacity = 1024;
  OfflineRender r(o);
  std::vector<float> in(320);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i) / 1000.0f;

  // The monitor is off by default. The render still empties the ring, so old microphone samples
  // can't be heard when the monitor is switched on later.
  ASSERT_EQ(r.monitor_input().push_slice(in), 320u);
  auto out = r.render(64);
  for (float v : out) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(r.monitor_input().free_slots(), 1024u);  // all discarded

  r.gains().set_monitor(true);
  ASSERT_EQ(r.monitor_input().push_slice(in), 320u);  // five blocks of 64
  out = r.render(64);
  // 192 skipped (a backlog of five blocks is cut to two), then one block mixed at the Voice gain
  EXPECT_FLOAT_EQ(out[0], 0.192f * 0.5f);
  EXPECT_FLOAT_EQ(out[1], 0.192f * 0.5f);
  EXPECT_FLOAT_EQ(out[2 * 63], 0.255f * 0.5f);
  // Of the 128 samples kept after the cut, 64 were mixed and 64 wait for the next pass, which
  // therefore begins at sample 256.
  EXPECT_EQ(r.monitor_input().free_slots(), 1024u - 64u);

  out = r.render(64);  // four blocks or fewer are not cut
  EXPECT_FLOAT_EQ(out[0], 0.256f * 0.5f);
}

// ---- music reference ----

TEST(RenderMusicReference, CarriesTheMusicSourceOnly) {
  struct Case {
    Bus bus;
    std::size_t channels;
    // If clips leaked into the reference, the left value would be 0.2 + 0.3 = 0.5 and not 0.2.
    bool with_clip;
    StereoFrame expected;
    const char* why;
  };
  const Case cases[] = {
      {Bus::Music, 2, true, {0.2f, 0.6f}, "stereo: the source with its gain, before clips"},
      {Bus::Music, 1, false, {0.4f, 0.4f}, "mono device: (L + R) / 2 in both"},
      {Bus::Metronome, 2, false, {0.0f, 0.0f}, "another bus: silent frames"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    OfflineOptions o;
    o.music_reference_capacity = 100;
    o.clips = make_clips({std::vector<float>(100, 0.3f)});
    OfflineRender r(o);
    auto s = r.load_source(1024, 0, k.bus);
    s.push_frames(200, 0.2f, 0.6f);
    r.send(C::Play{});
    if (k.with_clip) r.send(C::TriggerClip{0, Bus::Effects});
    r.render(64, k.channels);
    // One reference frame is queued for each rendered frame, even when the source is on another
    // bus and the frames are silent.
    ASSERT_EQ(r.music_reference().queued(), 64u);
    const auto f = *r.music_reference().try_pop();
    EXPECT_FLOAT_EQ(f.l, k.expected.l);
    EXPECT_FLOAT_EQ(f.r, k.expected.r);
  }
}

TEST(RenderMusicReference, FullRingDropsAndDrainLogs) {
  OfflineOptions o;
  o.music_reference_capacity = 100;
  OfflineRender r(o);
  auto s = r.load_source(1024);
  s.push_frames(200, 0.2f, 0.6f);
  r.render(64);  // a paused source still feeds (silence of the mix so far)
  r.send(C::Play{});
  // The paused pass already queued 64 frames, so 36 of these 64 fill the ring and the other 28 are
  // dropped.
  r.render(64);  // only 36 fit
  MusicReference reader{std::move(r.music_reference()), 48000};
  tarlumen::testing::LogCapture capture;
  std::vector<std::size_t> runs;
  std::size_t rate = 0;
  reader.drain([&](std::span<const StereoFrame> frames, std::uint32_t out_rate) {
    runs.push_back(frames.size());
    rate = out_rate;
  });
  // The drain passes on both runs of the ring's chunk. The 100 frames lie in one piece from slot
  // 0, so the second run is empty, yet the callback is still called for it.
  EXPECT_EQ(runs, (std::vector<std::size_t>{100, 0}));
  EXPECT_EQ(rate, 48000u);
  const auto rec = capture.once("[FIX] full music queue, reference may be incomplete");
  EXPECT_EQ(rec.level, log::Level::Debug);
  EXPECT_EQ(rec.target, "tarlumen_audio::engine");
  EXPECT_EQ(rec.field("available"), "100");
  runs.clear();
  reader.drain([&](std::span<const StereoFrame> frames, std::uint32_t) { runs.push_back(frames.size()); });
  EXPECT_TRUE(runs.empty());  // nothing queued: no callback
  // A default-constructed reader has no ring behind it, and draining it must do nothing.
  MusicReference none;
  none.drain([&](std::span<const StereoFrame>, std::uint32_t) { runs.push_back(1); });
  EXPECT_TRUE(runs.empty());
}

// ---- retiring sources ----

TEST(RenderRetire, FullRetiredRingParksAndHoldsBackSourceChanges) {
  OfflineOptions o;
  // One place in the ring plus one parked source is all the room there is for replaced sources. A
  // third has nowhere to go, so the change that would produce it must wait.
  o.retired_capacity = 1;
  OfflineRender r(o);
  auto a = r.load_source(16);
  auto b = r.load_source(16);  // retires a into the ring
  auto c = r.load_source(16);  // ring full: b is parked
  auto d = r.load_source(16);  // held back: c is current, b parked
  // Commands keep their order, so this Play can't overtake the held source change. That is why
  // playing is still false after the first render.
  r.send(C::Play{});           // queued behind the held SetSource
  r.render(8);
  EXPECT_TRUE(r.state().has_parked());
  EXPECT_TRUE(a.writer.consumer_released() == false);  // a waits in the retired ring, not freed here
  EXPECT_FALSE(r.state().playing());

  EXPECT_EQ(r.free_retired(), 1u);  // the interface frees a
  EXPECT_TRUE(a.writer.consumer_released());
  // Freeing a made one place. The parked b takes it, which lets d replace c; the ring is full
  // again, so c is parked, and only then is the Play reached.
  r.render(8);  // b goes to the ring; d is applied and c is parked
  EXPECT_TRUE(r.state().has_parked());
  EXPECT_TRUE(r.state().playing());
  EXPECT_EQ(r.free_retired(), 1u);
  EXPECT_TRUE(b.writer.consumer_released());
  r.render(8);
  EXPECT_FALSE(r.state().has_parked());
  EXPECT_EQ(r.free_retired(), 1u);
  EXPECT_TRUE(c.writer.consumer_released());
  // d is still the current source, so its consumer must stay alive.
  EXPECT_FALSE(d.writer.consumer_released());
}

// ---- listening: the harness writes what it rendered to a WAV file ----

TEST(RenderHarness, WritesTheRenderedAudioAsWav) {
  OfflineOptions o;
  o.clips = make_clips({std::vector<float>(4800, 0.25f)});
  OfflineRender r(o);
  auto s = r.load_source(96000);
  std::vector<float> sine(2 * 24000);
  for (std::size_t i = 0; i < 24000; ++i) {
    // The peak of 0.3 plus the clip's 0.25 stays below 1, so the clamp never distorts the
    // recording.
    sine[2 * i] = sine[2 * i + 1] = 0.3f * std::sin(static_cast<float>(i) * 6.2831855f * 440.0f / 48000.0f);
  }
  s.writer.push_slice(sine);
  s.finish();
  r.send(C::Play{});
  r.send(C::ScheduleClip{0, Bus::Effects, 12000});
  // 50 passes of 512 are 25600 frames, more than the 24000 supplied, so the file also contains the
  // end of the source and some silence after it.
  for (int i = 0; i < 50; ++i) r.render(512);
  ASSERT_EQ(r.recorded().size(), 50u * 512u * 2u);
  // Set TARLUMEN_AUDIO_WAV_DIR to keep the file for listening.
  const char* keep = std::getenv("TARLUMEN_AUDIO_WAV_DIR");
  const std::filesystem::path dir = keep ? std::filesystem::path(keep) : std::filesystem::temp_directory_path();
  // The process id keeps test processes that run at the same time from writing to the same file.
  const auto path = dir / ("tarlumen-render-" + std::to_string(::getpid()) + ".wav");
  ASSERT_TRUE(testing::write_wav(path, r.recorded(), r.recorded_channels(), r.rate()));
  // A 44-byte header and two bytes per sample: 51200 samples give 102444 bytes.
  EXPECT_EQ(std::filesystem::file_size(path), 44u + r.recorded().size() * 2u);
  if (!keep) std::filesystem::remove(path);
}

// ---- no allocation ----

TEST(RenderAllocation, RenderPathAllocatesAndFreesNothingAfterWarmUp) {
  {  // the counter itself works (volatile pointers keep the calls from being elided)
    static void* volatile keep = nullptr;
    void* (*volatile c_malloc)(std::size_t) = std::malloc;
    void (*volatile c_free)(void*) = std::free;
    std::size_t a = 0;
    std::size_t f = 0;
    {
      tarlumen::testing::CountAllocations probe;
      keep = new int(3);
      delete static_cast<int*>(keep);
      keep = c_malloc(16);
      c_free(keep);
      // The counts are copied while the probe is alive and checked after its scope ends, so the
      // test framework's own allocations can't affect them.
      a = probe.allocations();
      f = probe.frees();
    }
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(f, 2u);
  }
  OfflineOptions o;
  o.monitor_capacity = 12000;
  o.music_reference_capacity = 12000;
  // Nothing calls free_retired during the loop, so the ring needs room for both s and spare.
  o.retired_capacity = 2;
  o.clips = make_clips({std::vector<float>(3840, 0.1f), std::vector<float>(5760, 0.1f), std::vector<float>(960, 0.3f)});
  OfflineRender r(o);
  r.gains().set_monitor(true);
  auto s = r.load_source(96000);
  auto spare = r.load_source(96000, 1000);  // replaces s: s is retired inside render
  spare.push_frames(40000, 0.1f, -0.1f);
  // The buffers are made once and reused through render_into, because a render that returns a new
  // vector would itself allocate.
  std::vector<float> out(512 * 2);
  std::vector<float> mic(512, 0.05f);
  r.send(C::Play{});
  r.render_into(out, 2);  // warm-up
  std::size_t allocations = 0;
  std::size_t frees = 0;
  for (int i = 0; i < 40; ++i) {
    r.monitor_input().push_slice(mic);
    r.send(C::TriggerClip{static_cast<std::size_t>(i % 3), Bus::Effects});
    // Until the pause these frames have already passed, so the clip starts at once. The paused
    // pass puts the song one pass behind: at i = 21 it stands at 11752 and the clip is due at
    // 11852, 100 frames into the pass. Both ways of starting are thus measured.
    r.send(C::ScheduleClip{2, Bus::Metronome, 1000u + 512u * static_cast<unsigned>(i) + 100u});
    if (i == 20) r.send(C::Pause{});
    if (i == 21) r.send(C::Play{});
    if (i == 30) {
      auto third = r.load_source(64);  // retires spare into the ring (no free on the audio side)
      third.finish();
    }
    // The target changes on every pass, so the measured path includes a gain ramp each time.
    r.gains().set(Bus::Music, i % 2 ? 0.3f : 1.2f);
    // Counting begins after the commands and the source are prepared, so only render_into is
    // measured. Queuing work and creating a source may allocate.
    tarlumen::testing::CountAllocations count;
    r.render_into(out, 2);
    allocations += count.allocations();
    frees += count.frees();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(frees, 0u);
  // Shows that the loop really caused transport changes, so the zero counts don't come from an
  // idle render.
  EXPECT_GT(r.take_events().size(), 2u);
}

// ---- threads: render on one thread while commands and samples arrive from others ----

TEST(RenderThreads, CallbackFeederAndInterfaceThreads) {
  OfflineOptions o;
  o.monitor_capacity = 4096;
  o.music_reference_capacity = 4096;
  o.clips = make_clips({std::vector<float>(300, 0.1f)});
  OfflineRender r(o);
  auto s = r.load_source(8192);
  r.send(C::Play{});
  std::atomic<bool> done{false};
  // A plain integer is enough: only the feeder touches it while running, and the main thread reads
  // it after joining the feeder.
  std::size_t written = 0;
  std::thread feeder([&] {
    // The second condition ends the loop if the reading side is gone, since a ring that nobody
    // empties would otherwise keep the feeder spinning.
    while (written < 48000 && !s.writer.consumer_released()) {
      // Adds only the frames that fitted, which may be fewer than 256. The total can end somewhat
      // above 48000, so the last check compares with written and not with a constant.
      written += s.push_frames(256, 0.1f, 0.1f);
      std::this_thread::yield();
    }
    s.finish();
  });
  std::thread callback([&] {
    std::vector<float> out(2 * 512);
    while (!done.load()) {
      r.render_into(out, 2);
      std::this_thread::yield();
    }
  });
  // interface thread: commands, gains and event polling
  std::size_t events = 0;
  for (int i = 0; i < 2000 && !r.shared().finished.load(); ++i) {
    r.send(C::TriggerClip{0, Bus::Effects});
    r.gains().set(Bus::Effects, static_cast<float>(i % 10) / 10.0f);
    events += r.take_events().size();
    r.free_retired();
    std::this_thread::yield();
  }
  feeder.join();
  while (!r.shared().finished.load()) std::this_thread::yield();
  // The callback thread must keep running until finished is set, since only its renders can set
  // it. Stopping it earlier would leave the wait above without an end.
  done = true;
  callback.join();
  // Collected after the join, so the events of the last passes are included.
  events += r.take_events().size();
  // A lower bound, because thread timing may add pairs of Stalled and Resumed.
  EXPECT_GE(events, 2u);  // Started ... Finished
  // A stall doesn't advance the song, so equality means that every frame written was played once,
  // whatever the timing.
  EXPECT_EQ(r.shared().song_frame.load(), written);
}

}  // namespace
}  // namespace tarlumen::audio
