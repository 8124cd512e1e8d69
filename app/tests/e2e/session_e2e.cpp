// One singing attempt end to end on the real audio engine with SDL's disk driver: the capture
// is read from SDL_DISKAUDIOFILEIN (a sung voice at one pitch throughout, so that the check
// does not depend on how capture and playback line up), the song is an UltraStar file of two
// phrases on MIDI 57 with a quiet tone as its MP3 (made with the ffmpeg command), and the
// session runs through the service's audio seam until it ends.
//   session_e2e on WORKDIR     sung on pitch (220 Hz): most notes pass, a high score
//   session_e2e sharp WORKDIR  sung four semitones sharp: hardly any note passes
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/audio_port.hpp"
#include "game/session.hpp"
#include "signals.hpp"
#include "tarlumen/formats/source.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tarlumen;
using app::game::GameSession;
using app::game::SessionState;

int failures = 0;

void check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    failures += 1;
  }
}

// Two phrases of four 0.5-s notes on MIDI 57 (UltraStar pitch -3), beats of 0.125 s, a 0.5-s gap.
void write_song(const fs::path& dir) {
  std::ofstream out(dir / "song.txt");
  out << "#TITLE:Session check\n#ARTIST:Tarlumen\n#MP3:song.mp3\n#BPM:120\n#GAP:500\n";
  for (int beat : {0, 4, 8, 12}) out << ": " << beat << " 4 -3 la\n";
  out << "- 18\n";
  for (int beat : {20, 24, 28, 32}) out << ": " << beat << " 4 -3 la\n";
  out << "E\n";
}

bool write_mp3(const fs::path& file) {
  const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=330:duration=6 "
                              "-af volume=0.05 -ar 48000 -ac 2 '" + file.string() + "'";
  return std::system(command.c_str()) == 0 && fs::exists(file);
}

void write_capture(const char* path, double hz) {
  const pitch::signals::VoiceShape shape{.vibrato_cents = 30, .jitter = 0.002, .amplitude = 0.5};
  const std::vector<float> voice = pitch::signals::voice(hz, 48000 * 20, shape);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(voice.data()), static_cast<std::streamsize>(voice.size() * sizeof(float)));
}

int run(bool on_pitch, const fs::path& work) {
  const char* capture = std::getenv("SDL_DISKAUDIOFILEIN");
  if (capture == nullptr) {
    std::fprintf(stderr, "FAIL: SDL_DISKAUDIOFILEIN is not set\n");
    return 1;
  }
  write_capture(capture, on_pitch ? 220.0 : 220.0 * std::exp2(4.0 / 12.0));
  write_song(work);
  if (!write_mp3(work / "song.mp3")) {
    std::fprintf(stderr, "FAIL: ffmpeg could not write the song's MP3\n");
    return 1;
  }
  auto song = formats::source::load_song(work / "song.txt");
  if (!song) {
    std::fprintf(stderr, "FAIL: %s\n", song.error().message().c_str());
    return 1;
  }

  tarlumen::testing::LogCapture logs(false);
  auto service = app::audio::AudioService::start(app::ProfileSettings{}, std::nullopt, {});
  if (!service) {
    std::fprintf(stderr, "FAIL: %s\n", service.error().message().c_str());
    return 1;
  }
  app::ServiceAudioPort port(std::move(*service));
  app::game::SessionAudio& audio = *port.session_audio();
  app::game::SessionSpec spec{app::game::SessionTarget::song(std::make_shared<const core::Song>(std::move(*song)), 1),
                              0.0, false, core::Difficulty::Medium};
  GameSession session = GameSession::create(std::move(spec), 0);
  if (!session.load_source(audio)) {
    std::fprintf(stderr, "FAIL: the session source did not load\n");
    return 1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (session.state != SessionState::Ended && session.state != SessionState::Failed &&
         std::chrono::steady_clock::now() < deadline) {
    session.tick(audio, app::session_poll(port.poll()));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  check(session.state == SessionState::Ended, std::string("the attempt ended, state ") +
                                                  std::string(app::game::session_state_name(session.state)));
  if (!session.result) return 1;
  const scoring::SessionResult& r = *session.result;
  const double passed = r.notes_scored > 0 ? static_cast<double>(r.notes_passed) / r.notes_scored : 0.0;
  const double unmapped = session.frames_total > 0 ? static_cast<double>(session.frames_without_song_time) /
                                                         static_cast<double>(session.frames_total)
                                                   : 1.0;
  std::fprintf(stderr, "score %u, notes %u of %u passed, frames %llu, without song time %llu, active %.2f s\n",
               r.score, r.notes_passed, r.notes_scored, static_cast<unsigned long long>(session.frames_total),
               static_cast<unsigned long long>(session.frames_without_song_time), session.active_s);
  check(r.notes_scored == 8, "eight scored notes");
  if (on_pitch) {
    check(passed >= 0.8, "at least 80 % of the notes passed");
    check(r.score > 7000, "a score above 7000");
  } else {
    check(passed <= 0.2, "at most 20 % of the notes passed four semitones sharp");
  }
  check(unmapped < 0.05, "fewer than 5 % of the frames without song time");
  check(session.frames_total > 300, "the frames of the whole song were judged");
  check(logs.count("session started") == 1, "\"session started\" logged once");
  check(logs.count("session finished") == 1, "\"session finished\" logged once");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  const fs::path work = argv[2];
  fs::create_directories(work);
  if (mode != "on" && mode != "sharp") return 2;
  const int rc = run(mode == "on", work);
  return rc != 0 ? rc : (failures == 0 ? 0 : 1);
}
