// The game screen on a real (hidden) window in every theme, both languages and two sizes:
// loading, running with a trail and popups, the pause menu, the quit confirmation, the
// latency page and the failure panel. The pictures are saved to be looked at; a few pixels
// are probed (the now-mark, the darkened backdrop).
#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "seam_audio_port.hpp"
#include "app_window_support.hpp"
#include "gallery_support.hpp"
#include "screens/game/game_screen.hpp"
#include "app/app_window.hpp"
#include "signals.hpp"
#include "tarlumen/pitch/analyzer.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "theme/palette.hpp"

namespace tarlumen::app {
namespace {

using screens::game::GameScreen;
using game::GameSession;
using screens::game::PauseAction;
using game::SessionState;
using scoring::PhraseGrade;
using scoring::PitchGrade;


enum class Scene { Loading, Running, Menu, ConfirmQuit, Latency, Failed };
constexpr const char* kSceneNames[] = {"loading", "running", "menu", "confirm", "latency", "failed"};

constexpr std::uint8_t kPicturePitches[] = {57, 57, 64, 64, 66, 66, 64};

std::shared_ptr<const core::Song> picture_song() {
  const char* words[] = {"Twin", "kle", " twin", "kle", " lit", "tle", " star"};
  const std::uint8_t* pitches = kPicturePitches;
  std::vector<core::Phrase> phrases;
  for (int p = 0; p < 4; ++p) {
    std::vector<core::Note> notes;
    for (int i = 0; i < 7; ++i) {
      notes.push_back({words[i], p * 4.0 + i * 0.5, 0.45, i == 6 ? core::NoteKind::Golden : core::NoteKind::Normal,
                       pitches[i]});
    }
    phrases.push_back(core::Phrase::create(std::move(notes)).value());
  }
  std::vector<core::Track> tracks;
  tracks.push_back(core::Track::create(std::move(phrases)).value());
  core::SongMeta meta;
  meta.title = "Twinkle, Twinkle, Little Star";
  meta.artist = "Traditional";
  return std::make_shared<const core::Song>(core::Song::create(std::move(meta), {}, std::move(tracks)).value());
}

GameSession scene_session(Scene scene, testing::FakeSessionAudio& seam) {
  GameSession s = GameSession::create(
      {game::SessionTarget::song(picture_song(), 1), 40.0, false, core::Difficulty::Medium}, 1000);
  EXPECT_TRUE(s.load_source(seam).has_value());
  if (scene == Scene::Loading) return s;
  s.state = SessionState::Running;
  // Sung on pitch up to now, so the header shows a live score, combo and accuracy.
  for (int i = 0; i < 280; ++i) {
    const double t = i * 0.02;
    const int note = static_cast<int>(std::fmod(t, 4.0) / 0.5);
    const bool voiced = note < 7 && std::fmod(t, 0.5) < 0.45;
    (void)s.scorer.judge(t, voiced ? std::optional<float>(kPicturePitches[note]) : std::nullopt);
  }
  seam.now = 5.6;
  s.last_song_time_s = 5.6;
  // A trail over the last two seconds in every grade.
  const PitchGrade grades[] = {PitchGrade::Hit, PitchGrade::Near, PitchGrade::Off, PitchGrade::NoTarget};
  for (int i = 0; i < 160; ++i) {
    const double t = 4.0 + i * 0.01;
    const float target = t < 4.5 ? 57.0F : 64.0F;
    s.trail.push_back({true, target + 0.8F * std::sin(static_cast<float>(i) * 0.2F), true, target,
                       grades[(i / 40) % 4], 0.0F, t});
  }
  s.popups.push_back({4.7, PhraseGrade::Miss});
  s.popups.push_back({5.0, PhraseGrade::Good});
  s.popups.push_back({5.4, PhraseGrade::Perfect});
  if (scene == Scene::Failed) s.fail(game::StartFailure::SourceFailed);
  return s;
}

shell::RgbaImage render(Scene scene, Theme theme, Language lang, const gallery_test::PictureSize& size,
                        const std::string& png) {
  auto seam = std::make_shared<testing::FakeSessionAudio>();
  auto opened = gallery_test::open_app_window({}, {.start_audio = testing::seam_audio_starter(seam)});
  if (!opened) return {};
  App& app = opened->app();
  app.settings.theme = theme;
  app.settings.lang = lang;
  app.settings.ui_scale = size.ui_scale;
  app.audio_status.restart_requested = false;
  app.audio = testing::seam_audio_port(seam);
  auto screen = GameScreen::create(scene_session(scene, *seam), 1.0);
  if (scene == Scene::Menu || scene == Scene::ConfirmQuit || scene == Scene::Latency) {
    screen->pause_menu(PauseAction::Pause, app);
  }
  if (scene == Scene::ConfirmQuit) screen->pause_menu(PauseAction::OpenQuitConfirm, app);
  if (scene == Scene::Latency) screen->pause_menu(PauseAction::OpenLatency, app);
  app.current = ScreenEntry{ScreenId::Game, 0, std::move(screen)};
  return opened->render(size.width, size.height, 4, png);
}

TEST(GameWindow, EveryScenePaintsInEachThemeLanguageAndSize) {
  if (!gallery_test::has_display()) return;
  const std::pair<Theme, const char*> themes[] = {
      {Theme::Dark, "dark"}, {Theme::Light, "light"}, {Theme::HighContrast, "contrast"}};
  const std::pair<Language, const char*> langs[] = {{Language::En, "en"}, {Language::Ru, "ru"}};
  for (const auto& [theme, theme_name] : themes) {
    const theme::Palette palette = theme::Palette::for_theme(theme);
    for (const auto& [lang, lang_name] : langs) {
      for (const gallery_test::PictureSize& size : gallery_test::kPictureSizes) {
        const int w = size.width;
        const int h = size.height;
        for (int s = 0; s < 6; ++s) {
          const std::string png = std::string(TARLUMEN_APP_PNG_DIR) + "/game_" + theme_name + "_" + lang_name + "_" +
                                  size.name + "_" + kSceneNames[s] + ".png";
          const auto image = render(static_cast<Scene>(s), theme, lang, size, png);
          ASSERT_EQ(image.width, w) << png;
          // The pixel probes below are in logical px of the unscaled window.
          if (size.ui_scale != 1.0F) continue;
          if (static_cast<Scene>(s) == Scene::Running) {
            // The now-mark above the lane: the lane starts 101 px into the block, which is
            // inset by 8 + 16 px, the block's top below the 64-px header and 12 px spacing.
            const float lane_left = 8.0F + 16.0F + 101.0F;
            const float lane_right = static_cast<float>(w) - 8.0F - 16.0F - 1.0F;
            const float now_x = lane_left + (lane_right - lane_left) * 0.25F;
            gallery_test::expect_colour(image, {std::floor(now_x), 8.0F + 8.0F + 64.0F + 12.0F + 5.0F},
                                        palette.success, 40, "now-mark");
          }
          if (static_cast<Scene>(s) == Scene::Menu) {
            // The corner pixel is the background darkened by the backdrop (alpha 100 of 255).
            const auto dark = [](std::uint8_t c) {
              return static_cast<std::uint8_t>(std::lround(c * (155.0 / 255.0)));
            };
            gallery_test::expect_colour(image, 2, static_cast<int>(h) - 2,
                                        {dark(palette.bg.r), dark(palette.bg.g), dark(palette.bg.b), 255}, 6,
                                        "backdrop");
          }
        }
      }
    }
  }
}

// A song sung by a voice that holds each note and fades out in 15 ms, through the
// analyzer as the game sets it up and the session's judging, with the octave ignored: every
// voiced trail point lies on the note sounding then (no strokes falling off the ends of the
// notes, no stray dots), and the picture is saved for a look.
TEST(GameWindow, AHeldVoiceFadingOutLeavesATrailOnItsNotes) {
  if (!gallery_test::has_display()) return;
  constexpr double kRate = 48000.0;
  // Pitches whose notes came out with a fault at an end or a start.
  constexpr std::uint8_t kPitches[] = {56, 60, 61, 56, 60, 61, 57, 64};
  std::vector<core::Note> notes;
  for (std::size_t i = 0; i < std::size(kPitches); ++i) {
    notes.push_back({"la", 0.3 + static_cast<double>(i) * 0.85, 0.6, core::NoteKind::Normal, kPitches[i]});
  }
  std::vector<core::Track> tracks;
  tracks.push_back(core::Track::create({core::Phrase::create(std::vector<core::Note>(notes)).value()}).value());
  const auto song = std::make_shared<const core::Song>(core::Song::create({}, {}, std::move(tracks)).value());
  const pitch::signals::VoiceShape shape{.vibrato_cents = 30, .jitter = 0.002, .amplitude = 0.5};
  std::vector<float> voice(static_cast<std::size_t>(7.5 * kRate));
  std::mt19937 rng(5);
  std::normal_distribution<float> room(0.0F, 0.001F);  // quiet room noise, -60 dBFS
  for (float& s : voice) s = room(rng);
  for (const core::Note& n : notes) {
    const auto first = static_cast<std::size_t>(n.start * kRate);
    std::vector<float> tone = pitch::signals::voice(440.0 * std::exp2((n.midi - 69) / 12.0),
                                                    static_cast<std::size_t>(n.duration * kRate), shape);
    const std::size_t fade_in = 960;
    const std::size_t fade_out = 720;  // 15 ms
    for (std::size_t i = 0; i < tone.size(); ++i) {
      float gain = 1.0F;
      if (i < fade_in) gain = static_cast<float>(i) / fade_in;
      if (i + fade_out >= tone.size()) gain = static_cast<float>(tone.size() - 1 - i) / fade_out;
      if (first + i < voice.size()) voice[first + i] += gain * tone[i];
    }
  }

  auto seam = std::make_shared<testing::FakeSessionAudio>();
  GameSession s = GameSession::create({game::SessionTarget::song(song, 1), 0.0, true, core::Difficulty::Medium}, 1000);
  ASSERT_TRUE(s.load_source(*seam).has_value());
  s.state = SessionState::Running;
  auto detector = pitch::detector::create(pitch::DetectorAlgorithm::Mpm, pitch::DetectorConfig{});
  ASSERT_TRUE(detector.has_value());
  pitch::Analyzer analyzer(std::move(*detector), {.hop = 480, .noise_gate_dbfs = -50.0F, .confidence_threshold = 0.6F,
                                                 .smoothing = true});
  for (std::size_t i = 0; i < voice.size(); i += 480) {
    analyzer.process(std::span<const float>(voice).subspan(i, std::min<std::size_t>(480, voice.size() - i)),
                     [&](const pitch::PitchFrame& f) { (void)s.judge_frame(f, f.time_s); });
  }
  int voiced = 0;
  for (const scoring::TrailPoint& p : s.trail) {
    if (!p.voiced) continue;
    ++voiced;
    const auto on = std::find_if(notes.begin(), notes.end(), [&](const core::Note& n) {
      return p.time_s >= n.start - 0.005 && p.time_s <= n.start + n.duration + 0.005;
    });
    if (on == notes.end()) {
      ADD_FAILURE() << "a point between the notes at " << p.time_s;
      continue;
    }
    EXPECT_NEAR(p.sung_midi, on->midi, 0.7F) << "at " << p.time_s;
  }
  EXPECT_GT(voiced, 400);

  seam->now = 7.0;
  s.last_song_time_s = 7.0;
  auto opened = gallery_test::open_app_window({}, {.start_audio = testing::seam_audio_starter(seam)});
  ASSERT_TRUE(opened);
  App& app = opened->app();
  app.settings.lang = Language::En;
  app.audio_status.restart_requested = false;
  app.audio = testing::seam_audio_port(seam);
  app.current = ScreenEntry{ScreenId::Game, 0, GameScreen::create(std::move(s), 1.0)};
  const auto image = opened->render(1280, 720, 4, std::string(TARLUMEN_APP_PNG_DIR) + "/game_sung_trail.png");
  EXPECT_EQ(image.width, 1280);
}

}  // namespace
}  // namespace tarlumen::app
