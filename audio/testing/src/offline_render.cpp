// Offline render harness: rings and shared records wired to a RenderState as the engine does.
#include "tarlumen/audio/testing/offline_render.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "tarlumen/core/numeric.hpp"

namespace tarlumen::audio::testing {

// Drives a RenderState without an audio device. wire makes a ring pair for each queue, giving one
// end to the render state and the other to OfflineRender, so a command pushed by send waits in its
// ring until a render, while events and retired sources wait for take_events and free_retired.
// load_source hands the caller the writing end of a sample ring, which push_frames and
// push_numbered fill with interleaved stereo. write_wav works on plain samples, apart from the
// rings.
std::size_t FakeSource::push_frames(std::size_t frames, float left, float right) {
  frames = std::min(frames, writer.free_slots() / 2);  // whole frames only
  std::vector<float> buf(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    buf[2 * i] = left;
    buf[2 * i + 1] = right;
  }
  return writer.push_slice(buf) / 2;
}

// With first = 10 and scale = 0.5 the frames are (5, -5), (5.5, -5.5) and so on. The count is cut
// to the free space first, so a full ring gives 0.
std::size_t FakeSource::push_numbered(std::size_t frames, float first, float scale) {
  frames = std::min(frames, writer.free_slots() / 2);
  std::vector<float> buf(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    buf[2 * i] = (first + static_cast<float>(i)) * scale;
    buf[2 * i + 1] = -buf[2 * i];
  }
  return writer.push_slice(buf) / 2;
}

namespace {

// Holds the harness's ring ends beside parts, which keeps the opposite ends until the constructor
// moves them into the RenderState.
struct Wiring {
  std::shared_ptr<EngineShared> shared = std::make_shared<EngineShared>();
  std::shared_ptr<BusGains> gains = std::make_shared<BusGains>();
  Producer<RenderCommand> commands;
  Consumer<TransportEvent> events;
  Consumer<RtSourcePtr> retired;
  std::optional<Producer<float>> monitor_input;
  std::optional<Consumer<StereoFrame>> music_reference;
  RenderParts parts;
};

Wiring wire(const OfflineOptions& o) {
  Wiring w;
  auto [cp, cc] = ring_buffer<RenderCommand>(o.commands_capacity);
  auto [ep, ec] = ring_buffer<TransportEvent>(o.events_capacity);
  auto [rp, rc] = ring_buffer<RtSourcePtr>(o.retired_capacity);
  w.commands = std::move(cp);
  w.events = std::move(ec);
  w.retired = std::move(rc);
  w.parts.clips = o.clips;
  w.parts.commands = std::move(cc);
  w.parts.events = std::move(ep);
  w.parts.retired = std::move(rp);
  w.parts.shared = w.shared;
  w.parts.gains = w.gains;
  // Capacity 0 leaves the optional empty, so monitor_input() may be called only with a nonzero
  // capacity.
  if (o.monitor_capacity > 0) {
    auto [mp, mc] = ring_buffer<float>(o.monitor_capacity);
    w.monitor_input = std::move(mp);
    w.parts.monitor = std::move(mc);
  }
  if (o.music_reference_capacity > 0) {
    auto [rp2, rc2] = ring_buffer<StereoFrame>(o.music_reference_capacity);
    w.parts.music_reference = std::move(rp2);
    w.music_reference = std::move(rc2);
  }
  return w;
}


}  // namespace

OfflineRender::OfflineRender(OfflineOptions options)
    : rate_(options.rate), state_(RenderParts{}, 1) {
  Wiring w = wire(options);
  shared_ = w.shared;
  gains_ = w.gains;
  commands_ = std::move(w.commands);
  events_ = std::move(w.events);
  retired_ = std::move(w.retired);
  monitor_input_ = std::move(w.monitor_input);
  music_reference_ = std::move(w.music_reference);
  // Replaces the placeholder state built from empty RenderParts, since the rings exist only once
  // wire has run.
  state_ = RenderState(std::move(w.parts), options.block);
}

bool OfflineRender::send(RenderCommand command) { return commands_.try_push(std::move(command)).has_value(); }

FakeSource OfflineRender::load_source(std::size_t capacity_samples, std::uint64_t start_frame, Bus bus) {
  auto [p, c] = ring_buffer<float>(capacity_samples);
  // One flag with two owners: FakeSource::finish sets it and the RtSource carries it to the render
  // state.
  auto eof = std::make_shared<std::atomic<bool>>(false);
  auto src = std::make_unique<RtSource>(RtSource{std::move(c), start_frame, bus, eof});
  send(RenderCommand::SetSource{std::move(src)});
  return FakeSource{std::move(p), eof};
}

std::vector<float> OfflineRender::render(std::size_t frames, std::size_t channels) {
  std::vector<float> out(frames * channels, 12345.0f);  // garbage the render must overwrite
  render_into(out, channels);
  // recorded_ holds one interleaving, so a new channel count discards the earlier audio instead of
  // mixing layouts.
  if (channels != recorded_channels_) recorded_.clear();
  recorded_channels_ = channels;
  recorded_.insert(recorded_.end(), out.begin(), out.end());
  return out;
}

void OfflineRender::render_into(std::span<float> out, std::size_t channels) { state_.render(out, channels); }

std::vector<TransportEvent> OfflineRender::take_events() {
  std::vector<TransportEvent> out;
  while (auto e = events_.try_pop()) out.push_back(*e);
  return out;
}

std::size_t OfflineRender::free_retired() {
  std::size_t n = 0;
  while (retired_.try_pop()) ++n;
  return n;
}

bool write_wav(const std::filesystem::path& path, std::span<const float> samples, std::size_t channels,
               std::uint32_t rate) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  // Bytes go out lowest first by shifting, as WAV requires, whatever the host's byte order.
  auto u32 = [&](std::uint32_t v) {
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
    f.write(b, 4);
  };
  auto u16 = [&](std::uint16_t v) {
    const char b[2] = {char(v & 0xff), char((v >> 8) & 0xff)};
    f.write(b, 2);
  };
  const std::uint16_t ch = sat_int<std::uint16_t>(std::max<std::size_t>(channels, 1));
  const std::uint32_t data_bytes = sat_int<std::uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size leaves out the file's first 8 bytes: 480 stereo frames are 1920 data bytes, so
  // 1956 here and a 1964-byte file.
  u32(36 + data_bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(ch);
  u32(rate);
  u32(rate * ch * 2);
  u16(static_cast<std::uint16_t>(ch * 2));
  u16(16);
  f.write("data", 4);
  u32(data_bytes);
  for (float s : samples) {
    // Non-finite samples become silence; scaling by 32767 then maps -1..1 to -32767..32767,
    // symmetric about 0.
    const float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    u16(static_cast<std::uint16_t>(sat_round<std::int16_t>(c * 32767.0f)));
  }
  return static_cast<bool>(f);
}

}  // namespace tarlumen::audio::testing
