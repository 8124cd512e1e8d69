// Transport: loading, unloading and commands for the render callback. Every load first pauses
// and then replaces the render source, so a new source always starts paused at its start frame;
// the previous source is retired by the render callback and freed by the engine's next poll.
#include "tarlumen/audio/transport.hpp"

#include <cmath>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"

namespace tarlumen::audio {
namespace {

constexpr std::string_view log_target = "tarlumen_audio::transport";

}  // namespace

Transport::Transport(Producer<RenderCommand> commands, std::uint32_t output_rate)
    : commands_(std::move(commands)), output_rate_(output_rate) {}

void Transport::send(RenderCommand command) {
  auto r = commands_.try_push(std::move(command));
  if (!r) {
    // The command comes back to us and is destroyed here, releasing any source it carries.
    log::warn(log_target, "command queue is full, command dropped", {{"command", r.error().debug_string()}});
  }
}

std::expected<void, AudioError> Transport::load(SourceSpec spec, double start_s, Bus bus) {
  if (!std::isfinite(start_s) || start_s < 0.0) {
    return std::unexpected(AudioError::invalid_param("start position must be finite and not negative"));
  }
  if (start_s == 0.0) start_s = 0.0;  // -0.0 counts as 0
  // Room for Pause and SetSource, or nothing is sent.
  if (commands_.free_slots() < 2) return std::unexpected(AudioError::stream("command queue is full"));
  const std::uint64_t start_frame = sat_round<std::uint64_t>(start_s * static_cast<double>(output_rate_));

  send(RenderCommand::Pause{});
  loaded_.reset();  // stops the previous feeder and waits for its thread

  auto [producer, consumer] = ring_buffer<float>(std::max<std::size_t>(2, std::size_t{2} * output_rate_));
  auto eof = std::make_shared<std::atomic<bool>>(false);
  auto source = std::make_unique<RtSource>();
  source->samples = std::move(consumer);
  source->start_frame = start_frame;
  source->bus = bus;
  source->eof = eof;
  send(RenderCommand::SetSource{std::move(source)});

  auto [sender, receiver] = status_channel();
  const std::string_view kind = spec.kind();
  Feeder feeder = Feeder::spawn(spec, start_frame, output_rate_, std::move(producer), eof, std::move(sender));
  log::info(log_target, "source loaded", {{"kind", kind}, {"start_s", start_s}, {"bus", bus_name(bus)}});
  loaded_.emplace(LoadedSource{std::move(spec), std::move(feeder), std::move(receiver), bus, false});
  return {};
}

void Transport::unload() {
  loaded_.reset();
  send(RenderCommand::ClearSource{});
  log::info(log_target, "source unloaded");
}

}  // namespace tarlumen::audio
