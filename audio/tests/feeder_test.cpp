// Feeder: silence, clip and file sources into a source ring, readiness, failures and stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cmath>
#include <thread>

#include "audio_fixtures.hpp"
#include "tarlumen/audio/decode.hpp"
#include "tarlumen/audio/feeder.hpp"
#include "tarlumen/audio/resample.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::audio {
namespace {

using namespace std::chrono_literals;

// A running feeder with the render side's ends of its ring.
struct Fed {
  Consumer<float> ring;
  // start() replaces this flag with the one it shares with the feeder, so both sides look at the
  // same atomic.
  std::shared_ptr<std::atomic<bool>> eof = std::make_shared<std::atomic<bool>>(false);
  StatusReceiver status;
  // As the last member it is destroyed first, while the ring, the flag and the status receiver
  // still exist. The brace list in start() depends on this order too.
  Feeder feeder;
};

// The capacity counts samples, not frames. Zero picks one second of stereo at the output rate,
// which is 96000 samples at 48000 Hz.
Fed start(SourceSpec spec, std::uint64_t start_frame, std::uint32_t rate = 48000, std::size_t capacity = 0) {
  auto [producer, consumer] = ring_buffer<float>(capacity != 0 ? capacity : std::max<std::size_t>(2, 2 * rate));
  auto [sender, receiver] = status_channel();
  auto eof = std::make_shared<std::atomic<bool>>(false);
  Feeder f = Feeder::spawn(std::move(spec), start_frame, rate, std::move(producer), eof, sender);
  return Fed{std::move(consumer), eof, receiver, std::move(f)};
}

// Reads the ring until the feeder marked the end and the ring is empty.
std::vector<float> drain(Fed& fed) {
  std::vector<float> all, buf(8192);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  for (;;) {
    // The flag must be read before the ring. If the pop came first, the feeder could push its last
    // samples and mark the end between an empty pop and the read, and the tail would be lost. The
    // acquire order keeps the pop from moving ahead of this load.
    const bool ended = fed.eof->load(std::memory_order_acquire);
    const std::size_t n = fed.ring.pop_slice(buf);
    all.insert(all.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
    if (n == 0 && ended) return all;
    if (n == 0) std::this_thread::sleep_for(1ms);
    // A feeder that never marks the end fails the test after 20 seconds instead of hanging it, and
    // the samples read so far are returned.
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "feeder did not finish";
      return all;
    }
  }
}

TEST(MapToStereo, MonoStereoAndMoreChannels) {
  // The old content shows that the call replaces what is in the vector and does not append to it.
  std::vector<float> out{9.0f};
  map_to_stereo(std::vector<float>{1, 2}, 1, out);
  EXPECT_EQ(out, (std::vector<float>{1, 1, 2, 2}));
  map_to_stereo(std::vector<float>{1, 2, 3, 4}, 2, out);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4}));
  // Seven samples at three channels make two whole frames and one left over. Each frame keeps its
  // first two channels, so 3 and 6 are dropped along with the lone 7.
  map_to_stereo(std::vector<float>{1, 2, 3, 4, 5, 6, 7}, 3, out);  // the partial frame is cut
  EXPECT_EQ(out, (std::vector<float>{1, 2, 4, 5}));
  map_to_stereo(std::vector<float>{1, 2}, 0, out);
  EXPECT_TRUE(out.empty());
}

TEST(SourceWriter, ReadyAfterAFifthOfASecond) {
  // The consumer is not read, but it has to stay alive: a feeder whose render side has let go of
  // the ring stops.
  auto [producer, consumer] = ring_buffer<float>(96000);
  auto flags = std::make_shared<FeederFlags>();
  SourceWriter w(std::move(producer), flags, 48000);
  // A fifth of 48000 is 9600 frames, while push() takes interleaved samples, two per frame. The
  // first push stops one frame short of the threshold and the second reaches it exactly.
  EXPECT_EQ(w.ready_threshold(), 9600u);
  EXPECT_FALSE(w.push(std::vector<float>(2 * 9599, 0.0f)));
  EXPECT_FALSE(flags->ready.load());
  EXPECT_FALSE(w.push(std::vector<float>(2, 0.0f)));
  EXPECT_TRUE(flags->ready.load());
  EXPECT_EQ(w.pushed(), 2u * 9600);
  flags->stop = true;
  // A true result means the feeder should stop. The ring still has room here, yet nothing is
  // written and pushed() stays at 19200 samples.
  EXPECT_TRUE(w.push(std::vector<float>(2, 0.0f)));  // stopped at once
  EXPECT_EQ(w.pushed(), 2u * 9600);
}

TEST(Feeder, SilenceFromAStartFrame) {
  testing::LogCapture capture;
  Fed fed = start(SourceSpec::silence(48000), 12000);
  const std::vector<float> all = drain(fed);
  fed.feeder.stop();
  // 48000 frames less the 12000 skipped leave 36000, two samples each. length() still reports the
  // whole source, not the part that was fed.
  EXPECT_EQ(all.size(), 2u * 36000);
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](float s) { return s == 0.0f; }));
  EXPECT_EQ(fed.feeder.length(), 48000u);
  EXPECT_TRUE(fed.feeder.ready());
  EXPECT_EQ(capture.once("feeder finished").field("frames"), "36000");

  // A start beyond the end is not a failure. Nothing is fed, but the source still becomes ready
  // without reaching the threshold and marks its end, so a reader does not wait for it.
  Fed past = start(SourceSpec::silence(48000), 60000);
  EXPECT_TRUE(drain(past).empty());
  past.feeder.stop();
  EXPECT_TRUE(past.feeder.ready());
  EXPECT_TRUE(past.eof->load());
}

TEST(Feeder, MonoClipIsResampledToStereo) {
  auto clip = std::make_shared<AudioClip>(AudioClip{{}, 22050, 1});
  // 22050 frames at 22050 Hz last one second, which is 48000 frames after conversion.
  for (int i = 0; i < 22050; ++i) clip->samples.push_back(0.5f * static_cast<float>(std::sin(i * 0.05)));
  Fed fed = start(SourceSpec::clip(clip), 0);
  const std::vector<float> all = drain(fed);
  fed.feeder.stop();
  ASSERT_EQ(all.size(), 2u * 48000);
  EXPECT_EQ(fed.feeder.length(), 48000u);
  for (std::size_t i = 0; i < all.size(); i += 2) ASSERT_EQ(all[i], all[i + 1]);

  // The start frame counts at the output rate, not the clip's: 48000 less 47000 leaves 1000
  // frames.
  Fed later = start(SourceSpec::clip(clip), 47000);  // starts 47000 frames in
  EXPECT_EQ(drain(later).size(), 2u * 1000);
}

// Fed a block at a time, a clip still plays exactly what converting it whole gives, from any
// start frame, across block boundaries and with or without rate conversion.
TEST(Feeder, ClipFedInBlocksEqualsTheWholeConversion) {
  struct Case {
    std::uint32_t rate;
    std::uint16_t channels;
    std::size_t frames;
    std::uint64_t start;
  };
  // The third and last cases start past the end. The last clip's 12288 frames at 44100 Hz become
  // about 13375 at 48000 Hz, far below a start of 96000, so nothing is expected from it.
  const Case cases[] = {
      {48000, 1, 20000, 0},     {48000, 1, 20000, 4097},  {48000, 1, 20000, 25000},
      {48000, 3, 9000, 100},    {22050, 1, 30000, 0},     {22050, 2, 30000, 12345},
      {44100, 1, 4096 * 3, 48000 * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch, start " +
                 std::to_string(c.start));
    auto clip = std::make_shared<AudioClip>(AudioClip{{}, c.rate, c.channels});
    for (std::size_t i = 0; i < c.frames * c.channels; ++i) {
      clip->samples.push_back(0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.013)));
    }
    // The reference maps to stereo first and converts the rate afterwards.
    AudioClip stereo{{}, c.rate, 2};
    map_to_stereo(clip->samples, c.channels, stereo.samples);
    const auto whole = resample_clip(stereo, 48000);
    ASSERT_TRUE(whole);
    // The start is in frames and the samples are interleaved, hence the factor of two. The limit
    // keeps a start past the end from making an iterator beyond the vector; the expected part is
    // then empty.
    const std::size_t skip = std::min<std::size_t>(2 * c.start, whole->samples.size());
    const std::vector<float> expected(whole->samples.begin() + static_cast<std::ptrdiff_t>(skip), whole->samples.end());

    Fed fed = start(SourceSpec::clip(clip), c.start);
    const std::vector<float> all = drain(fed);
    fed.feeder.stop();
    EXPECT_EQ(fed.feeder.length(), whole->samples.size() / 2);
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) ASSERT_FLOAT_EQ(all[i], expected[i]) << "sample " << i;
    EXPECT_TRUE(fed.feeder.ready());
  }
}

TEST(Feeder, FailuresAreReportedOnTheStatusChannel) {
  struct Case {
    SourceSpec spec;
    std::string text;
  };
  // The last text gives 1800 s against a limit of 1800 s because the message rounds: the file's
  // length is within half a second of the limit.
  const Case cases[] = {
      {SourceSpec::clip(std::make_shared<AudioClip>(AudioClip{{0.1f}, 0, 1})),
       "invalid parameter: clip must have channels and a sample rate"},
      {SourceSpec::file(fixtures::folder() / "no-such-file.ogg"),
       "audio file cannot be opened: No such file or directory"},
      {SourceSpec::file(fixtures::path("too_long.wav")), "audio file is too long: 1800 s, limit 1800 s"},
  };
  for (const Case& c : cases) {
    testing::LogCapture capture;
    Fed fed = start(c.spec, 0);
    // A failed source also marks its end, otherwise this call would run into its deadline.
    drain(fed);
    fed.feeder.stop();
    EXPECT_EQ(fed.status.try_recv(), c.text);
    // One failure sends one message, so the channel is empty after the first. The source also
    // never becomes ready, unlike one that merely starts past its end.
    EXPECT_FALSE(fed.status.try_recv().has_value());
    EXPECT_FALSE(fed.feeder.ready());
    const log::Record r = capture.once("feeder failed");
    EXPECT_EQ(r.level, log::Level::Warn);
    EXPECT_EQ(r.field("error"), c.text);
  }
}

// A body that throws (here: a context without its ring writer) must not stall the song: the
// source ends as failed, and the text reaches the log and the status channel.
TEST(Feeder, APanicEndsTheSourceAsFailed) {
  testing::LogCapture capture;
  auto [sender, receiver] = status_channel();
  feeder::Context ctx;
  ctx.source = SourceSpec::silence(4800);
  ctx.output_rate = 48000;
  ctx.eof = std::make_shared<std::atomic<bool>>(false);
  ctx.status = sender;
  ctx.flags = std::make_shared<FeederFlags>();
  // run() takes the context by move, so the flags to be checked are copied out first.
  const auto eof = ctx.eof;
  const auto flags = ctx.flags;
  // Called directly on the test's own thread, so the results can be checked as soon as it returns.
  // An exception that escaped it would fail the test.
  feeder::run(std::move(ctx));
  const log::Record r = capture.once("panic in worker");
  EXPECT_EQ(r.level, log::Level::Error);
  EXPECT_EQ(r.field("message"), "bad optional access");
  EXPECT_EQ(receiver.try_recv(), "feeder thread failed: bad optional access");
  EXPECT_TRUE(eof->load());
  EXPECT_TRUE(flags->panicked.load());
  EXPECT_FALSE(flags->ready.load());
}

TEST(Feeder, SixChannelFileFeedsItsFirstTwoChannels) {
  Fed fed = start(SourceSpec::file(fixtures::path("six.wav")), 0);  // 48 kHz: no conversion
  const std::vector<float> all = drain(fed);
  fed.feeder.stop();
  ASSERT_EQ(all.size(), 2u * 24000);
  // Samples 1000 and 1001 are the left and right of frame 500. Two different levels show that the
  // channels are neither swapped nor mixed together.
  EXPECT_NEAR(all[1000], 0.1f, 1e-4);
  EXPECT_NEAR(all[1001], 0.2f, 1e-4);
  EXPECT_EQ(fed.feeder.length(), 24000u);
}

TEST(Feeder, FileStartsAtTheSeekPositionAtTheOutputRate) {
  const auto path = fixtures::path("chirp.flac");
  // Reference: the whole file decoded and converted to 48 kHz in one stream.
  auto d = decode::open(path);
  ASSERT_TRUE(d.has_value());
  ASSERT_TRUE(d->seek(0));
  auto rs = Resampler::create(44100, 48000, 2);
  std::vector<float> block, reference;
  while (*d->next_block(block)) ASSERT_TRUE(rs->process(block, reference));
  // The converter holds back a tail until it is flushed; without this the reference would be too
  // short for the size check below.
  ASSERT_TRUE(rs->flush(reference));

  testing::LogCapture capture;
  Fed fed = start(SourceSpec::file(path), 480000);  // 10.0 s, file frame 441000
  const std::vector<float> all = drain(fed);
  fed.feeder.stop();
  // 504000 frames are 10.5 s at 48000 Hz, so a start at 480000 leaves 24000 frames to feed.
  EXPECT_EQ(fed.feeder.length(), 504000u);
  ASSERT_EQ(all.size(), reference.size() - 2 * 480000);
  // The converter restarts at the seek, so only its first few hundred frames may differ.
  double worst = 0;
  // Sample i of the feeder lines up with the reference 480000 frames later. Frames 500 to 19999
  // are compared, which skips the restart and stays clear of the end.
  for (std::size_t i = 2 * 500; i < 2 * 20000; ++i) worst = std::max<double>(worst, std::abs(all[i] - reference[2 * 480000 + i]));
  EXPECT_LT(worst, 1e-3);
  const log::Record opened = capture.once("feeder opened file");
  EXPECT_EQ(opened.field("file_rate"), "44100");
  EXPECT_EQ(opened.field("start_frame_out"), "480000");
  EXPECT_EQ(capture.once("feeder finished").field("frames"), std::to_string(all.size() / 2));
}

TEST(Feeder, TruncatedFilePlaysToTheCutAndFinishes) {
  testing::LogCapture capture;
  Fed fed = start(SourceSpec::file(fixtures::path("truncated.wav")), 0, 44100);
  const std::vector<float> all = drain(fed);
  fed.feeder.stop();
  // The cut counts as a normal end: the frames before it are played, the log notes the truncation
  // and no error goes to the status channel.
  EXPECT_EQ(all.size(), 2u * 30000);
  capture.once("audio file is truncated");
  capture.once("feeder finished");
  EXPECT_FALSE(fed.status.try_recv().has_value());
}

// Names of this process's threads as the OS knows them.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  std::error_code ec;
  // Linux lists one folder per thread here. With the error code, a missing /proc gives an empty
  // list instead of an exception.
  for (const auto& task : fixtures::fs::directory_iterator("/proc/self/task", ec)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    names.push_back(name);
  }
  return names;
}

TEST(Feeder, StopWhileTheRingIsFullEndsPromptly) {
  testing::LogCapture capture;
  // The ring holds 4800 samples, or 2400 frames, while the source has 480000. The feeder fills the
  // ring and must then wait, as nothing reads from it.
  Fed fed = start(SourceSpec::silence(480000), 0, 48000, 4800);
  while (fed.ring.queued() < 4800) std::this_thread::sleep_for(1ms);
  const std::vector<std::string> names = thread_names();
  // Linux keeps at most 15 characters of a thread name, and this one has exactly 15. A longer name
  // would not be found in full.
  EXPECT_NE(std::find(names.begin(), names.end(), "tarlumen-feeder"), names.end());
  const auto t0 = std::chrono::steady_clock::now();
  fed.feeder.stop();
  // About one 5 ms sleep; the bound is loose for slow sanitizer builds.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);
  EXPECT_EQ(capture.once("feeder stopped").field("frames"), "2400");
  EXPECT_EQ(capture.count("feeder finished"), 0u);
  // A stop is not an end of the source, so the end mark stays unset and "feeder finished" is not
  // logged.
  EXPECT_FALSE(fed.eof->load());
}

TEST(Feeder, ReleasedRingStopsTheFeeder) {
  testing::LogCapture capture;
  Fed fed = start(SourceSpec::silence(480000), 0, 48000, 4800);
  while (fed.ring.queued() < 4800) std::this_thread::sleep_for(1ms);
  // Assigning an empty consumer destroys the old one. The feeder, waiting on a full ring, has to
  // notice this by itself, since stop() has not been called yet.
  fed.ring = Consumer<float>();  // the render side lets go
  EXPECT_TRUE(tarlumen::testing::wait_until("the feeder to stop", [&] { return capture.count("feeder stopped") > 0; }));
  EXPECT_EQ(capture.count("feeder stopped"), 1u);
  // Stopping a feeder that has already ended must still return.
  fed.feeder.stop();
  EXPECT_FALSE(fed.eof->load());
}

}  // namespace
}  // namespace tarlumen::audio
