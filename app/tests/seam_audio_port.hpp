// An audio service whose singing-attempt seam is a scripted FakeSessionAudio, for the game
// screen's tests and pictures.
#pragma once

#include <memory>
#include <utility>

#include "fake_session_audio.hpp"
#include "tarlumen/app_testing/fake_audio_port.hpp"

namespace tarlumen::app::testing {

// The fake audio service whose attempts play through `seam`; the state keeps the seam alive.
inline std::shared_ptr<FakeAudioState> seam_audio_state(std::shared_ptr<FakeSessionAudio> seam) {
  auto state = std::make_shared<FakeAudioState>();
  state->session = seam.get();
  state->held_session = std::move(seam);
  return state;
}

inline std::unique_ptr<FakeAudioPort> seam_audio_port(std::shared_ptr<FakeSessionAudio> seam) {
  return std::make_unique<FakeAudioPort>(seam_audio_state(std::move(seam)));
}

// Starts a fake audio service over `seam`.
inline AudioStarter seam_audio_starter(std::shared_ptr<FakeSessionAudio> seam) {
  return fake_audio_starter(seam_audio_state(std::move(seam)));
}

}  // namespace tarlumen::app::testing
