// End to end over the real audio service on the fake device host: Enter on the focused start
// button prepares the attempt, and the game screen that opens takes it.
#include <gtest/gtest.h>

#include "app/audio_port.hpp"
#include "practice_fixtures.hpp"
#include "screens/game/game_screen.hpp"
#include "tarlumen/audio/device/fake_host.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app::screens::exercises {
namespace {

using app::testing::add_active_profile;
using app::testing::ScreenHarness;
namespace dev = tarlumen::audio::device;

// Builds a device for one direction. A capture device is mono with 16-bit integer samples and a
// playback device is stereo with 32-bit floats; both run at 48000 Hz. The id also forms the name,
// so "mic" becomes "Device mic".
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

TEST(ExercisesEndToEnd, EnterOnTheFocusedStartHandsTheExerciseToTheGameScreen) {
  // Declared before the harness, so it is destroyed after it. The audio service receives a plain
  // pointer from host.get(), and the host has to live at least as long as the service.
  auto host = std::make_shared<dev::FakeHost>();
  host->add_device(fake_device("spk", false));
  host->set_default(dev::Direction::Output, "spk");
  host->add_device(fake_device("mic", true));
  host->set_default(dev::Direction::Input, "mic");
  ScreenHarness h;
  h.start([&](AppDeps& deps, storage::Storage& s) {
    add_active_profile(s, storage::NoteRange{48, 67});
    // The lambda holds its own shared pointer to the host. It replaces the harness's usual audio
    // with the real service wrapped in a port, and turns a service error into the plain string
    // this seam returns.
    deps.start_audio = [host](const ProfileSettings& settings,
                              Repaint repaint) -> std::expected<std::unique_ptr<AudioPort>, std::string> {
      auto service = audio::AudioService::start(settings, std::nullopt, std::move(repaint), host.get());
      if (!service) return std::unexpected(service.error().message());
      return std::make_unique<ServiceAudioPort>(std::move(*service));
    };
  });
  // These two checks come first because a start without audio is refused, and the test would then
  // fail later with a less clear message.
  ASSERT_NE(h.app->audio, nullptr);
  ASSERT_NE(h.app->audio->session_audio(), nullptr);
  // Capturing begins after start-up, so the search for the start record covers just the frames
  // below.
  tarlumen::testing::LogCapture logs;
  h.open(ScreenId::Exercises);
  // The screen is drawn once before the key arrives. No click or Tab follows, so Enter works only
  // if the start button holds the focus from the beginning.
  h.frame();
  h.frame({}, {ui::Key::Enter});
  const log::Record started = logs.once("exercise started");
  EXPECT_EQ(started.field("source"), "exercises");
  EXPECT_FALSE(started.has_field("tonic")) << "Auto has no tonic to log";
  ASSERT_EQ(h.app->current_id(), ScreenId::Game);
  // The game screen took the prepared attempt: the exercise, on its way to playing.
  EXPECT_FALSE(h.app->handover.prepared.has_value());
  auto* game_screen = dynamic_cast<screens::game::GameScreen*>(h.app->current.screen.get());
  ASSERT_NE(game_screen, nullptr);
  ASSERT_TRUE(game_screen->session.has_value());
  const game::GameSession& session = *game_screen->session;
  // The target is a variant; holding Exercise shows that the session came from the handover and
  // not from a library song.
  EXPECT_TRUE(std::holds_alternative<game::SessionTarget::Exercise>(session.spec.target.value));
  EXPECT_TRUE(session.spec.ignore_octave);  // medium with the setting unset
  h.frames(5);
  // The test leaves open which state five frames reach, since that depends on the session's
  // timing. It rules out failure alone, and the toast check after it rules out a silent
  // notification.
  EXPECT_NE(game_screen->session->state, game::SessionState::Failed);
  EXPECT_TRUE(h.host->toasts.empty());
}

}  // namespace
}  // namespace tarlumen::app::screens::exercises
