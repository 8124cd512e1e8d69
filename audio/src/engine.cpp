// AudioEngine: start (devices, rings, states, streams), the per-frame poll, gains, monitor,
// loading, and the drop order (feeder, log, streams, rings).
#include "tarlumen/audio/engine.hpp"

#include <algorithm>

#include "tarlumen/audio/device/device.hpp"
#include "tarlumen/audio/synth.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/overload.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::audio {
namespace {

constexpr std::string_view log_target = "tarlumen_audio::engine";

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// Each alternative needs its own lambda: an event type added to the variant without one stops this
// from compiling.
std::string EngineEvent::debug_string() const {
  return std::visit(
      core::Overload{
          [](const Transport& t) { return "Transport(" + t.event.debug_string() + ")"; },
          [](const SourceReady&) { return std::string("SourceReady"); },
          [](const SourceError& e) { return "SourceError(" + quoted(e.text) + ")"; },
          [](const StreamError& e) { return "StreamError(" + quoted(e.text) + ")"; },
          [](const Underruns& u) { return "Underruns { total: " + std::to_string(u.total) + " }"; },
          [](const InputOverruns& o) { return "InputOverruns { total_frames: " + std::to_string(o.total_frames) + " }"; },
      },
      value);
}

// A failure on the output side ends the start with an error. A failure on the input side is only
// remembered in input_error, and the engine runs without input.
std::expected<AudioEngine, AudioError> AudioEngine::start(const EngineConfig& config) {
  device::AudioHost& host = config.host != nullptr ? *config.host : device::default_host();
  using device::Direction;

  auto out_sel = stream::select_device(host, config.output_device, Direction::Output);
  if (!out_sel) return std::unexpected(out_sel.error());
  std::optional<AudioError> input_error;
  std::optional<stream::SelectedDevice> in_sel;
  if (config.with_input) {
    auto s = stream::select_device(host, config.input_device, Direction::Input);
    if (s) {
      in_sel = std::move(*s);
    } else {
      input_error = s.error();
    }
  }

  // The rings are the links to the render state: commands go to it, while finished sources and
  // transport events come back. Each end is moved to its owner below.
  auto [cmd_p, cmd_c] = ring_buffer<RenderCommand>(command_ring_capacity);
  auto [ret_p, ret_c] = ring_buffer<RtSourcePtr>(16);
  auto [ev_p, ev_c] = ring_buffer<TransportEvent>(64);
  auto shared = std::make_shared<EngineShared>();
  auto gains = std::make_shared<BusGains>();
  const std::uint32_t out_rate = out_sel->config.sample_rate;

  std::optional<Producer<float>> monitor_in;
  RenderParts parts;
  // The monitor path does no rate conversion here, so it is connected only when both rates are
  // equal. The ring holds a quarter of the input rate, 12000 floats at 48000 Hz, and the lower
  // limit of 1 covers rates below 4.
  if (in_sel && in_sel->config.sample_rate == out_rate) {
    auto [mp, mc] = ring_buffer<float>(std::max<std::uint32_t>(1, in_sel->config.sample_rate / 4));
    monitor_in.emplace(std::move(mp));
    parts.monitor.emplace(std::move(mc));
  }
  parts.clips = synth::click_clips(out_rate);
  parts.commands = std::move(cmd_c);
  parts.retired = std::move(ret_p);
  parts.events = std::move(ev_p);
  parts.shared = shared;
  parts.gains = gains;
  // Created before the input stream is opened, because the render state needs its writing end when
  // it is constructed. The reading end waits here until the input is known to work.
  std::optional<MusicReference> music_reference;
  if (in_sel) {
    auto [rp, rc] = ring_buffer<StereoFrame>(std::max<std::uint32_t>(1, out_rate / 4));
    parts.music_reference.emplace(std::move(rp));
    music_reference.emplace(MusicReference{std::move(rc), out_rate});
    log::debug(log_target, "[FIX] music reference connected",
               {{"input_rate", in_sel->config.sample_rate}, {"output_rate", out_rate}});
  }
  // From here on the parts belong to the render state, which open_stream moves into the output
  // callback. The engine reaches it only through the rings and the shared objects.
  RenderState render(std::move(parts), engine_render_block);

  auto errors = std::make_shared<stream::StreamErrorChannel>();
  // The output is already playing when this returns. The engine object is created afterwards, so
  // the error return below has no engine to shut down.
  auto out_stream = stream::open_stream(host, *out_sel, config.buffer_frames, std::move(render), {shared, errors});
  if (!out_stream) return std::unexpected(out_stream.error());

  AudioEngine engine(Transport(std::move(cmd_p), out_rate));
  engine.output_stream_ = std::move(*out_stream);
  engine.events_ = std::move(ev_c);
  engine.retired_ = std::move(ret_c);
  engine.stream_errors_ = errors;
  engine.output = out_sel->info;
  engine.output_rate = out_rate;
  engine.shared = shared;
  engine.bus_gains = gains;
  engine.configured_buffer_ = config.buffer_frames;

  if (in_sel) {
    const std::uint32_t in_rate = in_sel->config.sample_rate;
    auto stats = std::make_shared<CaptureStats>();
    // Room for two floats per unit of input rate, 96000 at 48000 Hz. The ull factor makes the
    // product 64-bit, so a large rate cannot wrap.
    auto [cp, cc] = ring_buffer<float>(std::max<std::uint64_t>(1, 2ull * in_rate));
    CaptureState capture(std::move(cp), std::move(monitor_in), stats, gains, engine_render_block);
    // No EngineShared is passed, since only the output callback publishes a latency. Both streams
    // report into the same error channel.
    auto in_stream = stream::open_stream(host, *in_sel, config.buffer_frames, std::move(capture), {nullptr, errors});
    if (in_stream) {
      engine.input_stream_ = std::move(*in_stream);
      engine.input = in_sel->info;
      engine.input_rate = in_rate;
      engine.capture_stats = stats;
      engine.capture.emplace(std::move(cc), stats, in_rate);
      // Handed to the engine only once the input stream runs; otherwise the reader is destroyed
      // when start() returns.
      engine.music_reference = std::move(music_reference);
    } else {
      input_error = in_stream.error();
    }
  }
  if (input_error) {
    // The render state keeps its end of the music reference; without a reader its pushes are
    // simply not read.
    log::warn(log_target, "input device is unavailable, engine starts without input",
              {{"error", input_error->message()}});
    // Queued so that the first poll_events() delivers it, as the caller has no engine to poll
    // until start() returns.
    engine.pending_.push_back(EngineEvent{EngineEvent::StreamError{"input: " + input_error->message()}});
  }
  // Tests the engine's own input_rate, which stays empty if the input stream did not open, even
  // though a monitor ring may have been created above.
  engine.monitor_available = engine.input_rate.has_value() && *engine.input_rate == out_rate;

  const std::string buffer = config.buffer_frames ? std::to_string(*config.buffer_frames) : std::string("none");
  if (engine.input) {
    log::info(log_target, "audio engine started",
              {{"output", engine.output.name}, {"output_rate", out_rate}, {"input", engine.input->name},
               {"input_rate", *engine.input_rate}, {"buffer_frames", buffer}});
  } else {
    log::info(log_target, "audio engine started",
              {{"output", engine.output.name}, {"output_rate", out_rate}, {"input", "none"}, {"input_rate", "none"},
               {"buffer_frames", buffer}});
  }
  return engine;
}

// start() returns its local engine by moving it, so a moved-from object passes through here too,
// and live_.on decides whether there is anything to stop.
AudioEngine::~AudioEngine() {
  if (!live_.on) return;
  // The feeder stops while the streams still exist. The explicit resets then close output before
  // input, independent of the order in which the members are declared.
  if (LoadedSource* loaded = transport.loaded()) loaded->feeder.stop();
  log::info(log_target, "audio engine stopped", {{"underruns", shared->underruns.load(std::memory_order_relaxed)}});
  output_stream_.reset();
  input_stream_.reset();
}

// Collects everything that happened since the last call. It has to be called regularly, because
// the retired and event rings are drained nowhere else in this code.
std::vector<EngineEvent> AudioEngine::poll_events() {
  std::vector<EngineEvent> events = std::exchange(pending_, {});
  // Each popped source is destroyed right here, which keeps the freeing of its memory on the
  // polling thread and out of the audio callback.
  while (retired_.try_pop()) {
  }
  // Checked before the error channel is drained, so a device loss found now is reported by this
  // same call.
  if (output_stream_) output_stream_->check();
  if (input_stream_) input_stream_->check();
  while (auto ev = events_.try_pop()) {
    log::debug(log_target, "transport event", {{"event", ev->debug_string()}});
    events.push_back(EngineEvent{EngineEvent::Transport{*ev}});
  }
  for (auto& report : stream_errors_->drain()) {
    switch (report.kind) {
      case device::StreamErrorReport::Kind::Failure:
        log::warn(log_target, "audio stream error", {{"error", report.text}});
        events.push_back(EngineEvent{EngineEvent::StreamError{report.text}});
        break;
      case device::StreamErrorReport::Kind::Glitch:
        // Glitches are counted and logged but produce no event; only failures reach the caller as
        // StreamError.
        glitches_ += 1;
        log::warn(log_target, "audio stream glitch", {{"warning", report.text}, {"total", glitches_}});
        break;
      case device::StreamErrorReport::Kind::Warning:
        log::warn(log_target, "audio stream warning", {{"warning", report.text}});
        break;
    }
  }
  if (LoadedSource* loaded = transport.loaded()) {
    // Failures are read before readiness is tested. Since they set reported, a source that has
    // already failed does not announce SourceReady afterwards.
    while (auto text = loaded->status.try_recv()) {
      log::warn("tarlumen_audio::transport", "source failed", {{"error", *text}});
      events.push_back(EngineEvent{EngineEvent::SourceError{*text}});
      loaded->reported = true;
    }
    // The flag limits this to one SourceReady per loaded source, although the feeder may stay
    // ready over many polls.
    if (!loaded->reported && loaded->feeder.ready()) {
      events.push_back(EngineEvent{EngineEvent::SourceReady{}});
      loaded->reported = true;
    }
  }
  const std::uint64_t underruns = shared->underruns.load(std::memory_order_relaxed);
  // The counter is a running total, so growth is reported once with the new sum: going from 3 to 5
  // between two polls gives a single event with total 5.
  if (underruns > last_underruns_) {
    last_underruns_ = underruns;
    log::warn(log_target, "output underruns", {{"total", underruns}});
    events.push_back(EngineEvent{EngineEvent::Underruns{underruns}});
  }
  // Null when the engine runs without input, in which case there are no overruns to compare.
  if (capture_stats) {
    const std::uint64_t overruns = capture_stats->overrun_frames.load(std::memory_order_relaxed);
    if (overruns > last_overruns_) {
      last_overruns_ = overruns;
      log::warn(log_target, "input overruns", {{"total_frames", overruns}});
      events.push_back(EngineEvent{EngineEvent::InputOverruns{overruns}});
    }
  }
  const std::uint64_t dropped = shared->dropped_events.load(std::memory_order_relaxed);
  // Lost transport events are only logged, so a caller that tracks the transport purely by events
  // gets no sign of the gap.
  if (dropped > last_dropped_events_) {
    last_dropped_events_ = dropped;
    log::warn(log_target, "transport events dropped", {{"total", dropped}});
  }
  return events;
}

void AudioEngine::set_bus_gain(Bus bus, float gain) {
  // Logs the value that set() returns rather than the argument, so the log shows the gain in
  // effect.
  const float stored = bus_gains->set(bus, gain);
  log::debug(log_target, "bus gain set", {{"bus", bus_name(bus)}, {"gain", stored}});
}

void AudioEngine::set_monitor(bool on) {
  // Without a connected monitor ring the switch is left untouched, and the caller gets no error,
  // just a debug line.
  if (!monitor_available) {
    log::debug(log_target, "monitor is unavailable, request ignored", {{"on", on}});
    return;
  }
  bus_gains->set_monitor(on);
  log::debug(log_target, "monitor switched", {{"on", on}});
}

std::expected<void, AudioError> AudioEngine::load_clip(AudioClip clip, double start_s, Bus bus) {
  // Rejected before the transport is involved, so an invalid clip leaves the current source in
  // place.
  if (clip.channels == 0 || clip.sample_rate == 0) {
    return std::unexpected(AudioError::invalid_param("clip must have channels and a sample rate"));
  }
  // The samples are moved into shared, read-only storage, so the source can hold on to the clip
  // without another copy.
  auto shared_clip = std::make_shared<const AudioClip>(std::move(clip));
  return transport.load(SourceSpec::clip(std::move(shared_clip)), start_s, bus);
}

// Only the result of transport.load() is returned here. Failures that the source reports later
// arrive through poll_events() as SourceError.
std::expected<void, AudioError> AudioEngine::load_file(const std::filesystem::path& path, double start_s, Bus bus) {
  log::debug(log_target, "loading file source", {{"path", path.string()}});
  return transport.load(SourceSpec::file(path), start_s, bus);
}

}  // namespace tarlumen::audio
