// Transport: the interface-thread side of playback control. It is the only producer of the
// command ring to the render callback; it loads a source by starting a feeder that fills a
// fresh one-second sample ring and handing the ring's reading end to the render callback,
// sends play, pause and clip commands, and unloads. Interface thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "tarlumen/audio/error.hpp"
#include "tarlumen/audio/feeder.hpp"
#include "tarlumen/audio/rt/render.hpp"
#include "tarlumen/audio/source_spec.hpp"

namespace tarlumen::audio {

inline constexpr std::size_t command_ring_capacity = 64;

// A source from a successful load until unload or the next load.
struct LoadedSource {
  SourceSpec spec;
  Feeder feeder;
  StatusReceiver status;  // failure texts of the feeder
  Bus bus = Bus::Music;
  bool reported = false;  // set by the engine's poll once it reported ready or an error
};

class Transport {
 public:
  Transport(Producer<RenderCommand> commands, std::uint32_t output_rate);
  Transport(Transport&&) noexcept = default;
  Transport& operator=(Transport&&) noexcept = default;
  ~Transport() = default;  // a loaded source's feeder is stopped with it

  // Queues a command; a full ring drops it with a warning (a dropped SetSource releases its
  // source on this thread).
  void send(RenderCommand command);

  // Loads `spec` paused at start_s on `bus`. InvalidParam for a start that is not finite or is
  // negative, Stream when the command ring has fewer than two free slots; nothing changes then.
  // Failures of the source itself arrive later through the loaded source's status channel.
  std::expected<void, AudioError> load(SourceSpec spec, double start_s, Bus bus);

  // Stops the feeder and clears the render source.
  void unload();

  LoadedSource* loaded() { return loaded_ ? &*loaded_ : nullptr; }
  const LoadedSource* loaded() const { return loaded_ ? &*loaded_ : nullptr; }
  std::uint32_t output_rate() const { return output_rate_; }

 private:
  Producer<RenderCommand> commands_;
  std::uint32_t output_rate_ = 0;
  std::optional<LoadedSource> loaded_;
};

}  // namespace tarlumen::audio
