// Transport: start position checks, the command queue rules, and loading against a real
// render state (readiness, finishing, load while playing).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "tarlumen/audio/transport.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::audio {
namespace {

using namespace std::chrono_literals;

// Runs Transport against both ends of its command ring. With Commands the tests pop what load,
// unload and send queued and inspect it directly. With Player the same ring feeds a real
// RenderState, whose render call takes the commands and answers with transport events and retired
// sources on rings of their own. In the Player tests the order is load, a render that takes the
// commands, a wait for the feeder, then Play.
struct Commands {
  Transport transport;
  Consumer<RenderCommand> commands;
};

// The transport gets the producer end and the test keeps the consumer end, so commands stay queued
// until the test pops them.
Commands make_transport(std::uint32_t rate = 48000) {
  auto [p, c] = ring_buffer<RenderCommand>(command_ring_capacity);
  return Commands{Transport(std::move(p), rate), std::move(c)};
}

// Empties the queue in sending order. Commands are moved out because a SetSource owns its source
// through a unique pointer.
std::vector<RenderCommand> pop_all(Consumer<RenderCommand>& c) {
  std::vector<RenderCommand> out;
  while (auto cmd = c.try_pop()) out.push_back(std::move(*cmd));
  return out;
}

TEST(Transport, StartPositionIsCheckedAndRoundedToFrames) {
  struct Case {
    double start_s;
    std::uint64_t frame;
  };
  // The start is rounded to the nearest frame: 0.00001 s is 0.48 frames and gives 0, 0.00002 s is
  // 0.96 and gives 1. Negative zero counts as zero and is accepted.
  for (const Case& c : {Case{-0.0, 0}, Case{1.5, 72000}, Case{0.00001, 0}, Case{0.00002, 1}}) {
    testing::LogCapture capture;
    Commands t = make_transport();
    ASSERT_TRUE(t.transport.load(SourceSpec::silence(10), c.start_s, Bus::Music)) << c.start_s;
    std::vector<RenderCommand> sent = pop_all(t.commands);
    ASSERT_EQ(sent.size(), 2u);
    // Pause has to come before SetSource, so that the render state stops the old source before it
    // takes the new one.
    EXPECT_TRUE(std::holds_alternative<RenderCommand::Pause>(sent[0].value));
    auto* set = std::get_if<RenderCommand::SetSource>(&sent[1].value);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->source->start_frame, c.frame) << c.start_s;
    // One second of audio: 48000 frames of two channels.
    EXPECT_EQ(set->source->samples.capacity(), 96000u);
    const log::Record r = capture.once("source loaded");
    EXPECT_EQ(r.field("kind"), "silence");
    EXPECT_EQ(r.field("bus"), "Music");
    // -0.0 == 0 is true, so the negative zero row also expects a plain "0" in the log.
    EXPECT_EQ(r.field("start_s"), c.start_s == 0 ? "0" : log::value_text(c.start_s));
    ASSERT_NE(t.transport.loaded(), nullptr);
    EXPECT_FALSE(t.transport.loaded()->reported);
  }
  for (double bad : {-0.001, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    Commands t = make_transport();
    auto r = t.transport.load(SourceSpec::silence(10), bad, Bus::Music);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "invalid parameter: start position must be finite and not negative");
    // A rejected load leaves no trace: nothing is queued and no source is recorded as loaded.
    EXPECT_EQ(t.commands.queued(), 0u);
    EXPECT_EQ(t.transport.loaded(), nullptr);
  }
}

TEST(Transport, LoadNeedsTwoFreeCommandSlots) {
  // The ring holds 64 commands. With 63 queued only Pause would fit, so load refuses before
  // sending either command; with 62 queued, both fit and fill the ring exactly.
  for (int queued : {63, 62}) {
    Commands t = make_transport();
    for (int i = 0; i < queued; ++i) t.transport.send(RenderCommand::Play{});
    auto r = t.transport.load(SourceSpec::silence(10), 0.0, Bus::Music);
    if (queued == 63) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().message(), "audio stream error: command queue is full");
      EXPECT_EQ(t.commands.queued(), 63u);
      EXPECT_EQ(t.transport.loaded(), nullptr);
    } else {
      EXPECT_TRUE(r.has_value());
      EXPECT_EQ(t.commands.queued(), 64u);
    }
  }
}

TEST(Transport, FullQueueDropsCommandsAndReleasesADroppedSource) {
  testing::LogCapture capture;
  Commands t = make_transport();
  for (std::size_t i = 0; i < command_ring_capacity; ++i) t.transport.send(RenderCommand::Play{});
  auto [producer, consumer] = ring_buffer<float>(8);
  // Built by hand so that the test keeps the producer end of the sample ring and can watch what
  // happens to the consumer end inside the source.
  auto source = std::make_unique<RtSource>();
  source->samples = std::move(consumer);
  source->eof = std::make_shared<std::atomic<bool>>(false);
  t.transport.send(RenderCommand::SetSource{std::move(source)});
  // Dropping the command destroys the source it owns, and with it the consumer end, which the
  // producer can see.
  EXPECT_TRUE(producer.consumer_released());
  t.transport.send(RenderCommand::ScheduleClip{2, Bus::Effects, 48000});
  const auto dropped = capture.with_message("command queue is full, command dropped");
  // The 64 Play commands fit, so only SetSource and ScheduleClip are reported as dropped.
  ASSERT_EQ(dropped.size(), 2u);
  EXPECT_EQ(dropped[0].level, log::Level::Warn);
  EXPECT_EQ(dropped[1].field("command"), "ScheduleClip { clip: 2, bus: Effects, song_frame: 48000 }");
}

TEST(Transport, UnloadWithoutSourceStillClears) {
  testing::LogCapture capture;
  Commands t = make_transport();
  t.transport.unload();
  std::vector<RenderCommand> sent = pop_all(t.commands);
  // ClearSource is sent even though this transport has nothing loaded.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<RenderCommand::ClearSource>(sent[0].value));
  capture.once("source unloaded");
}

// The transport driving a real render state, as the engine does.
struct Player {
  Transport transport;
  // Rendered by the test thread itself through play(), so no audio device is involved.
  RenderState render;
  Consumer<TransportEvent> events;
  // Sources that the render state has let go of arrive here, to be freed outside the render call.
  Consumer<RtSourcePtr> retired;

  static Player make(std::uint32_t rate) {
    auto [cp, cc] = ring_buffer<RenderCommand>(command_ring_capacity);
    auto [ep, ec] = ring_buffer<TransportEvent>(64);
    auto [rp, rc] = ring_buffer<RtSourcePtr>(16);
    RenderParts parts{nullptr, std::move(cc), std::move(rp), std::move(ep), std::make_shared<EngineShared>(),
                      std::make_shared<BusGains>(), std::nullopt, std::nullopt};
    return Player{Transport(std::move(cp), rate), RenderState(std::move(parts), 512), std::move(ec), std::move(rc)};
  }

  // Needs a loaded source, since loaded() is dereferenced. A failed ASSERT in this helper only
  // leaves the helper; the calling test goes on.
  void wait_ready() {
    ASSERT_TRUE(tarlumen::testing::wait_until("the source to become ready", [&] { return transport.loaded()->feeder.ready(); }));
  }

  // Renders one stereo block and returns the events queued since the last call. With 0 frames it
  // still takes pending commands but plays nothing.
  std::vector<TransportEvent> play(std::size_t frames) {
    std::vector<float> out(2 * frames);
    render.render(out, 2);
    std::vector<TransportEvent> ev;
    while (auto e = events.try_pop()) ev.push_back(*e);
    return ev;
  }
};

TEST(Transport, SilenceBecomesReadyAndFinishesAfterItsLength) {
  Player p = Player::make(48000);
  ASSERT_TRUE(p.transport.load(SourceSpec::silence(96000), 0.0, Bus::Music));
  std::vector<float> none;
  p.render.render(none, 2);  // takes Pause and SetSource
  p.play(0);
  p.wait_ready();
  // The argument of silence() is in frames, so this source lasts two seconds at 48 kHz.
  EXPECT_EQ(p.transport.loaded()->feeder.length(), 96000u);
  p.transport.send(RenderCommand::Play{});
  std::vector<TransportEvent> all;
  // Rendering waits for the feeder thread: blocks until the end has been played.
  ASSERT_TRUE(tarlumen::testing::wait_until("the silence to finish", [&] {
    // Each poll renders one block, and events pile up in `all` because a Finished event is
    // returned by just one play() call.
    for (const TransportEvent& e : p.play(512)) all.push_back(e);
    // The emptiness check must come first, since back() on an empty vector is undefined.
    return !all.empty() && all.back().kind == TransportEventKind::Finished;
  }));
  EXPECT_EQ(all.front().kind, TransportEventKind::Started);
  EXPECT_EQ(all.back().kind, TransportEventKind::Finished);
  // 96000 frames are 187.5 blocks of 512, so the event carries the exact end of the source, not a
  // block boundary.
  EXPECT_EQ(all.back().song_frame, 96000u);
}

TEST(Transport, LoadWhilePlayingPausesAndRetiresTheOldSource) {
  testing::LogCapture capture;
  Player p = Player::make(48000);
  ASSERT_TRUE(p.transport.load(SourceSpec::silence(480000), 0.0, Bus::Music));
  p.play(0);
  p.wait_ready();
  p.transport.send(RenderCommand::Play{});
  std::vector<TransportEvent> ev = p.play(512);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].kind, TransportEventKind::Started);

  ASSERT_TRUE(p.transport.load(SourceSpec::silence(48000), 0.5, Bus::Music));
  // This one block takes both Pause and SetSource from the second load.
  ev = p.play(512);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].kind, TransportEventKind::Stopped);
  // The stop is reported at the old source's position, one block in, while the render state
  // already stands at the new start: 0.5 s * 48000 = 24000. It stays there because the new source
  // is not playing.
  EXPECT_EQ(ev[0].song_frame, 512u);
  EXPECT_EQ(p.render.song_frame(), 24000u);
  EXPECT_FALSE(p.render.playing());
  // The old source came back for the interface thread to free.
  auto old = p.retired.try_pop();
  ASSERT_TRUE(old.has_value());
  // A start frame of 0 identifies the first source; the second one starts at 24000.
  EXPECT_EQ((*old)->start_frame, 0u);
  old.reset();
  EXPECT_EQ(capture.count("source loaded"), 2u);
  EXPECT_EQ(capture.count("feeder stopped"), 1u);  // the first feeder was stopped by the load
}

}  // namespace
}  // namespace tarlumen::audio
