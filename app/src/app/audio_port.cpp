// Translates between the audio service's own types and what the App reads each frame.
#include "app/audio_port.hpp"

#include <algorithm>

namespace tarlumen::app {

// Notices keep their order and any repeats. The cast goes by number alone, so both enums must list
// their values in the same order: a service notice with value 1 becomes SourceFailed.
AudioPollResult ServiceAudioPort::poll() {
  audio::AudioPollResult polled = service_.poll();
  AudioPollResult out;
  for (const audio::AudioNotice notice : polled.notices) {
    out.notices.push_back(static_cast<AudioNoticeCode>(static_cast<std::uint8_t>(notice)));
  }
  out.source_ready = polled.source_ready;
  out.started = polled.started;
  out.finished = polled.finished;
  return out;
}

// Other notices are ignored here and repeats collapse into one flag. The braces fill SessionPoll
// by position, source failure before stream failure, the reverse of the enum's order; swapping two
// of these bools would still compile.
game::SessionPoll session_poll(const AudioPollResult& poll) {
  const auto has = [&](AudioNoticeCode code) {
    return std::find(poll.notices.begin(), poll.notices.end(), code) != poll.notices.end();
  };
  return {has(AudioNoticeCode::SourceFailed), has(AudioNoticeCode::StreamFailed), poll.source_ready, poll.started,
          poll.finished};
}

// Copying with assign reuses the room `into` already has, and the history is emptied afterwards so
// no frame is handed out twice. The stamp is the same field stamp_level_view() writes, so taking
// frames also counts as watching the level.
void ServiceAudioPort::take_frames(std::vector<pitch::PitchFrame>& into) {
  into.assign(service_.frames.begin(), service_.frames.end());
  service_.frames.clear();
  service_.frames_taken_at = std::chrono::steady_clock::now();
}

// The rate is clamped so that the new timeline gets at least 1: an output rate of 0 gives 1, while
// 48000 stays 48000.
void ServiceAudioPort::reset_song_timing() {
  service_.clock_sync.timeline() = tarlumen::audio::TransportTimeline(std::max<std::uint32_t>(output_rate(), 1));
  service_.song_clock.reset();
}

// No value means that nothing is loaded; a source that is still buffering gives a value whose
// ready flag is false.
std::optional<game::SourceStatus> ServiceAudioPort::source_status() const {
  const tarlumen::audio::LoadedSource* source = service_.engine.transport.loaded();
  if (source == nullptr) return std::nullopt;
  // The feeder delivers every source at the output rate.
  return game::SourceStatus{source->feeder.ready(), source->feeder.length(), service_.engine.transport.output_rate()};
}

// The relaxed load guarantees only this one number; it gives no ordering against the other shared
// counters read nearby.
std::uint64_t ServiceAudioPort::song_frame() const {
  return service_.engine.shared ? service_.engine.shared->song_frame.load(std::memory_order_relaxed) : 0;
}

std::uint64_t ServiceAudioPort::underruns() const {
  return service_.engine.shared ? service_.engine.shared->underruns.load(std::memory_order_relaxed) : 0;
}

bool ServiceAudioPort::source_finished() const {
  return service_.engine.shared && service_.engine.shared->finished.load(std::memory_order_relaxed);
}

// Takes its own time point at the call rather than one from the start of the frame. Without the
// engine's shared state the song time is 0.
double ServiceAudioPort::song_time_now() {
  if (!service_.engine.shared) return 0.0;
  return service_.song_clock.now(*service_.engine.shared, service_.engine.output_rate, std::chrono::steady_clock::now());
}

// Gives the device's id; input_device_label() gives its display name from the same open input.
std::optional<std::string> ServiceAudioPort::input_device() const {
  if (!service_.engine.input) return std::nullopt;
  return service_.engine.input->id;
}

std::optional<std::string> ServiceAudioPort::input_device_label() const {
  if (!service_.engine.input) return std::nullopt;
  return service_.engine.input->name;
}

// The value is stored before the check, so noise_gate() reports it even when there is no analysis
// to send it to.
void ServiceAudioPort::set_noise_gate(float dbfs) {
  service_.noise_gate_dbfs = dbfs;
  if (service_.analysis) service_.analysis->send(audio::AnalysisCommand{audio::AnalysisCommand::SetNoiseGate{dbfs}});
}

void ServiceAudioPort::silence_outputs() {
  using tarlumen::audio::Bus;
  // The buses are written out by name, so one that is not in this list keeps its gain.
  for (const Bus bus : {Bus::Music, Bus::Voice, Bus::Metronome, Bus::Effects}) service_.engine.set_bus_gain(bus, 0.0F);
  service_.engine.set_monitor(false);
}

// Only the first half of each stored pair, the capture time, is returned; the second is dropped
// when the list is cleared.
std::vector<double> ServiceAudioPort::take_onsets() {
  std::vector<double> times;
  times.reserve(service_.onsets.size());
  for (const auto& onset : service_.onsets) times.push_back(onset.first);
  service_.onsets.clear();
  return times;
}

// Without an analysis the request is dropped and nothing is remembered, unlike the noise gate.
void ServiceAudioPort::set_onset_detection(bool on) {
  if (service_.analysis) service_.analysis->send(audio::AnalysisCommand{audio::AnalysisCommand::SetOnsets{on}});
}

// A counter whose source is absent stays 0, so 0 can also mean not measured. The units differ:
// input_dropped counts frames, analysis_dropped counts messages.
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

// These sums are enough for a least-squares slope, (n*sxy - sx*sy) / (n*sxx - sx*sx). The points
// (0,0) and (1,2) give n=2, sx=1, sy=2, sxx=1, sxy=2 and a slope of 2.
ClockFitSums ServiceAudioPort::clock_fit() const {
  const auto& sums = service_.clock_sync.sums();
  return ClockFitSums{service_.clock_sync.window().size(), sums.x, sums.y, sums.xx, sums.xy};
}

std::optional<CaptureTiming> ServiceAudioPort::capture_timing() const {
  // All three must be present, because the lines below dereference them without another check.
  if (!service_.engine.capture_stats || !service_.engine.input_rate || !service_.last_pitch_time) return std::nullopt;
  return CaptureTiming{service_.engine.capture_stats->captured.load(std::memory_order_relaxed),
                       *service_.engine.input_rate, *service_.last_pitch_time};
}

AudioStarter service_audio_starter() {
  return [](const ProfileSettings& settings, Repaint repaint) -> std::expected<std::unique_ptr<AudioPort>, std::string> {
    // The started service is moved into the port, which then owns it; on failure only the message
    // text survives, not the error's type.
    auto started = audio::AudioService::start(settings, std::nullopt, std::move(repaint));
    if (!started) return std::unexpected(started.error().message());
    return std::make_unique<ServiceAudioPort>(std::move(*started));
  };
}

}  // namespace tarlumen::app
