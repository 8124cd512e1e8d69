// An audio service whose singing-attempt seam is a scripted FakeSessionAudio, for the game
// screen's tests and pictures.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/ports.hpp"
#include "fake_session_audio.hpp"

namespace tarlumen::app::testing {

class SeamAudioPort final : public AudioPort {
 public:
  explicit SeamAudioPort(std::shared_ptr<FakeSessionAudio> seam) : seam_(std::move(seam)) {}
  AudioPollResult poll() override { return {}; }
  bool has_analysis() const override { return true; }
  bool analysis_running() const override { return true; }
  std::optional<std::string> input_device() const override { return "sdl:Mic"; }
  std::string output_device() const override { return "sdl:Speakers"; }
  void set_noise_gate(float) override {}
  AudioCounters counters() const override { return {}; }
  ClockFitSums clock_fit() const override { return {}; }
  std::optional<CaptureTiming> capture_timing() const override { return std::nullopt; }
  game::SessionAudio* session_audio() override { return seam_.get(); }

 private:
  std::shared_ptr<FakeSessionAudio> seam_;
};

// Starts a SeamAudioPort over `seam`.
inline AudioStarter seam_audio_starter(std::shared_ptr<FakeSessionAudio> seam) {
  return [seam](const ProfileSettings&, Repaint) -> std::expected<std::unique_ptr<AudioPort>, std::string> {
    return std::make_unique<SeamAudioPort>(seam);
  };
}

}  // namespace tarlumen::app::testing
