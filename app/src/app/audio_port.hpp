// The running audio service as the App sees it: an AudioPort over AudioService, which is also
// the audio seam of a singing attempt, and the starter that opens the saved devices.
#pragma once

#include <utility>

#include "app/ports.hpp"
#include "audio/service.hpp"
#include "game/session_audio.hpp"

namespace tarlumen::app {

// Owns the service by value and forwards to its engine, analysis and clocks. One object serves
// both interfaces, so the App and a running attempt act on the same state, and what one drains or
// resets is gone for the other.
class ServiceAudioPort final : public AudioPort, public game::SessionAudio {
 public:
  explicit ServiceAudioPort(audio::AudioService service) : service_(std::move(service)) {}
  AudioPollResult poll() override;
  bool has_analysis() const override { return service_.analysis.has_value(); }
  // Differs from has_analysis() once the analysis has finished: that one stays true while the
  // object exists, this one turns false.
  bool analysis_running() const override { return service_.analysis && !service_.analysis->finished(); }
  std::optional<std::string> input_device() const override;
  std::optional<std::string> input_device_label() const override;
  // Returned without an optional, unlike the input: the engine holds an output entry at all times,
  // while its input may be absent.
  std::string output_device() const override { return service_.engine.output.id; }
  std::string output_device_label() const override { return service_.engine.output.name; }
  void set_noise_gate(float dbfs) override;
  float noise_gate() const override { return service_.noise_gate_dbfs; }
  // The stored pair is peak first, then dBFS, matching the member order of InputLevel.
  InputLevel level() const override { return {service_.level.first, service_.level.second}; }
  void stamp_level_view(std::chrono::steady_clock::time_point now) override { service_.frames_taken_at = now; }
  void set_bus_gain(tarlumen::audio::Bus bus, float gain) override { service_.engine.set_bus_gain(bus, gain); }
  void set_monitor(bool on) override { service_.engine.set_monitor(on); }
  bool monitoring_available() const override { return service_.engine.monitor_available; }
  void set_confidence(float threshold) override;
  std::vector<double> take_onsets() override;
  void set_onset_detection(bool on) override;
  AudioCounters counters() const override;
  ClockFitSums clock_fit() const override;
  std::optional<CaptureTiming> capture_timing() const override;
  // The pointer is this same object seen through its other base, so it is never null and must not
  // be used after the port is destroyed.
  game::SessionAudio* session_audio() override { return this; }
  void silence_outputs() override;

  // The session's seam.
  void take_frames(std::vector<pitch::PitchFrame>& into) override;
  void reset_song_timing() override;
  // The engine's rate, which reset_song_timing() and song_time_now() also work with.
  std::uint32_t output_rate() const override { return service_.engine.output_rate; }
  std::expected<void, tarlumen::audio::AudioError> load_file(const std::filesystem::path& path, double start_s,
                                                             tarlumen::audio::Bus bus) override {
    return service_.engine.load_file(path, start_s, bus);
  }
  // The clip is taken by value and moved on, so a caller that moves it in avoids copying the
  // samples.
  std::expected<void, tarlumen::audio::AudioError> load_clip(tarlumen::audio::AudioClip clip, double start_s,
                                                             tarlumen::audio::Bus bus) override {
    return service_.engine.load_clip(std::move(clip), start_s, bus);
  }
  // The length is in frames but the start is in seconds, so the caller has to convert between the
  // two. This goes straight to the transport, since silence has neither a file nor a clip to load.
  std::expected<void, tarlumen::audio::AudioError> load_silence(std::uint64_t frames, double start_s,
                                                                tarlumen::audio::Bus bus) override {
    return service_.engine.transport.load(tarlumen::audio::SourceSpec::silence(frames), start_s, bus);
  }
  void send(tarlumen::audio::RenderCommand command) override { service_.engine.transport.send(std::move(command)); }
  void unload() override { service_.engine.transport.unload(); }
  std::optional<game::SourceStatus> source_status() const override;
  std::uint64_t song_frame() const override;
  std::uint64_t underruns() const override;
  bool source_finished() const override;
  double song_time_now() override;
  // Takes a time on the capture clock, not the steady clock that song_time_now() reads, and passes
  // on an empty result when the clock sync has no answer.
  std::optional<double> song_time_at(double capture_s) const override {
    return service_.clock_sync.song_time_at(capture_s);
  }

  // The reference is valid only while the port lives, and changes made through it bypass the
  // methods above.
  audio::AudioService& service() { return service_; }

 private:
  audio::AudioService service_;
};

// What a singing attempt reads of this frame's poll.
game::SessionPoll session_poll(const AudioPollResult& poll);

// Starts AudioService with the profile's settings; its error's display text on failure.
AudioStarter service_audio_starter();

}  // namespace tarlumen::app
