// End to end over the real audio service on the fake device host: Enter on the focused start
// button prepares the attempt and opens the game screen.
#include <gtest/gtest.h>

#include "app/audio_port.hpp"
#include "practice_fixtures.hpp"
#include "tarlumen/audio/device/fake_host.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app::exercises {
namespace {

using app::testing::add_active_profile;
using app::testing::ScreenHarness;
namespace dev = tarlumen::audio::device;

dev::FakeDeviceSpec fake_device(std::string id, bool capture) {
  dev::FakeDeviceSpec s;
  s.id = id;
  s.name = "Device " + id;
  s.render = !capture;
  s.capture = capture;
  s.config = dev::DeviceConfig{static_cast<std::uint16_t>(capture ? 1 : 2), 48000, std::nullopt,
                               capture ? dev::SampleFormat::I16 : dev::SampleFormat::F32};
  return s;
}

TEST(ExercisesEndToEnd, EnterOnTheFocusedStartOpensTheGameWithThePreparedSession) {
  auto host = std::make_shared<dev::FakeHost>();
  host->add_device(fake_device("spk", false));
  host->set_default(dev::Direction::Output, "spk");
  host->add_device(fake_device("mic", true));
  host->set_default(dev::Direction::Input, "mic");
  ScreenHarness h;
  h.start([&](AppDeps& deps, storage::Storage& s) {
    add_active_profile(s, storage::NoteRange{48, 67});
    deps.start_audio = [host](const ProfileSettings& settings,
                              Repaint repaint) -> std::expected<std::unique_ptr<AudioPort>, std::string> {
      auto service = audio::AudioService::start(settings, std::nullopt, std::move(repaint), host.get());
      if (!service) return std::unexpected(service.error().message());
      return std::make_unique<ServiceAudioPort>(std::move(*service));
    };
  });
  ASSERT_NE(h.app->audio, nullptr);
  ASSERT_NE(h.app->audio->session_audio(), nullptr);
  tarlumen::testing::LogCapture logs;
  h.open(ScreenId::Exercises);
  h.frame();
  h.frame({}, {ui::Key::Enter});
  EXPECT_EQ(logs.once("exercise started").field("source"), "exercises");
  EXPECT_EQ(h.app->current_id(), ScreenId::Game);
  // Until the game screen takes it, the attempt waits in the App's slot, loading its cues.
  ASSERT_TRUE(h.app->prepared_session.has_value());
  EXPECT_EQ(h.app->prepared_session->state, game::SessionState::LoadingSource);
  EXPECT_TRUE(h.host->toasts.empty());
}

}  // namespace
}  // namespace tarlumen::app::exercises
