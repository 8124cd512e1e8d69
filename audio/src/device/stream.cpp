// Device selection, the buffer plan, stream opening with the state hand-off, and the output
// and input data callbacks with their integer sample conversions. The callbacks run on the
// audio layer's threads: no lock, allocation or log inside them.
#include "tarlumen/audio/device/stream.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tarlumen/audio/device/device.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"

namespace tarlumen::audio::stream {
namespace {

constexpr std::string_view log_target = "tarlumen_audio::device::stream";
using device::SampleFormat;

// Folds only A to Z, so the result does not depend on the locale, and bytes outside ASCII must
// match exactly. The length test comes first because the loop indexes b by the length of a.
// select_device uses it so that a saved id starting with "SDL:" still matches a host named "sdl".
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The device buffer arrives as plain bytes, so samples go through memcpy: this holds for any
// alignment and breaks no aliasing rule.
template <typename T>
T load_sample(const std::byte* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void store_sample(std::byte* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Ties a device format to its storage type and its pair of float conversions. The primary template
// has no body, so using OutputInt or InputInt with a format that lacks a specialization fails to
// compile.
template <SampleFormat F>
struct SampleType;
template <>
struct SampleType<SampleFormat::I16> {
  using type = std::int16_t;
  static type from_float(float x) { return float_to_i16(x); }
  static float to_float(type v) { return i16_to_float(v); }
};
template <>
struct SampleType<SampleFormat::I32> {
  using type = std::int32_t;
  static type from_float(float x) { return float_to_i32(x); }
  static float to_float(type v) { return i32_to_float(v); }
};
template <>
struct SampleType<SampleFormat::U16> {
  using type = std::uint16_t;
  static type from_float(float x) { return float_to_u16(x); }
  static float to_float(type v) { return u16_to_float(v); }
};

// Shared by the output callbacks of every format.
struct OutputCore {
  // Reading end of the one-slot ring through which open_stream delivers the state after the device
  // has been built.
  Consumer<RenderState> handoff;
  // Empty until the hand-off arrives; the callbacks write silence until then.
  std::optional<RenderState> state;
  std::size_t channels = 1;
  // Latest playback instant reported so far. It only grows, so an estimate that steps backward
  // does not pull the latency with it.
  std::int64_t max_playback_ns = 0;
  std::shared_ptr<EngineShared> shared;

  // Takes the state at most once: after that the first test returns early and the ring is not
  // touched again. An empty ring is no error, since the next call tries again.
  void take_state() {
    if (state || !handoff.valid()) return;
    if (auto s = handoff.try_pop()) state.emplace(std::move(*s));
  }

  void note_times(const device::OutputTimes& t) {
    max_playback_ns = std::max(max_playback_ns, t.playback_ns);
  }

  // Publishes the distance from this callback to the latest known playback instant. With a
  // callback at 1,000,000 ns and playback at 11,000,000 ns it stores 10,000,000. If there is no
  // shared block, or the playback instant lies before the callback, the previous value stays.
  void store_latency(const device::OutputTimes& t) {
    if (!shared || max_playback_ns < t.callback_ns) return;
    // The test above guarantees a non-negative difference, and subtracting as unsigned keeps it
    // well defined even when the two instants have opposite signs.
    const std::uint64_t d = static_cast<std::uint64_t>(max_playback_ns) - static_cast<std::uint64_t>(t.callback_ns);
    shared->output_latency_ns.store(d, std::memory_order_relaxed);
  }
};

// Renders straight into the device's memory, so no scratch is needed. The cast relies on the
// buffer being aligned for float, and the division leaves out a trailing partial sample.
struct OutputF32 {
  OutputCore core;
  void operator()(std::span<std::byte> buffer, const device::OutputTimes& t) {
    core.note_times(t);
    core.take_state();
    const std::span<float> out(reinterpret_cast<float*>(buffer.data()), buffer.size() / sizeof(float));
    if (core.state) {
      core.state->render(out, core.channels);
    } else {
      std::fill(out.begin(), out.end(), 0.0f);
    }
    core.store_latency(t);
  }
};

// Renders float into a scratch buffer of fixed size and converts it chunk by chunk, so a device
// buffer of any length is served without allocating. With 1024 floats of scratch, 2500 samples
// take passes of 1024, 1024 and 452. The scratch must not be empty: n would be 0 and the loop
// would never end.
template <SampleFormat F>
struct OutputInt {
  using S = SampleType<F>;
  using T = typename S::type;
  OutputCore core;
  std::vector<float> scratch;
  void operator()(std::span<std::byte> buffer, const device::OutputTimes& t) {
    core.note_times(t);
    std::size_t samples = buffer.size() / sizeof(T);
    std::byte* dst = buffer.data();
    while (samples > 0) {
      const std::size_t n = std::min(samples, scratch.size());
      // Asked again for every chunk, so a state that arrives in the middle of a buffer starts
      // sounding at the next chunk instead of the next callback.
      core.take_state();
      const std::span<float> chunk(scratch.data(), n);
      if (core.state) {
        core.state->render(chunk, core.channels);
      } else {
        std::fill(chunk.begin(), chunk.end(), 0.0f);
      }
      for (std::size_t i = 0; i < n; ++i) store_sample<T>(dst + i * sizeof(T), S::from_float(chunk[i]));
      dst += n * sizeof(T);
      samples -= n;
    }
    core.store_latency(t);
  }
};

// Input counterpart of OutputCore. It has no timing, and captured buffers that arrive before the
// state are dropped.
struct InputCore {
  Consumer<CaptureState> handoff;
  std::optional<CaptureState> state;
  std::size_t channels = 1;

  // Tries the hand-off only while no state is held, and tells the callback whether it may process
  // this buffer.
  bool ready() {
    if (!state && handoff.valid()) {
      handoff.pop_into(state);  // straight into the optional: no moved-from temporary
    }
    return state.has_value();
  }
};

// Passes the device's samples to the capture state in place, without a copy, under the same
// alignment condition as OutputF32.
struct InputF32 {
  InputCore core;
  void operator()(std::span<const std::byte> buffer) {
    if (!core.ready()) return;
    const std::span<const float> in(reinterpret_cast<const float*>(buffer.data()), buffer.size() / sizeof(float));
    core.state->process(in, core.channels);
  }
};

// Mirror of OutputInt: each chunk is converted to float first and then processed, in the order it
// was captured. The same rule holds that the scratch must have room for at least one sample.
template <SampleFormat F>
struct InputInt {
  using S = SampleType<F>;
  using T = typename S::type;
  InputCore core;
  std::vector<float> scratch;
  void operator()(std::span<const std::byte> buffer) {
    // One test per buffer is enough, because nothing here clears the state once it has been taken.
    if (!core.ready()) return;
    std::size_t samples = buffer.size() / sizeof(T);
    const std::byte* src = buffer.data();
    while (samples > 0) {
      const std::size_t n = std::min(samples, scratch.size());
      for (std::size_t i = 0; i < n; ++i) scratch[i] = S::to_float(load_sample<T>(src + i * sizeof(T)));
      core.state->process(std::span<const float>(scratch.data(), n), core.channels);
      src += n * sizeof(T);
      samples -= n;
    }
  }
};

// Must list the same formats as the switches in output_callback and input_callback. A format added
// only here would pass open_stream's check and then give the host an empty callback.
bool accepted(SampleFormat f) {
  return f == SampleFormat::I16 || f == SampleFormat::I32 || f == SampleFormat::U16 || f == SampleFormat::F32;
}

}  // namespace

// Full scale is 1.0; truncated toward zero, saturated, NaN gives silence.
std::int32_t float_to_i32(float x) { return sat_cast<std::int32_t>(static_cast<double>(x) * 2147483648.0); }

std::int16_t float_to_i16(float x) { return sat_cast<std::int16_t>(x * 32768.0f); }

// Unsigned samples are centred on 32768, and flipping the top bit of the signed value adds that
// offset: -32768 becomes 0, 0 becomes 32768 and 32767 becomes 65535. NaN therefore ends up at the
// centre, which is silence in this format.
std::uint16_t float_to_u16(float x) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(float_to_i16(x)) ^ 0x8000u);
}

// The mutex allows a report to be queued on one thread while another one drains.
void StreamErrorChannel::send(device::StreamErrorReport report) {
  const std::lock_guard lock(mutex_);
  queue_.push_back(std::move(report));
}

std::vector<device::StreamErrorReport> StreamErrorChannel::drain() {
  const std::lock_guard lock(mutex_);
  // Moves the reports out in arrival order. The queue still holds the moved-from elements
  // afterwards, so it is cleared under the same lock; otherwise the next drain would return them
  // again.
  std::vector<device::StreamErrorReport> out(std::make_move_iterator(queue_.begin()),
                                             std::make_move_iterator(queue_.end()));
  queue_.clear();
  return out;
}

// Resolves a saved id, or the default device when there is none, to a handle with its info and
// configuration. A saved id that no longer matches is an error: it does not fall back to the
// default device, so the caller decides what to do.
std::expected<SelectedDevice, AudioError> select_device(device::AudioHost& host, const std::optional<std::string>& saved_id,
                                                        Direction direction) {
  DeviceHandle default_device;
  const std::optional<std::string> default_id = device::default_endpoint(host, direction, &default_device);
  DeviceHandle chosen;
  if (!saved_id) {
    if (!default_device) {
      // An audio layer that could not start at all gives its own reason (SDL's text), which
      // "no default device" would hide.
      if (auto all = host.devices(direction); !all) return std::unexpected(AudioError::stream(all.error()));
      return std::unexpected(AudioError::no_default_device(std::string(device::direction_name(direction))));
    }
    chosen = default_device;
  } else {
    // Only the first colon separates host and device, so a device name may contain colons itself:
    // "sdl:USB: Mic" looks for "USB: Mic".
    const std::size_t colon = saved_id->find(':');
    if (colon == std::string::npos || !ascii_iequals(std::string_view(*saved_id).substr(0, colon), host.name())) {
      return std::unexpected(AudioError::device_not_found(*saved_id));
    }
    const std::string_view wanted = std::string_view(*saved_id).substr(colon + 1);
    // Lists both directions, so that a name found only on the other side is still recognised as an
    // existing device.
    auto all = host.devices(std::nullopt);
    if (!all) return std::unexpected(AudioError::stream(all.error()));
    // Names are the identifiers here, and one name may stand for a playback and a capture
    // device: prefer the one that serves the direction, else the first (which then fails).
    for (const DeviceHandle& d : *all) {
      if (!d) continue;
      // Null handles and devices whose id cannot be read are passed over, so one bad entry does
      // not fail the whole search.
      auto id = d->endpoint_id();
      if (!id || *id != wanted) continue;
      if (!chosen) chosen = d;
      if (d->serves(direction)) {
        chosen = d;
        break;
      }
    }
    if (!chosen) return std::unexpected(AudioError::device_not_found(*saved_id));
  }
  auto info = device::device_info(host, *chosen, direction, default_id);
  if (!info) return std::unexpected(info.error());
  log::debug(log_target, "audio device selected",
             {{"direction", device::direction_name(direction)},
              {"device", info->first.name},
              {"sample_rate", info->second.sample_rate},
              {"channels", info->second.channels},
              {"sample_format", device::sample_format_name(info->second.sample_format)}});
  return SelectedDevice{std::move(chosen), std::move(info->first), info->second, direction};
}

// Returns the buffer sizes to try, in order. A request of 64 with a device range of 128 to 4096
// gives 128 and then the device default; without a request only the default is tried.
std::vector<device::BufferSize> buffer_plan(const DeviceConfig& config, std::optional<std::uint32_t> requested) {
  if (!requested) return {device::BufferSize{}};
  std::uint32_t n = *requested;
  // An inverted range is ignored, because std::clamp is undefined when the lower bound exceeds the
  // upper one.
  if (config.buffer_range && config.buffer_range->min <= config.buffer_range->max) {
    n = std::clamp(n, config.buffer_range->min, config.buffer_range->max);
  }
  return {device::BufferSize{n}, device::BufferSize{}};
}

// Builds the callback for one format with all its memory allocated up front. A channel count of 0
// is raised to 1, which also keeps the scratch size from being multiplied down to nothing.
device::OutputDataFn output_callback(SampleFormat format, std::uint16_t channels, Consumer<RenderState> handoff,
                                     std::shared_ptr<EngineShared> shared) {
  OutputCore core{std::move(handoff), std::nullopt, std::max<std::size_t>(channels, 1), 0, std::move(shared)};
  // Read before core is moved into the callback. Sizing by whole frames means that a full chunk
  // never splits a frame between two render calls.
  const std::size_t scratch = callback_scratch_frames * core.channels;
  switch (format) {
    case SampleFormat::F32: return OutputF32{std::move(core)};
    case SampleFormat::I16: return OutputInt<SampleFormat::I16>{std::move(core), std::vector<float>(scratch, 0.0f)};
    case SampleFormat::I32: return OutputInt<SampleFormat::I32>{std::move(core), std::vector<float>(scratch, 0.0f)};
    case SampleFormat::U16: return OutputInt<SampleFormat::U16>{std::move(core), std::vector<float>(scratch, 0.0f)};
    default: return nullptr;
  }
}

// Same construction as output_callback; a format outside the four cases gives an empty function.
device::InputDataFn input_callback(SampleFormat format, std::uint16_t channels, Consumer<CaptureState> handoff) {
  InputCore core{std::move(handoff), std::nullopt, std::max<std::size_t>(channels, 1)};
  const std::size_t scratch = callback_scratch_frames * core.channels;
  switch (format) {
    case SampleFormat::F32: return InputF32{std::move(core)};
    case SampleFormat::I16: return InputInt<SampleFormat::I16>{std::move(core), std::vector<float>(scratch, 0.0f)};
    case SampleFormat::I32: return InputInt<SampleFormat::I32>{std::move(core), std::vector<float>(scratch, 0.0f)};
    case SampleFormat::U16: return InputInt<SampleFormat::U16>{std::move(core), std::vector<float>(scratch, 0.0f)};
    default: return nullptr;
  }
}

// The callback shares ownership of the channel, so the queue lives as long as any stream that may
// still report into it. With a null channel, reports are discarded.
device::ErrorFn error_callback(std::shared_ptr<StreamErrorChannel> errors) {
  return [errors = std::move(errors)](device::StreamErrorReport report) {
    if (errors) errors->send(std::move(report));
  };
}

// Checks the arguments, then builds, hands over the state and starts, in that order. The state is
// taken by value, so it is gone after an error and the caller must create a new one to try again.
std::expected<std::unique_ptr<device::HostStream>, AudioError> open_stream(device::AudioHost& host,
                                                                         const SelectedDevice& selected,
                                                                         std::optional<std::uint32_t> buffer_frames,
                                                                         StreamState state, StreamParts parts) {
  const DeviceConfig& config = selected.config;
  if (!accepted(config.sample_format)) {
    return std::unexpected(AudioError::unsupported_format(std::string("device sample format ") +
                                                          std::string(device::sample_format_name(config.sample_format))));
  }
  const bool output = selected.direction == Direction::Output;
  // The std::get calls below and the choice of ring both depend on this match.
  if (output != std::holds_alternative<RenderState>(state)) {
    return std::unexpected(AudioError::invalid_param("stream state does not match the direction"));
  }
  const std::vector<device::BufferSize> plan = buffer_plan(config, buffer_frames);
  std::optional<std::string> last_error;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const device::StreamRequest request{config.channels, config.sample_rate, plan[i], config.sample_format};
    device::BuildResult<std::unique_ptr<device::HostStream>> built = std::unexpected(std::nullopt);
    // A fresh one-slot hand-off per attempt: a failed build destroys its callback and consumer.
    std::optional<Producer<RenderState>> render_in;
    std::optional<Producer<CaptureState>> capture_in;
    if (output) {
      auto [p, c] = ring_buffer<RenderState>(1);
      render_in.emplace(std::move(p));
      built = host.build_output(*selected.device, request,
                                output_callback(config.sample_format, config.channels, std::move(c), parts.shared),
                                error_callback(parts.errors));
    } else {
      auto [p, c] = ring_buffer<CaptureState>(1);
      capture_in.emplace(std::move(p));
      built = host.build_input(*selected.device, request,
                               input_callback(config.sample_format, config.channels, std::move(c)),
                               error_callback(parts.errors));
    }
    if (!built) {
      // The host may fail without giving a reason, so the last text it did give is kept for the
      // final error.
      if (built.error()) last_error = built.error();
      if (plan[i].fixed && i + 1 < plan.size()) {
        log::warn(log_target, "fixed buffer size rejected, falling back to default",
                  {{"direction", device::direction_name(selected.direction)},
                   {"device", selected.info.name},
                   {"requested", plan[i].text()},
                   {"error", built.error().value_or("")}});
        continue;
      }
      return std::unexpected(AudioError::stream(last_error.value_or("stream was not built")));
    }
    // The state is moved only after a successful build, so a rejected fixed size leaves it intact
    // for the next attempt. Pushing before play() lets the first buffer after the start find it
    // waiting.
    const bool pushed = output ? render_in->try_push(std::get<RenderState>(std::move(state))).has_value()
                               : capture_in->try_push(std::get<CaptureState>(std::move(state))).has_value();
    if (!pushed) return std::unexpected(AudioError::stream("stream state handoff failed"));
    auto started = (*built)->play();
    // Returning here destroys the built stream as well, so a device that does not start is not
    // left open.
    if (!started) return std::unexpected(AudioError::stream(started.error()));
    log::debug(log_target, "audio stream opened",
               {{"direction", device::direction_name(selected.direction)},
                {"device", selected.info.name},
                {"sample_rate", config.sample_rate},
                {"channels", config.channels},
                {"buffer_size", plan[i].text()}});
    return std::move(*built);
  }
  return std::unexpected(AudioError::stream(last_error.value_or("stream was not built")));
}

}  // namespace tarlumen::audio::stream
