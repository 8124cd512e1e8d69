// Translates between the audio service's own types and what the App reads each frame.
#include "app/audio_port.hpp"

namespace tarlumen::app {

AudioPollResult ServiceAudioPort::poll() {
  audio::AudioPollResult polled = service_.poll();
  AudioPollResult out;
  for (const audio::AudioNotice notice : polled.notices) {
    out.notices.push_back(static_cast<AudioNoticeCode>(static_cast<std::uint8_t>(notice)));
  }
  return out;
}

std::optional<std::string> ServiceAudioPort::input_device() const {
  if (!service_.engine.input) return std::nullopt;
  return service_.engine.input->id;
}

std::optional<std::string> ServiceAudioPort::input_device_label() const {
  if (!service_.engine.input) return std::nullopt;
  return service_.engine.input->name;
}

void ServiceAudioPort::set_noise_gate(float dbfs) {
  service_.noise_gate_dbfs = dbfs;
  if (service_.analysis) service_.analysis->send(audio::AnalysisCommand{audio::AnalysisCommand::SetNoiseGate{dbfs}});
}

std::vector<pitch::PitchFrame> ServiceAudioPort::take_frames() {
  // The service's list keeps its reserved room for the next polls.
  std::vector<pitch::PitchFrame> out(service_.frames.begin(), service_.frames.end());
  service_.frames.clear();
  return out;
}

AudioCounters ServiceAudioPort::counters() const {
  AudioCounters out;
  if (service_.engine.shared) out.underruns = service_.engine.shared->underruns.load(std::memory_order_relaxed);
  // The service keeps no separate count of device xruns; the render underruns are what it sees.
  out.device_xruns = 0;
  if (service_.engine.capture_stats) {
    out.input_dropped = service_.engine.capture_stats->overrun_frames.load(std::memory_order_relaxed);
  }
  if (service_.analysis) out.analysis_dropped = service_.analysis->dropped_messages();
  return out;
}

ClockFitSums ServiceAudioPort::clock_fit() const {
  const auto& sums = service_.clock_sync.sums();
  return ClockFitSums{service_.clock_sync.window().size(), sums.x, sums.y, sums.xx, sums.xy};
}

std::optional<CaptureTiming> ServiceAudioPort::capture_timing() const {
  if (!service_.engine.capture_stats || !service_.engine.input_rate || !service_.last_pitch_time) return std::nullopt;
  return CaptureTiming{service_.engine.capture_stats->captured.load(std::memory_order_relaxed),
                       *service_.engine.input_rate, *service_.last_pitch_time};
}

AudioStarter service_audio_starter() {
  return [](const ProfileSettings& settings, Repaint repaint) -> std::expected<std::unique_ptr<AudioPort>, std::string> {
    auto started = audio::AudioService::start(settings, std::nullopt, std::move(repaint));
    if (!started) return std::unexpected(started.error().message());
    return std::make_unique<ServiceAudioPort>(std::move(*started));
  };
}

}  // namespace tarlumen::app
