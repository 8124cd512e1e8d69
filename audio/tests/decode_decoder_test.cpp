// Decoder: probing the common formats, exact seeking, damaged files and block placement.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "audio_fixtures.hpp"
#include "tarlumen/audio/decode.hpp"
#include "tarlumen/core/mul_div.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::audio {
namespace {

Decoder open_ok(const std::string& fixture) {
  auto d = decode::open(fixtures::path(fixture));
  EXPECT_TRUE(d.has_value()) << fixture << ": " << (d ? "" : d.error().message());
  if (!d) throw std::runtime_error("cannot open " + fixture);
  return std::move(*d);
}

std::vector<float> decode_all(Decoder& d) {
  std::vector<float> all, block;
  for (;;) {
    auto r = d.next_block(block);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message());
    if (!r || !*r) return all;
    all.insert(all.end(), block.begin(), block.end());
  }
}

// wav and aac (ADTS) give no start timestamp, which counts as 0; ADTS has no exact length.
const char* const formats[] = {"chirp.mp3", "chirp.ogg", "chirp.flac", "chirp.wav", "chirp.m4a", "chirp.aac"};

TEST(Decoder, OpensCommonFormatsWithRateChannelsAndLength) {
  for (const char* name : formats) {
    if (std::string(name) == "chirp.aac") continue;
    Decoder d = open_ok(name);
    EXPECT_EQ(d.sample_rate(), 44100u) << name;
    EXPECT_EQ(d.channels(), 2u) << name;
    ASSERT_TRUE(d.total_frames().has_value()) << name;
    // mp3's container length includes the encoder's padding (about 40 ms)
    EXPECT_NEAR(static_cast<double>(*d.total_frames()), 10.5 * 44100, 0.05 * 44100) << name;
    ASSERT_TRUE(d.seek(0));
    const std::vector<float> all = decode_all(d);
    EXPECT_NEAR(static_cast<double>(all.size() / 2), 10.5 * 44100, 0.05 * 44100) << name;  // AAC keeps its last frame whole
    EXPECT_TRUE(d.ended());
  }
}

// These containers give the track no length of its own: the length is the container's, so
// that it is known and the 1800 s limit holds for them too.
TEST(Decoder, WithoutATrackLengthTheContainersDurationCounts) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"chirp.mka", 44100}, {"chirp.webm", 48000}, {"chirp.flv", 44100}, {"chirp.nut", 44100}};
  for (const auto& [name, rate] : cases) {
    Decoder d = open_ok(name);
    EXPECT_EQ(d.sample_rate(), rate) << name;
    ASSERT_TRUE(d.total_frames().has_value()) << name;
    EXPECT_NEAR(static_cast<double>(*d.total_frames()), 10.5 * rate, 0.05 * rate) << name;
  }
  auto too_long = decode::open(fixtures::path("too_long.mka"));
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(too_long.error().kind, AudioError::Kind::TooLong);
  EXPECT_EQ(too_long.error().seconds, 1800.5);
}

TEST(Decoder, SeekDeliversExactlyTheReferenceFrame) {
  constexpr std::uint64_t target = 441000;  // 10.0 s
  for (const char* name : formats) {
    Decoder ref = open_ok(name);
    ASSERT_TRUE(ref.seek(0));
    const std::vector<float> reference = decode_all(ref);
    ASSERT_GT(reference.size(), 2 * (target + 4096)) << name;

    Decoder d = open_ok(name);
    ASSERT_TRUE(d.seek(target)) << name;
    std::vector<float> got, block;
    while (got.size() < 2 * 4096) {
      auto r = d.next_block(block);
      ASSERT_TRUE(r.has_value() && *r) << name;
      got.insert(got.end(), block.begin(), block.end());
    }
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < 2 * 4096; ++i) {
      // AAC's float transforms may round a last bit differently after a flush
      if (std::abs(got[i] - reference[2 * target + i]) > 1e-5f) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u) << name << " first " << got[0] << " vs " << reference[2 * target];
  }
}

TEST(Decoder, SeekPastTheEndEndsTheStream) {
  Decoder d = open_ok("chirp.flac");
  ASSERT_TRUE(d.seek(*d.total_frames()));
  std::vector<float> block{1.0f};
  auto r = d.next_block(block);
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(*r);
  EXPECT_TRUE(block.empty());
}

// A container that cannot seek by time (IEC 61937): a seek that fails there is a decoding
// error with the decoder's text, never a silent end of the file; a seek to frame 0, as every
// source makes when it starts, goes back to the start and the whole file plays.
TEST(Decoder, AContainerThatCannotSeekFailsExceptAtTheStart) {
  Decoder d = open_ok("iec61937.spdif");
  const auto near_start = d.seek(1);  // the pre-roll moves the request to the start, which fails
  ASSERT_FALSE(near_start.has_value());
  EXPECT_EQ(near_start.error().kind, AudioError::Kind::Decode);
  EXPECT_EQ(near_start.error().message(), "audio decoding failed: Operation not permitted");

  ASSERT_TRUE(d.seek(0).has_value());
  const std::vector<float> all = decode_all(d);
  EXPECT_GE(all.size(), 2U * 96000U);  // all of the two seconds, stereo
  float peak = 0.0F;
  for (const float v : all) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.05F);
}

TEST(Decoder, DamagedAndForeignFilesGiveTheirErrors) {
  struct Case {
    const char* fixture;
    AudioError::Kind kind;
    const char* text;  // exact display text, or nullptr to check only the kind
  };
  const Case cases[] = {
      {"missing.mp3", AudioError::Kind::Open, "audio file cannot be opened: No such file or directory"},
      {"not_audio.mp3", AudioError::Kind::UnsupportedFormat, nullptr},
      {"video_only.mkv", AudioError::Kind::UnsupportedFormat, "audio format is not supported: no audio track"},
      {"too_long.wav", AudioError::Kind::TooLong, "audio file is too long: 1800 s, limit 1800 s"},
  };
  for (const Case& c : cases) {
    const fixtures::fs::path p = std::string(c.fixture) == "missing.mp3" ? fixtures::folder() / "missing.mp3"
                                                                         : fixtures::path(c.fixture);
    auto d = decode::open(p);
    ASSERT_FALSE(d.has_value()) << c.fixture;
    EXPECT_EQ(d.error().kind, c.kind) << c.fixture << ": " << d.error().message();
    if (c.text != nullptr) {
      EXPECT_EQ(d.error().message(), c.text);
    }
  }
  auto dir = decode::open(fixtures::folder());
  ASSERT_FALSE(dir.has_value());
  EXPECT_EQ(dir.error().kind, AudioError::Kind::Open);

  auto too_long = decode::open(fixtures::path("too_long.wav"));
  EXPECT_EQ(too_long.error().seconds, 1800.5);
  EXPECT_EQ(too_long.error().limit, 1800.0);
  EXPECT_TRUE(decode::open(fixtures::path("exactly_1800.wav")).has_value());
}

TEST(Decoder, TruncatedFileEndsCleanlyWithItsWarning) {
  testing::LogCapture capture;
  Decoder d = open_ok("truncated.wav");
  ASSERT_TRUE(d.seek(0));
  const std::vector<float> all = decode_all(d);
  EXPECT_EQ(all.size(), 2u * 30000);  // every whole frame before the cut
  EXPECT_EQ(capture.once("audio file is truncated").level, log::Level::Warn);
  EXPECT_EQ(capture.count("corrupted packets skipped"), 0u);
}

TEST(Decoder, CorruptPacketsAreSkippedAndCountedOnce) {
  testing::LogCapture capture;
  Decoder d = open_ok("corrupt.mp3");
  ASSERT_TRUE(d.seek(0));
  const std::vector<float> all = decode_all(d);
  EXPECT_GT(all.size(), 2u * 44100);
  EXPECT_EQ(d.corrupt_packets(), 3u);
  const log::Record r = capture.once("corrupted packets skipped");
  EXPECT_EQ(r.level, log::Level::Warn);
  EXPECT_EQ(r.field("skipped_packets"), "3");
  std::vector<float> block;
  EXPECT_FALSE(*d.next_block(block));  // stays ended, no second warning
  EXPECT_EQ(capture.count("corrupted packets skipped"), 1u);
}

TEST(Decoder, AFileOfOnlyCorruptPacketsIsAnError) {
  testing::LogCapture capture;
  Decoder d = open_ok("all_corrupt.mp3");
  ASSERT_TRUE(d.seek(0));
  std::vector<float> block;
  std::optional<AudioError> error;
  for (int i = 0; i < 1000 && !error; ++i) {
    auto r = d.next_block(block);
    if (!r) error = r.error();
    else if (!*r) break;
  }
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message(), "audio decoding failed: no packet could be decoded");
  EXPECT_GT(d.corrupt_packets(), 70u);
  capture.once("corrupted packets skipped");
}

TEST(Decoder, ManyChannelsAndLayoutChanges) {
  Decoder six = open_ok("six.wav");
  EXPECT_EQ(six.channels(), 6u);
  std::vector<float> block;
  ASSERT_TRUE(six.seek(0));
  ASSERT_TRUE(*six.next_block(block));
  EXPECT_NEAR(block[0], 0.1f, 1e-4);
  EXPECT_NEAR(block[5], 0.6f, 1e-4);

  Decoder change = open_ok("layout_change.mp3");
  EXPECT_EQ(change.channels(), 1u);
  ASSERT_TRUE(change.seek(0));
  std::optional<AudioError> error;
  for (int i = 0; i < 1000 && !error; ++i) {
    auto r = change.next_block(block);
    if (!r) error = r.error();
    else if (!*r) break;
  }
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message(), "audio decoding failed: channel layout changed mid-stream");
}

TEST(BlockClock, UnstampedBlocksContinueFromThePreviousEnd) {
  // mp3-like time base 1/14112000 at 44.1 kHz with a start timestamp
  decode::BlockClock c{.start_ts = 353600, .num = 1, .den = 14112000, .rate = 44100, .next = 0};
  EXPECT_EQ(c.timestamp_of(0), 353600);
  EXPECT_EQ(c.frame_of(353600 + 320 * 1152), 1152);
  c.restart(441000 - 8192);  // after a seek: counting starts where the seek asked to start
  EXPECT_EQ(c.place(std::nullopt, 1152), 441000 - 8192);
  EXPECT_EQ(c.place(std::nullopt, 1152), 441000 - 8192 + 1152);
  EXPECT_EQ(c.place(c.timestamp_of(500000), 1152), 500000);
  EXPECT_EQ(c.place(std::nullopt, 100), 501152);
  // Half a frame rounds up; timestamps before the start give negative frames.
  decode::BlockClock half{.start_ts = 0, .num = 1, .den = 88200, .rate = 44100, .next = 0};
  EXPECT_EQ(half.frame_of(1), 1);
  EXPECT_EQ(half.frame_of(-1), 0);
  EXPECT_EQ(half.frame_of(-3), -1);
}

// A broken file's timestamps may lie anywhere in the 64-bit range: positions saturate.
TEST(BlockClock, ExtremeTimestampsSaturate) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  decode::BlockClock c{.start_ts = -1000, .num = 1, .den = 90000, .rate = 48000, .next = 0};
  EXPECT_EQ(c.frame_of(max), mul_div(max, std::int64_t{48000}, std::int64_t{90000}, Rounding::nearest));
  EXPECT_EQ(c.frame_of(min), mul_div(min + 1000, std::int64_t{48000}, std::int64_t{90000}, Rounding::nearest));
  EXPECT_EQ(c.timestamp_of(std::numeric_limits<std::uint64_t>::max()), max);
  decode::BlockClock fine{.start_ts = 0, .num = 1, .den = 1, .rate = 48000, .next = 0};
  EXPECT_EQ(fine.frame_of(max), max);
  EXPECT_EQ(fine.frame_of(min), min);
  fine.restart(max - 10);
  EXPECT_EQ(fine.place(std::nullopt, 1152), max - 10);
  EXPECT_EQ(fine.place(std::nullopt, 1152), max);
}

}  // namespace
}  // namespace tarlumen::audio
