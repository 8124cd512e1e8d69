// An audio service without devices: what it reports is whatever the test sets in its state,
// and what the App asks of it is recorded there.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ports.hpp"

namespace tarlumen::app::testing {

struct FakeAudioState {
  bool has_analysis = true;
  bool analysis_running = true;
  std::optional<std::string> input = "sdl:Mic";
  std::string output = "sdl:Speakers";
  // The devices' names; without one the id stands for it.
  std::optional<std::string> input_name;
  std::optional<std::string> output_name;
  InputLevel level;
  float noise_gate = -50.0F;
  std::vector<AudioNoticeCode> notices;  // handed out by the next poll
  std::vector<pitch::PitchFrame> frames;  // the pitch-frame history, taken whole
  AudioCounters counters;
  ClockFitSums fit;
  std::optional<CaptureTiming> timing;
  game::SessionAudio* session = nullptr;  // what attempts play through; none by default
  std::shared_ptr<game::SessionAudio> held_session;  // keeps `session` alive where the state owns it
  std::optional<std::string> start_error;  // the starter fails with it
  std::vector<double> onsets;              // onset capture times, taken by the clap test
  std::vector<bool> onset_switches;        // the onset detector switched on or off, in order
  // Recorded.
  int starts = 0;
  int silenced = 0;  // silence_outputs calls
  std::vector<float> gates;
  std::vector<std::chrono::steady_clock::time_point> level_views;
  bool monitoring_available = false;
  std::vector<std::pair<tarlumen::audio::Bus, float>> bus_gains;  // in call order
  std::vector<bool> monitor_switches;
  std::vector<float> confidences;
};

class FakeAudioPort final : public AudioPort {
 public:
  explicit FakeAudioPort(std::shared_ptr<FakeAudioState> state = std::make_shared<FakeAudioState>())
      : s_(std::move(state)) {}
  AudioPollResult poll() override {
    AudioPollResult result;
    result.notices = std::exchange(s_->notices, {});
    return result;
  }
  bool has_analysis() const override { return s_->has_analysis; }
  bool analysis_running() const override { return s_->analysis_running; }
  std::optional<std::string> input_device() const override { return s_->input; }
  std::string output_device() const override { return s_->output; }
  std::optional<std::string> input_device_label() const override {
    return s_->input && s_->input_name ? s_->input_name : s_->input;
  }
  std::string output_device_label() const override { return s_->output_name.value_or(s_->output); }
  void set_noise_gate(float dbfs) override {
    s_->gates.push_back(dbfs);
    s_->noise_gate = dbfs;
  }
  float noise_gate() const override { return s_->noise_gate; }
  InputLevel level() const override { return s_->level; }
  void stamp_level_view(std::chrono::steady_clock::time_point now) override { s_->level_views.push_back(now); }
  void take_frames(std::vector<pitch::PitchFrame>& into) override {
    into.assign(s_->frames.begin(), s_->frames.end());
    s_->frames.clear();
  }
  void set_bus_gain(tarlumen::audio::Bus bus, float gain) override { s_->bus_gains.emplace_back(bus, gain); }
  void set_monitor(bool on) override { s_->monitor_switches.push_back(on); }
  bool monitoring_available() const override { return s_->monitoring_available; }
  void set_confidence(float threshold) override { s_->confidences.push_back(threshold); }
  std::vector<double> take_onsets() override { return std::exchange(s_->onsets, {}); }
  void set_onset_detection(bool on) override { s_->onset_switches.push_back(on); }
  AudioCounters counters() const override { return s_->counters; }
  ClockFitSums clock_fit() const override { return s_->fit; }
  std::optional<CaptureTiming> capture_timing() const override { return s_->timing; }
  void silence_outputs() override { ++s_->silenced; }
  game::SessionAudio* session_audio() override { return s_->session; }

  FakeAudioState& state() { return *s_; }

 private:
  std::shared_ptr<FakeAudioState> s_;
};

// A state whose input and output carry the names a user reads in the pictures.
inline std::shared_ptr<FakeAudioState> named_audio_state() {
  auto state = std::make_shared<FakeAudioState>();
  state->input = "USB Microphone";
  state->output = "Speakers";
  return state;
}

// Starts a FakeAudioPort over `state`, or fails with its start_error.
inline AudioStarter fake_audio_starter(std::shared_ptr<FakeAudioState> state) {
  return [state](const ProfileSettings&, Repaint) -> std::expected<std::unique_ptr<AudioPort>, std::string> {
    ++state->starts;
    if (state->start_error) return std::unexpected(*state->start_error);
    return std::make_unique<FakeAudioPort>(state);
  };
}

}  // namespace tarlumen::app::testing
