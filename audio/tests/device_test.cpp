// Devices and streams on the fake host: listing order and failures, selection by saved id,
// the buffer plan, sample conversions in both directions, mono capture with overruns, and the
// capture reader's backlog skip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tarlumen/audio/device/device.hpp"
#include "tarlumen/audio/device/fake_host.hpp"
#include "tarlumen/audio/device/stream.hpp"
#include "tarlumen/testing/alloc_counter.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::audio {
namespace {

using device::BufferRange;
using device::DeviceConfig;
using device::Direction;
using device::FakeDeviceSpec;
using device::FakeHost;
using device::SampleFormat;

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// Leaves the buffer range unset, so a requested size is not clamped for these devices. The host's
// listing puts "fake:" before the id given here.
FakeDeviceSpec out_dev(std::string id, std::string name, SampleFormat f = SampleFormat::F32) {
  FakeDeviceSpec s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.config = DeviceConfig{2, 48000, std::nullopt, f};
  return s;
}

// Turns rendering off and capture on, so the device is found for input only.
FakeDeviceSpec in_dev(std::string id, std::string name, std::uint16_t channels = 1,
                      SampleFormat f = SampleFormat::F32) {
  FakeDeviceSpec s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.render = false;
  s.capture = true;
  s.config = DeviceConfig{channels, 48000, std::nullopt, f};
  return s;
}

// Builds a render state and keeps the opposite ends of its rings: the test sends commands and can
// read events and retired sources. The state is optional so that it can be moved into a stream or
// callback; after that the rig still reaches it through the rings and the shared objects.
struct RenderRig {
  Producer<RenderCommand> commands;
  Consumer<TransportEvent> events;
  Consumer<RtSourcePtr> retired;
  std::shared_ptr<EngineShared> shared = std::make_shared<EngineShared>();
  std::shared_ptr<BusGains> gains = std::make_shared<BusGains>();
  std::optional<RenderState> state;
  explicit RenderRig(std::vector<float> clip = {}) {
    auto [cp, cc] = ring_buffer<RenderCommand>(64);
    auto [ep, ec] = ring_buffer<TransportEvent>(64);
    auto [rp, rc] = ring_buffer<RtSourcePtr>(16);
    commands = std::move(cp);
    events = std::move(ec);
    retired = std::move(rc);
    RenderParts parts;
    // The bank holds exactly one clip, so index 0 is the one valid clip to trigger.
    parts.clips = std::make_shared<const std::vector<std::vector<float>>>(std::vector<std::vector<float>>{std::move(clip)});
    parts.commands = std::move(cc);
    parts.retired = std::move(rp);
    parts.events = std::move(ep);
    parts.shared = shared;
    parts.gains = gains;
    state.emplace(std::move(parts), 8192);
  }
};

TEST(DeviceList, DefaultFirstThenNameBytesAndSkipsBrokenDevices) {
  tarlumen::testing::LogCapture logs;
  FakeHost host;
  host.add_device(out_dev("b", "Speakers"));
  host.add_device(out_dev("a", "Speaker"));
  host.add_device(out_dev("c", "HDMI"));
  auto broken = out_dev("d", "Broken");
  broken.config_error = "no format";
  host.add_device(broken);
  host.add_device(in_dev("m", "Mic"));  // other direction: not listed
  // "Speakers" sorts last by name, so finding it first shows that the default goes ahead of the
  // name order.
  host.set_default(Direction::Output, "b");
  auto list = device::list_devices(host, Direction::Output);
  ASSERT_TRUE(list.has_value());
  // Five devices were added; the one without a usable format and the microphone are left out, and
  // neither makes the listing fail.
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].id, "fake:b");
  EXPECT_TRUE((*list)[0].is_default);
  EXPECT_EQ((*list)[1].name, "HDMI");
  EXPECT_EQ((*list)[2].name, "Speaker");
  EXPECT_EQ((*list)[2].sample_rate, 48000u);
  // Checked before the next listing, which meets the broken device again and would log a second
  // record.
  EXPECT_EQ(logs.once("audio device skipped").field("error"), "audio stream error: no format");
  EXPECT_EQ(logs.once("audio devices listed").field("count"), "3");

  host.set_default(Direction::Output, std::nullopt);  // default not identifiable: name order only
  list = device::list_devices(host, Direction::Output);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].name, "HDMI");
  EXPECT_FALSE((*list)[0].is_default || (*list)[1].is_default || (*list)[2].is_default);

  host.fail_enumeration("bus gone");
  // A failed enumeration is returned as an error, so it cannot be mistaken for a machine without
  // devices.
  EXPECT_EQ(device::list_devices(host, Direction::Output).error(), AudioError::stream("bus gone"));
}

TEST(DeviceSelect, SavedIdsDefaultsAndDirection) {
  FakeHost host;
  host.add_device(out_dev("spk", "Speakers"));
  host.add_device(in_dev("mic", "Mic"));
  // Devices exist at this point but no default is set: selection without a saved id does not fall
  // back to the first device.
  EXPECT_EQ(stream::select_device(host, std::nullopt, Direction::Output).error(),
            AudioError::no_default_device("output"));
  {
    // A layer that cannot start says why, instead of only that there is no default.
    FakeHost broken;
    broken.fail_enumeration("audio subsystem not available");
    EXPECT_EQ(stream::select_device(broken, std::nullopt, Direction::Output).error(),
              AudioError::stream("audio subsystem not available"));
  }
  host.set_default(Direction::Output, "spk");
  auto sel = stream::select_device(host, std::nullopt, Direction::Output);
  ASSERT_TRUE(sel.has_value());
  EXPECT_EQ(sel->info.name, "Speakers");
  EXPECT_TRUE(sel->info.is_default);

  // The host prefix is matched without regard to case, and the selected device reports the id in
  // its normal form.
  EXPECT_EQ(stream::select_device(host, std::string("FAKE:mic"), Direction::Input)->info.id, "fake:mic");
  // An unknown device, a missing separator, another host's prefix and an empty prefix all end in
  // the same error, which carries the saved text unchanged.
  for (const char* bad : {"fake:nothing", "no colon", "wasapi:mic", ":mic"}) {
    EXPECT_EQ(stream::select_device(host, std::string(bad), Direction::Input).error(),
              AudioError::device_not_found(bad))
        << bad;
  }
  // The id exists but only in the other direction, which gives its own error, distinct from a
  // device that was not found.
  EXPECT_EQ(stream::select_device(host, std::string("fake:mic"), Direction::Output).error(),
            AudioError::stream("Device does not support output"));
  EXPECT_EQ(stream::select_device(host, std::string("fake:spk"), Direction::Input).error(),
            AudioError::stream("Device does not support input"));
  // One name for a playback and a capture device: each direction finds its own.
  host.add_device(out_dev("usb", "USB Headset"));
  host.add_device(in_dev("usb", "USB Headset"));
  EXPECT_TRUE(stream::select_device(host, std::string("fake:usb"), Direction::Output).has_value());
  EXPECT_TRUE(stream::select_device(host, std::string("fake:usb"), Direction::Input).has_value());
}

TEST(DeviceStream, BufferPlan) {
  struct Case {
    std::optional<BufferRange> range;
    std::optional<std::uint32_t> requested;
    std::vector<std::string> plan;
  };
  // The requested size is clamped into the device's range, so 512 becomes 480 or 1024. Default
  // follows as the fallback, and stands alone when no size was requested. The range 600 to 100 has
  // no valid clamp, as its lower bound is above the upper.
  const Case cases[] = {
      {BufferRange{64, 480}, 512, {"Fixed(480)", "Default"}},
      {BufferRange{1024, 4096}, 512, {"Fixed(1024)", "Default"}},
      {BufferRange{64, 4096}, 512, {"Fixed(512)", "Default"}},
      {std::nullopt, 512, {"Fixed(512)", "Default"}},
      {BufferRange{600, 100}, 512, {"Fixed(512)", "Default"}},  // inverted range: kept
      {BufferRange{64, 480}, std::nullopt, {"Default"}},
  };
  for (const Case& c : cases) {
    DeviceConfig config{2, 48000, c.range, SampleFormat::F32};
    std::vector<std::string> got;
    for (const auto& b : stream::buffer_plan(config, c.requested)) got.push_back(b.text());
    EXPECT_EQ(got, c.plan);
  }
}

TEST(DeviceStream, RefusedFixedSizeFallsBackOnceAndOtherFailures) {
  FakeHost host;
  auto spec = out_dev("spk", "Speakers");
  // Only fixed sizes are refused on this device, so the second entry of the buffer plan succeeds.
  spec.fixed_error = "size refused";
  host.add_device(spec);
  host.add_device(out_dev("f64", "Float64", SampleFormat::F64));
  host.add_device(out_dev("i24", "Int24", SampleFormat::I24));
  auto broken = out_dev("x", "Broken");
  // This device fails while the stream is being built; the silent one below builds but fails when
  // started. Both must reach the caller as stream errors.
  broken.build_error = "device busy";
  host.add_device(broken);
  auto silent = out_dev("y", "Silent");
  silent.play_error = "cannot start";
  host.add_device(silent);

  tarlumen::testing::LogCapture logs;
  RenderRig rig;
  auto sel = stream::select_device(host, std::string("fake:spk"), Direction::Output);
  // The state is moved into the stream, so this rig cannot open another one.
  auto opened = stream::open_stream(host, *sel, 512, std::move(*rig.state), {rig.shared, nullptr});
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  const auto& warn = logs.once("fixed buffer size rejected, falling back to default");
  EXPECT_EQ(warn.field("requested"), "Fixed(512)");
  EXPECT_EQ(warn.field("error"), "size refused");
  EXPECT_EQ(logs.once("audio stream opened").field("buffer_size"), "Default");
  // An empty fixed size is how the request says Default; this checks what the host received, not
  // just what was logged.
  EXPECT_FALSE(host.last_stream(Direction::Output)->request.buffer.fixed.has_value());
  EXPECT_TRUE(host.last_stream(Direction::Output)->playing());
  // Dropping the returned handle closes the stream. The host still keeps its record, so the closed
  // state can be read afterwards.
  opened->reset();
  EXPECT_TRUE(host.last_stream(Direction::Output)->closed());

  struct Case {
    const char* id;
    AudioError error;
  };
  const Case cases[] = {
      {"fake:f64", AudioError::unsupported_format("device sample format f64")},
      {"fake:i24", AudioError::unsupported_format("device sample format i24")},
      {"fake:x", AudioError::stream("device busy")},
      {"fake:y", AudioError::stream("cannot start")},
  };
  for (const Case& c : cases) {
    // A new rig for each case, since every attempt to open takes the render state by move.
    RenderRig r;
    auto s = stream::select_device(host, std::string(c.id), Direction::Output);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(stream::open_stream(host, *s, 512, std::move(*r.state), {r.shared, nullptr}).error(), c.error) << c.id;
  }
}

TEST(DeviceStream, FloatToIntegerConversions) {
  struct Case {
    float x;
    std::int32_t i32;
    std::int16_t i16;
    std::uint16_t u16;
  };
  // The scale is 2^31 or 32768: 0.5 gives 16384 as i16, and 49152 as u16 after adding 32768. Full
  // scale, 1.0, would be 32768 and saturates at 32767. For -0.00002 the i16 value is -0.66, cut to
  // 0; u16 gives 32768, so the offset is added after the cut. NaN becomes silence.
  const Case cases[] = {
      {0.0f, 0, 0, 32768},
      {1.0f, 2147483647, 32767, 65535},
      {-1.0f, -2147483647 - 1, -32768, 0},
      {2.0f, 2147483647, 32767, 65535},
      {-3.0f, -2147483647 - 1, -32768, 0},
      {0.5f, 1073741824, 16384, 49152},
      {-0.00002f, -42949, 0, 32768},  // truncation toward zero
      {nan_f, 0, 0, 32768},
      {inf_f, 2147483647, 32767, 65535},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stream::float_to_i32(c.x), c.i32) << c.x;
    EXPECT_EQ(stream::float_to_i16(c.x), c.i16) << c.x;
    EXPECT_EQ(stream::float_to_u16(c.x), c.u16) << c.x;
  }
  // The way back divides by 32768, so the lowest integer is exactly -1.0; u16 first has its
  // midpoint of 32768 taken off.
  EXPECT_FLOAT_EQ(stream::i16_to_float(-32768), -1.0f);
  EXPECT_FLOAT_EQ(stream::i16_to_float(16384), 0.5f);
  EXPECT_FLOAT_EQ(stream::i32_to_float(1073741824), 0.5f);
  EXPECT_FLOAT_EQ(stream::u16_to_float(32768), 0.0f);
  EXPECT_FLOAT_EQ(stream::u16_to_float(0), -1.0f);
}

// Output streams of each integer format: silence before the state arrives, then the rendered
// clip converted sample by sample; the output latency comes from the playback instant.
TEST(DeviceStream, OutputCallbacksConvertAndReportLatency) {
  for (SampleFormat f : {SampleFormat::I16, SampleFormat::U16, SampleFormat::I32, SampleFormat::F32}) {
    SCOPED_TRACE(device::sample_format_name(f));
    RenderRig rig(std::vector<float>(64, 0.5f));
    // The callback starts with only the receiving end of this ring. The render state arrives later
    // through it, which lets the stream run before there is anything to render.
    auto [hp, hc] = ring_buffer<RenderState>(1);
    auto cb = stream::output_callback(f, 2, std::move(hc), rig.shared);
    const std::size_t bytes = device::sample_format_bytes(f);
    // Room for 16 stereo frames in the device's own format.
    std::vector<std::byte> buf(16 * 2 * bytes);
    // The first instant is the callback's and the second the playback's: 5000 - 1000 gives 4000 ns
    // of latency, reported even without a render state.
    cb(buf, {1000, 5000});
    // Silence in unsigned samples is the midpoint 32768, not zero bytes, which would be full
    // negative level. The other formats are silent when all bytes are zero.
    if (f == SampleFormat::U16) {
      for (std::size_t i = 0; i < 32; ++i) {
        std::uint16_t v;
        // The buffer is plain bytes, so samples are copied out rather than read through a cast
        // pointer.
        std::memcpy(&v, buf.data() + 2 * i, 2);
        EXPECT_EQ(v, 32768);
      }
    } else {
      for (std::byte b : buf) EXPECT_EQ(b, std::byte{0});
    }
    EXPECT_EQ(rig.shared->output_latency_ns.load(), 4000u);

    // The command waits in its ring until the state is handed over, so the next callback both
    // picks up the state and starts the clip.
    ASSERT_TRUE(rig.commands.try_push(RenderCommand::TriggerClip{0, Bus::Effects}).has_value());
    ASSERT_TRUE(hp.try_push(std::move(*rig.state)).has_value());
    {
      // The braces limit the count to this one callback. Taking over the state, starting a clip
      // and converting must not allocate, since this code runs on the audio thread, where an
      // allocation can block.
      tarlumen::testing::CountAllocations count;
      cb(buf, {2000, 1500});  // playback instant went back: the largest one is kept
      EXPECT_EQ(count.allocations(), 0u);
    }
    // The kept playback instant is 5000, so the latency is 5000 - 2000 = 3000 ns. Using 1500 would
    // give a negative difference in an unsigned value.
    EXPECT_EQ(rig.shared->output_latency_ns.load(), 3000u);
    // The second frame of the clip (the first is the start of the gain ramp) in the left channel.
    float second = 0;
    switch (f) {
      case SampleFormat::I16: {
        std::int16_t v;
        // An offset of two samples skips one stereo frame and lands on the left sample of the
        // second.
        std::memcpy(&v, buf.data() + 2 * bytes, 2);
        second = stream::i16_to_float(v);
        break;
      }
      case SampleFormat::U16: {
        std::uint16_t v;
        std::memcpy(&v, buf.data() + 2 * bytes, 2);
        second = stream::u16_to_float(v);
        break;
      }
      case SampleFormat::I32: {
        std::int32_t v;
        std::memcpy(&v, buf.data() + 2 * bytes, 4);
        second = stream::i32_to_float(v);
        break;
      }
      default: std::memcpy(&second, buf.data() + 2 * bytes, 4);
    }
    // The gain is still ramping up, so the level is only bounded: clearly audible, but not above
    // the clip's own 0.5.
    EXPECT_GT(second, 0.1f);
    EXPECT_LE(second, 0.5f);
  }
}

// The capture counterpart of the render rig: the state holds the writing ends of both rings and
// the test keeps the reading ends. The statistics and gains are shared, so the test can read
// counters and switch the monitor after the state has been moved into a stream.
struct CaptureRig {
  Consumer<float> capture_out;
  Consumer<float> monitor_out;
  std::shared_ptr<CaptureStats> stats = std::make_shared<CaptureStats>();
  std::shared_ptr<BusGains> gains = std::make_shared<BusGains>();
  std::optional<CaptureState> state;
  CaptureRig(std::size_t capture_capacity, std::size_t monitor_capacity, std::size_t block = 8192) {
    auto [cp, cc] = ring_buffer<float>(capture_capacity);
    auto [mp, mc] = ring_buffer<float>(monitor_capacity);
    capture_out = std::move(cc);
    monitor_out = std::move(mc);
    state.emplace(std::move(cp), std::move(mp), stats, gains, block);
  }
  std::vector<float> drain() {
    // Sized from the queue, so one pop takes everything that is waiting.
    std::vector<float> out(capture_out.queued());
    capture_out.pop_slice(out);
    return out;
  }
};

TEST(DeviceCapture, MonoMixPartialFramesAndPeak) {
  // A block of 0 is raised to 1, because chunks of 0 frames would never get through a buffer.
  EXPECT_EQ(CaptureRig(4, 4, 0).state->block(), 1u);
  EXPECT_EQ(CaptureRig(4, 4, 5'000'000).state->block(), max_capture_block);  // not a 20 MB scratch
  CaptureRig rig(64, 64);
  const float samples[] = {1.0f, -1.0f, inf_f, 0.5f, 0.25f, -0.75f, 0.9f};  // 7 samples, stereo
  rig.state->process(samples, 2);
  // The frames mix to (1 - 1) / 2 = 0, then 0 for the pair with infinity, then (0.25 - 0.75) / 2 =
  // -0.25. A non-finite sample silences its whole frame, as 0.5 alone would have given 0.25. The
  // seventh sample has no partner and is dropped.
  EXPECT_EQ(rig.drain(), (std::vector<float>{0.0f, 0.0f, -0.25f}));
  EXPECT_EQ(rig.stats->captured.load(), 3u);
  // The peak is the largest magnitude after the mix to mono, so the full-scale input samples that
  // cancelled out do not show.
  EXPECT_FLOAT_EQ(rig.stats->peak.load(), 0.25f);
  rig.state->process({}, 2);
  EXPECT_EQ(rig.stats->peak.load(), 0.0f);  // the last buffer's peak, not a running maximum
  EXPECT_EQ(rig.monitor_out.queued(), 0u);   // monitor off
}

TEST(DeviceCapture, OverrunIsAllOrNothingWhileTheMonitorTakesWhatFits) {
  CaptureRig rig(26, 12, 4);  // small scratch: the buffer goes in chunks of 4 frames
  rig.gains->set_monitor(true);
  std::vector<float> fill(16, 0.1f);
  // 16 mono frames fit the capture ring of 26, but the monitor ring takes only 12 and loses the
  // rest without counting an overrun.
  rig.state->process(fill, 1);  // 16 queued: 10 free
  EXPECT_EQ(rig.monitor_out.queued(), 12u);
  // Empties the monitor ring, so what it takes from the next buffer can be seen separately.
  rig.monitor_out.skip(12);
  std::vector<float> one(16, 0.2f);
  {
    // The default block is larger than the buffer, so 16 frames stay one chunk. This contrasts
    // with the rig above, whose chunks are 4 frames.
    CaptureRig big(26, 12);
    big.gains->set_monitor(true);
    big.state->process(fill, 1);
    big.monitor_out.skip(12);
    big.state->process(one, 1);  // one 16-frame chunk, 10 free slots: nothing enters
    EXPECT_EQ(big.capture_out.queued(), 16u);
    EXPECT_EQ(big.stats->overrun_frames.load(), 16u);
    // Captured counts every frame that came in, including the 16 that were lost.
    EXPECT_EQ(big.stats->captured.load(), 32u);
    EXPECT_EQ(big.monitor_out.queued(), 12u);
  }
  // With 10 slots free, two chunks of 4 leave 2. The third and fourth do not fit, so 8 frames
  // count as overrun and those 2 slots stay empty.
  rig.state->process(one, 1);  // chunks of 4: the first two fit, then overruns
  EXPECT_EQ(rig.capture_out.queued(), 24u);
  EXPECT_EQ(rig.stats->overrun_frames.load(), 8u);
  EXPECT_EQ(rig.stats->captured.load(), 32u);
}

TEST(DeviceCapture, ReaderSkipsTheBacklogAfterAnOverrun) {
  auto [p, c] = ring_buffer<float>(200);
  auto stats = std::make_shared<CaptureStats>();
  CaptureReader reader(std::move(c), stats, 48000);
  std::vector<float> a(50, 1.0f);
  p.push_slice(a);
  // Stands for 100 frames dropped by the capture side after the reader was created.
  stats->overrun_frames.store(100);
  std::vector<float> out(64, -1.0f);
  CaptureRead r = reader.read(out);
  // The 50 queued samples are thrown away too, so the loss is 100 + 50 = 150 and this read
  // delivers nothing. The reader starts again with fresh samples and the caller learns the full
  // gap.
  EXPECT_EQ(r.lost, 150u);
  EXPECT_EQ(r.samples, 0u);
  std::vector<float> b(10, 2.0f);
  p.push_slice(b);
  r = reader.read(out);
  // The reader has remembered the count of 100, so an unchanged counter is not reported as a loss
  // a second time.
  EXPECT_EQ(r.lost, 0u);
  ASSERT_EQ(r.samples, 10u);
  EXPECT_EQ(out[0], 2.0f);
  // 40 is below the remembered 100, and an unsigned difference would wrap to a huge loss. The
  // change still triggers the skip, which drops the 10 queued samples.
  stats->overrun_frames.store(40);  // counter went back: only the dropped samples count
  p.push_slice(b);
  EXPECT_EQ(reader.read(out).lost, 10u);
}

// Input streams of each format through the fake host, converted, mixed and counted.
TEST(DeviceCapture, InputCallbacksConvertEveryFormat) {
  FakeHost host;
  host.add_device(in_dev("i16", "I16", 2, SampleFormat::I16));
  host.add_device(in_dev("u16", "U16", 2, SampleFormat::U16));
  host.add_device(in_dev("i32", "I32", 2, SampleFormat::I32));
  host.add_device(in_dev("f32", "F32", 2, SampleFormat::F32));
  struct Case {
    const char* id;
    std::vector<std::byte> bytes;
  };
  // Appends the raw bytes of each argument in the machine's own order. Every argument needs its
  // exact sample type: a plain 16384 would add four bytes instead of two.
  auto bytes_of = [](auto... v) {
    std::vector<std::byte> out;
    (..., [&] {
      const auto* p = reinterpret_cast<const std::byte*>(&v);
      out.insert(out.end(), p, p + sizeof v);
    }());
    return out;
  };
  // Each row holds the same two stereo frames in its own format, (0.5, 0.5) and (-1.0, 0.0), so
  // all of them must mix to 0.5 and -0.5.
  const Case cases[] = {
      {"fake:i16", bytes_of(std::int16_t{16384}, std::int16_t{16384}, std::int16_t{-32768}, std::int16_t{0})},
      {"fake:u16", bytes_of(std::uint16_t{49152}, std::uint16_t{49152}, std::uint16_t{0}, std::uint16_t{32768})},
      {"fake:i32", bytes_of(std::int32_t{1073741824}, std::int32_t{1073741824}, std::int32_t{-2147483647 - 1},
                            std::int32_t{0})},
      {"fake:f32", bytes_of(0.5f, 0.5f, -1.0f, 0.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CaptureRig rig(64, 64);
    auto sel = stream::select_device(host, std::string(c.id), Direction::Input);
    ASSERT_TRUE(sel.has_value());
    // Capture streams have no output latency to report, so the shared engine state that the output
    // tests pass is left empty.
    auto opened = stream::open_stream(host, *sel, 512, std::move(*rig.state), {});
    ASSERT_TRUE(opened.has_value());
    // The fake host runs the input callback within this call, so the samples can be drained right
    // after it.
    host.last_stream(Direction::Input)->capture(c.bytes);
    EXPECT_EQ(rig.drain(), (std::vector<float>{0.5f, -0.5f}));
  }
}

}  // namespace
}  // namespace tarlumen::audio
