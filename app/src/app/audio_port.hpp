// The running audio service as the App sees it: an AudioPort over AudioService, and the
// starter that opens the saved devices.
#pragma once

#include "app/ports.hpp"
#include "audio/service.hpp"

namespace tarlumen::app {

class ServiceAudioPort final : public AudioPort {
 public:
  explicit ServiceAudioPort(audio::AudioService service) : service_(std::move(service)) {}
  AudioPollResult poll() override;
  bool has_analysis() const override { return service_.analysis.has_value(); }
  bool analysis_running() const override { return service_.analysis && !service_.analysis->finished(); }
  std::optional<std::string> input_device() const override;
  std::optional<std::string> input_device_label() const override;
  std::string output_device() const override { return service_.engine.output.id; }
  void set_noise_gate(float dbfs) override;
  float noise_gate() const override { return service_.noise_gate_dbfs; }
  InputLevel level() const override { return {service_.level.first, service_.level.second}; }
  void stamp_level_view(std::chrono::steady_clock::time_point now) override { service_.frames_taken_at = now; }
  std::vector<pitch::PitchFrame> take_frames() override;
  AudioCounters counters() const override;
  ClockFitSums clock_fit() const override;
  std::optional<CaptureTiming> capture_timing() const override;

  audio::AudioService& service() { return service_; }

 private:
  audio::AudioService service_;
};

// Starts AudioService with the profile's settings; its error's display text on failure.
AudioStarter service_audio_starter();

}  // namespace tarlumen::app
