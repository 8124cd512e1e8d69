// The analysis pipeline on synthetic input at 48 and 44.1 kHz (and a rate sharing few factors
// with 48 kHz), lost input and realignment, onsets on and off; the worker thread end to end
// with clock pairs, overruns, the command-queue limit and the exception guard.
#include "audio/analysis.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <thread>

#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::app::audio {
namespace {

namespace ta = tarlumen::audio;
using Msg = AnalysisMessage;

// A voice-like tone: a fundamental with falling harmonics.
std::vector<float> voice(double hz, std::size_t n, double rate, double amplitude = 0.3) {
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    double v = 0;
    // Harmonic h has amplitude 1/h², that is 1, 1/4, 1/9 and 1/16; the level check in the first
    // test computes its expected value from these.
    for (int h = 1; h <= 4; ++h) v += std::sin(2 * std::numbers::pi * hz * h * t) / (h * h);
    out[i] = static_cast<float>(amplitude * v);
  }
  return out;
}

// Keeps every message in order of arrival, without a limit or a thread, so the pipeline tests can
// read the results straight after process() returns. all<T>() copies out the messages of one type
// and leaves the list as it was.
struct VectorSink final : MessageSink {
  std::vector<Msg> messages;
  void push(Msg m) override { messages.push_back(std::move(m)); }
  template <typename T>
  std::vector<T> all() const {
    std::vector<T> out;
    for (const auto& m : messages) {
      if (auto* v = std::get_if<T>(&m.value)) out.push_back(*v);
    }
    return out;
  }
};

pitch::AnalyzerConfig service_config() { return pitch::AnalyzerConfig{480, -50.0f, 0.6f, true}; }

void feed(AnalysisPipeline& p, const std::vector<float>& x, VectorSink& sink, std::size_t block = 2048) {
  for (std::size_t at = 0; at < x.size(); at += block) {
    // The last block is whatever remains: 48000 samples make 23 blocks of 2048 and one of 896. The
    // 0 says that no input was lost before the block.
    p.process(std::span<const float>(x).subspan(at, std::min(block, x.size() - at)), 0, sink);
  }
}

TEST(AnalysisPipeline, VoicedFramesNear220HzAtCommonAndOddRates) {
  // 48000 needs no converter. 44100 reduces to 147:160 against it, 44101 shares no factor with it
  // at all, and 16000 is exactly a third.
  for (std::uint32_t rate : {48000u, 44100u, 44101u, 16000u}) {
    SCOPED_TRACE(rate);
    auto p = AnalysisPipeline::create(rate, service_config(), pitch::DetectorAlgorithm::Mpm);
    ASSERT_TRUE(p.has_value()) << p.error().message();
    EXPECT_EQ(p->has_resampler(), rate != 48000);
    // Expected to be exactly zero even where a converter runs.
    EXPECT_EQ(p->resampler_delay_s(), 0.0);
    if (rate == 44100) {
      EXPECT_GE(p->resampled_capacity(), 3254u);
    }
    VectorSink sink;
    feed(*p, voice(220.0, rate, rate), sink);  // one second
    const auto frames = sink.all<Msg::Pitch>();
    // At 0.01 s apart one second holds at most 100 frames; 85 leaves room for the first window to
    // fill and for input still inside the converter.
    ASSERT_GE(frames.size(), 85u);
    std::size_t voiced = 0;
    // Starts at 1 because each frame is compared with the one before; the first frame's pitch is
    // therefore not checked.
    for (std::size_t i = 1; i < frames.size(); ++i) {
      EXPECT_NEAR(frames[i].frame.time_s - frames[i - 1].frame.time_s, 0.01, 1e-9);
      if (frames[i].frame.hz) {
        voiced += 1;
        EXPECT_NEAR(*frames[i].frame.hz, 220.0f, 2.0f);
      }
    }
    // Integer arithmetic: of 95 frames 95 * 9 / 10 = 85, so at least 86 must be voiced.
    EXPECT_GT(voiced, frames.size() * 9 / 10);
    // Capture-clock times: the frames cover the second that went in, one window late at most.
    EXPECT_LT(frames.back().frame.time_s, 1.0);
    // (frames still inside the converter's filter come out with later input)
    EXPECT_GT(frames.back().frame.time_s, 1.0 - 2048.0 / 48000 - 0.07);
    const auto levels = sink.all<Msg::Level>();
    EXPECT_EQ(levels.size(), 20u);  // every 50 ms of input
    EXPECT_LE(levels[5].peak, 1.0f);
    // The RMS of the tone: each harmonic adds half its squared amplitude, so 0.3 * sqrt(1.0788 /
    // 2) = 0.220, about -13.1 dBFS.
    EXPECT_NEAR(levels[5].dbfs, 20 * std::log10(0.3 * std::sqrt((1 + 1 / 16.0 + 1 / 81.0 + 1 / 256.0) / 2)), 0.2);
  }
}

TEST(AnalysisPipeline, InputRatesOutsideTheRangeAreRefused) {
  // One step outside each end of the range; the loop below shows that the ends themselves, 8000
  // and 384000, are accepted.
  for (std::uint32_t rate : {7999u, 384001u}) {
    auto p = AnalysisPipeline::create(rate, service_config(), pitch::DetectorAlgorithm::Yin);
    ASSERT_FALSE(p.has_value());
    EXPECT_EQ(p.error().message(), "input sample rate " + std::to_string(rate) + " Hz is not supported");
  }
  for (std::uint32_t rate : {8000u, 384000u}) {
    EXPECT_TRUE(AnalysisPipeline::create(rate, service_config(), pitch::DetectorAlgorithm::Yin).has_value());
  }
}

TEST(AnalysisPipeline, LostInputIsAnnouncedAndMovesTheClock) {
  const auto x = voice(220.0, 48000, 48000);
  // Both pipelines get the same samples; `a` is the control without a loss, and `b` is told that
  // 4800 frames went missing between the halves.
  auto a = AnalysisPipeline::create(48000, service_config(), pitch::DetectorAlgorithm::Mpm);
  auto b = AnalysisPipeline::create(48000, service_config(), pitch::DetectorAlgorithm::Mpm);
  VectorSink sa, sb;
  const std::span<const float> first(x.data(), 24000), second(x.data() + 24000, 24000);
  a->process(first, 0, sa);
  b->process(first, 0, sb);
  // Taken before the second half goes in, so it is also the index of the first pitch frame after
  // the loss.
  const std::size_t before = sb.all<Msg::Pitch>().size();
  a->process(second, 0, sa);
  b->process(second, 4800, sb);
  const auto lost = sb.all<Msg::InputLost>();
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].frames, 4800u);
  // Lost frames count as input too: 48000 delivered and 4800 missing make 52800, which keeps the
  // capture clock in step with real time.
  EXPECT_EQ(b->input_frames(), 48000u + 4800u);
  const auto fa = sa.all<Msg::Pitch>();
  const auto fb = sb.all<Msg::Pitch>();
  // Guards the access to fb[before]. That frame is expected near (24000 + 4800 + 1024) / 48000 =
  // 0.621 s, the middle of a 2048-frame window that begins after the gap; the tolerance is just
  // over one frame step of 0.01 s.
  ASSERT_GT(fb.size(), before);
  // The first frame after the loss: its window starts where the loss ended.
  EXPECT_NEAR(fb[before].frame.time_s, (24000.0 + 4800.0 + 1024.0) / 48000, 0.011);
  // From then on every frame is 0.1 s later than without the loss.
  EXPECT_NEAR(fb.back().frame.time_s, fa.back().frame.time_s + 0.1, 0.011);
}

// The music heard through the loudspeakers 15 ms late: the pipeline's canceller finds the delay
// (also behind the input resampler), keeps it over the silence between two songs, and a pipeline
// made for another device starts without it.
TEST(AnalysisPipeline, TheEchoCancellerLivesWithThePipeline) {
  // Four seconds of interleaved stereo at 48 kHz, the same signal in both channels.
  std::vector<float> music(2 * 4 * 48000);
  std::uint32_t seed = 1;
  float lp = 0.0f;
  for (std::size_t i = 0; i < music.size() / 2; ++i) {
    // A fixed seed and unsigned wrap-around give the same noise in each run. The top 24 bits are
    // scaled to -0.5 up to 0.5 and then smoothed by a one-pole low-pass. Noise matches itself at
    // one delay only, where a steady tone would match again at each period.
    seed = seed * 1664525u + 1013904223u;
    lp += 0.3f * ((static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) - lp);
    music[2 * i] = music[2 * i + 1] = lp;
  }
  const std::vector<float> silence(music.size(), 0.0f);
  for (std::uint32_t rate : {48000u, 44100u}) {
    auto p = AnalysisPipeline::create(rate, service_config(), pitch::DetectorAlgorithm::Mpm);
    ASSERT_TRUE(p.has_value());
    VectorSink sink;
    // Blocks of 10 ms: the music of a block arrives before the microphone's.
    const auto play = [&](const std::vector<float>& track) {
      const std::size_t block = rate / 100;
      // The limit is the track length in microphone frames: 192000 music frames are 176400 at 44.1
      // kHz. Both rates give blocks that match whole music frames, as 441 at 44.1 kHz is exactly
      // 480 at 48 kHz.
      for (std::size_t f = 0; f + block <= track.size() / 2 * rate / 48000; f += block) {
        const std::size_t m0 = f * 48000 / rate;
        const std::size_t m1 = (f + block) * 48000 / rate;
        // Offsets count stereo frames, so they are doubled to index the interleaved samples, while
        // the length passed along stays in frames.
        p->analyzer().push_reference(std::span<const float>(track).subspan(2 * m0, 2 * (m1 - m0)), m1 - m0, 48000);
        std::vector<float> mic(block);
        for (std::size_t i = 0; i < block; ++i) {
          const std::size_t at = (f + i) * 48000 / rate;  // what the microphone hears now
          // 720 frames at 48 kHz are the 15 ms of delay; the echo comes back at half the level,
          // and nothing is heard before it arrives.
          mic[i] = at >= 720 ? 0.5f * track[2 * (at - 720)] : 0.0f;
        }
        p->process(mic, 0, sink);
      }
    };
    play(music);
    ASSERT_TRUE(p->analyzer().echo().active()) << rate;
    const double delay = *p->analyzer().echo().delay();
    // Kept so that the silence can be shown to cause no new delay decision, not merely one that
    // ends near the old value.
    const std::uint64_t changes = p->analyzer().echo().delays().changes();
    play(silence);
    EXPECT_TRUE(p->analyzer().echo().active()) << rate;
    EXPECT_NEAR(*p->analyzer().echo().delay(), delay, 1.0) << rate;
    EXPECT_EQ(p->analyzer().echo().delays().changes(), changes) << rate;
    auto fresh = AnalysisPipeline::create(rate, service_config(), pitch::DetectorAlgorithm::Mpm);
    EXPECT_FALSE(fresh->analyzer().echo().active()) << rate;
  }
}

TEST(AnalysisPipeline, OnsetsArePostedOnlyWhenSwitchedOn) {
  // Two bursts of 480 samples, 10 ms each, at 0.25 s and 0.75 s. Only the second falls into the
  // half that is fed with onsets switched on.
  std::vector<float> x(48000, 0.0f);
  for (std::size_t i = 12000; i < 12480; ++i) x[i] = 0.8f;  // a clap
  for (std::size_t i = 36000; i < 36480; ++i) x[i] = 0.8f;
  auto p = AnalysisPipeline::create(48000, service_config(), pitch::DetectorAlgorithm::Mpm);
  VectorSink sink;
  feed(*p, std::vector<float>(x.begin(), x.begin() + 24000), sink);
  EXPECT_TRUE(sink.all<Msg::Onset>().empty());
  p->set_onsets(true);
  feed(*p, std::vector<float>(x.begin() + 24000, x.end()), sink);
  const auto onsets = sink.all<Msg::Onset>();
  // Exactly one: switching on doesn't bring back the clap that passed earlier. Its time counts
  // from the pipeline's start, 36000 / 48000 = 0.75 s, not from the moment of switching.
  ASSERT_EQ(onsets.size(), 1u);
  EXPECT_NEAR(onsets[0].time_s, 0.75, 0.002);
}

// ---- the worker thread ----

struct WorkerRig {
  // The capture side, the worker's reader and the clock sources hold the same counters, so what a
  // test writes here reaches the thread.
  std::shared_ptr<ta::CaptureStats> stats = std::make_shared<ta::CaptureStats>();
  std::shared_ptr<ta::EngineShared> shared = std::make_shared<ta::EngineShared>();
  std::shared_ptr<ta::BusGains> gains = std::make_shared<ta::BusGains>();
  std::optional<ta::CaptureState> capture;
  // Declared after the state its thread reads, so it is destroyed before that state. It is
  // optional so that a test can reset it early, which joins the thread and lets the final log
  // lines be checked.
  std::optional<AnalysisWorker> worker;
  std::vector<Msg> received;

  explicit WorkerRig(std::uint32_t rate = 48000, Repaint repaint = {}) {
    auto [p, c] = ta::ring_buffer<float>(2 * rate);
    capture.emplace(std::move(p), std::nullopt, stats, gains, 8192);
    auto w = AnalysisWorker::spawn(ta::CaptureReader(std::move(c), stats, rate), std::nullopt,
                                   ClockSources{shared, stats, rate, 48000}, service_config(),
                                   pitch::DetectorAlgorithm::Mpm, std::move(repaint));
    EXPECT_TRUE(w.has_value());
    worker.emplace(std::move(*w));
  }
  // Drains until `done` holds for what was received.
  template <typename F>
  ::testing::AssertionResult drain_until(F done) {
    const auto drain = [&] {
      while (auto m = worker->try_recv()) received.push_back(*m);
    };
    drain();
    return tarlumen::testing::wait_until("the analysis thread's messages", [&] { return done(received); }, drain);
  }
  template <typename T>
  std::size_t count() const {
    std::size_t n = 0;
    for (const auto& m : received) n += std::holds_alternative<T>(m.value);
    return n;
  }
};

TEST(AnalysisWorker, CaptureBecomesPitchFramesLevelsAndClockPairs) {
  for (std::uint32_t rate : {48000u, 44100u}) {
    SCOPED_TRACE(rate);
    // Created before the rig, because the start message is logged while the worker is being
    // spawned.
    tarlumen::testing::LogCapture logs;
    WorkerRig rig(rate);
    EXPECT_EQ(logs.once("analysis thread started").field("algorithm"), "mpm");
    const std::size_t block = rate / 100;
    const auto x = voice(220.0, rate / 2, rate);
    for (std::size_t at = 0; at + block <= x.size(); at += block) {
      rig.capture->process(std::span<const float>(x).subspan(at, block), 1);
      // Moves the output clock by 10 ms at 48 kHz for each 10 ms captured, whatever the input
      // rate, so both sides of a clock pair advance together.
      rig.shared->device_frame.fetch_add(480);
    }
    ASSERT_TRUE(rig.drain_until([](const std::vector<Msg>& r) {
      std::size_t pitch = 0;
      for (const auto& m : r) pitch += std::holds_alternative<Msg::Pitch>(m.value);
      // Half a second holds at most 50 frames at 0.01 s apart; 40 allows for the first window and
      // the converter.
      return pitch >= 40;
    }));
    std::size_t voiced = 0;
    for (const auto& m : rig.received) {
      if (auto* p = std::get_if<Msg::Pitch>(&m.value); p && p->frame.hz) {
        voiced += 1;
        EXPECT_NEAR(*p->frame.hz, 220.0f, 2.0f);
        EXPECT_LT(p->frame.time_s, 0.5);
      }
    }
    EXPECT_GT(voiced, 35u);
    EXPECT_GE(rig.count<Msg::Level>(), 9u);
    EXPECT_GE(rig.count<Msg::ClockPair>(), 1u);
    for (const auto& m : rig.received) {
      if (auto* c = std::get_if<Msg::ClockPair>(&m.value)) {
        EXPECT_GE(c->capture_s, 0.0);
        EXPECT_LE(c->capture_s, 0.5);
      }
    }
    // Joins the thread, so its stop message is already logged when the next line looks for it.
    rig.worker.reset();
    logs.once("analysis thread stopped");
  }
}

TEST(AnalysisWorker, OverrunBecomesInputLostAndAWarning) {
  tarlumen::testing::LogCapture logs;
  WorkerRig rig;
  // Raises the loss counter by hand, with no audio in the ring: the worker must notice the change
  // even when there is nothing to analyse.
  rig.stats->overrun_frames.store(4800);
  ASSERT_TRUE(rig.drain_until([](const std::vector<Msg>& r) {
    for (const auto& m : r) {
      if (auto* l = std::get_if<Msg::InputLost>(&m.value)) return l->frames == 4800;
    }
    return false;
  }));
  rig.worker.reset();
  EXPECT_EQ(logs.once("input samples lost").field("frames"), "4800");
}

TEST(AnalysisWorker, CommandsPileUpAfterAStopUntilTheQueueIsFull) {
  tarlumen::testing::LogCapture logs;
  WorkerRig rig;
  rig.worker->send({AnalysisCommand::SetOnsets{true}});
  rig.worker->send({AnalysisCommand::Stop{}});
  // The thread must be gone before the queue is filled; while it runs it could still take commands
  // out, and the count below would not be exact.
  ASSERT_TRUE(tarlumen::testing::wait_until("the analysis thread to finish", [&] { return rig.worker->finished(); }));
  logs.once("analysis thread stopped by command");
  // These 64 fill the queue exactly and give no warning; the command after them is the first to be
  // dropped, and the log names it.
  for (int i = 0; i < 64; ++i) rig.worker->send({AnalysisCommand::SetConfidence{1.5f}});
  EXPECT_EQ(logs.count("analysis command queue is full, command dropped"), 0u);
  rig.worker->send({AnalysisCommand::SetOnsets{false}});
  EXPECT_EQ(logs.once("analysis command queue is full, command dropped").field("cmd"), "SetOnsets(false)");
}

// Nobody reads: after 4096 messages the rest are dropped, counted and reported once a second.
TEST(AnalysisWorker, AFullMessageRingDropsCountsAndWarns) {
  tarlumen::testing::LogCapture logs;
  auto stats = std::make_shared<ta::CaptureStats>();
  auto [p, c] = ta::ring_buffer<float>(96000);
  auto w = AnalysisWorker::spawn(ta::CaptureReader(std::move(c), stats, 48000), std::nullopt,
                                 ClockSources{std::make_shared<ta::EngineShared>(), stats, 48000, 48000},
                                 service_config(), pitch::DetectorAlgorithm::Mpm, {});
  ASSERT_TRUE(w.has_value());
  const std::vector<float> silence(4800, 0.0f);
  // 40 s of silence: about 130 messages a second.
  for (int i = 0; i < 400;) {
    // A chunk goes in only when the whole of it fits, and `i` counts only chunks that did. The
    // ring holds 20 of them, so the loop waits for the reader instead of losing input: 400 chunks
    // of 0.1 s make about 5200 messages, well over the 4096 that fit.
    if (p.free_slots() >= silence.size()) {
      p.push_slice(silence);
      // Without a CaptureState in this test, the captured count has to be advanced by hand.
      stats->captured.fetch_add(silence.size());
      ++i;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  ASSERT_TRUE(tarlumen::testing::wait_until("the dropped-messages warning", [&] {
    return logs.count("analysis messages dropped: the queue is full") > 0;
  }));
  const auto warn = logs.once("analysis messages dropped: the queue is full");
  const std::uint64_t reported = std::stoull(warn.field("dropped_msgs"));
  EXPECT_GT(reported, 0u);
  // The warning carries the count at the time it was logged; more messages may have been dropped
  // since, so the live counter can only be equal or higher.
  EXPECT_LE(reported, w->dropped_messages());
  // The ring was full: every slot holds a message. The thread may still be analysing the last
  // input it read, so a slot freed by the drain can take one more message.
  std::size_t kept = 0;
  while (w->try_recv()) ++kept;
  EXPECT_GE(kept, kMessageRingCapacity);
}

TEST(AnalysisWorker, AnExceptionInTheLoopIsLoggedAndTheThreadJoins) {
  tarlumen::testing::LogCapture logs;
  // The callback runs on the worker thread, so its exception starts inside the loop and not in the
  // test.
  WorkerRig rig(48000, Repaint([](std::chrono::milliseconds) { throw std::runtime_error("repaint failed"); }));
  // Asks for repaints; the throwing callback is what the test needs the thread to reach.
  rig.worker->set_repaint_wanted(true);
  const auto x = voice(220.0, 4800, 48000);
  rig.capture->process(x, 1);
  ASSERT_TRUE(tarlumen::testing::wait_until("the analysis thread to finish", [&] { return rig.worker->finished(); }));
  EXPECT_EQ(logs.once("panic in worker").field("message"), "repaint failed");
  rig.worker.reset();  // joins
  // This other message must stay absent: the exception was already caught and logged inside the
  // thread, so joining finds nothing more to report.
  EXPECT_EQ(logs.count("the analysis thread panicked"), 0u);
}

}  // namespace
}  // namespace tarlumen::app::audio
