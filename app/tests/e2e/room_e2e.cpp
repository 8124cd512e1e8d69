// Singing with the song playing aloud, end to end on the fake audio host: the engine renders the
// song's backing, a room brings it back into the microphone 20 or 60 ms later, low-passed and
// 6 dB down, and a singer sings the song's notes on top (at the backing's level, so the leak is 6 dB
// under the voice). The real analysis thread and the game session judge it. The same voice is
// sung without the room, then with the room and the echo canceller, then with the room and
// without it.
//   room_e2e WORKDIR    passes when the score with the room and the canceller is within 10 %
//                       of the score without the room
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/audio_port.hpp"
#include "game/session.hpp"
#include "tarlumen/audio/device/fake_host.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/formats/source.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace {

namespace fs = std::filesystem;
namespace dev = tarlumen::audio::device;
using namespace tarlumen;
using app::game::GameSession;
using app::game::SessionState;

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kBlock = 480;  // 10 ms, one analysis hop
constexpr float kRoomGain = 0.5f;  // 6 dB down
// How far the newest pitch frame's time may trail the captured input: the analysis window
// (2048 samples) and a hop, with room to spare.
constexpr double kAnalysisLagS = 0.1;

// The melody: eight notes of one second (UltraStar pitch = MIDI - 60), after a 0.5-s gap.
constexpr int kMelody[] = {57, 60, 62, 64, 65, 64, 62, 60};

void write_song(const fs::path& dir) {
  std::ofstream out(dir / "song.txt");
  out << "#TITLE:Room check\n#ARTIST:Tarlumen\n#MP3:song.mp3\n#BPM:120\n#GAP:500\n";
  for (int i = 0; i < 8; ++i) {
    if (i == 4) out << "- " << 8 * i - 1 << "\n";
    out << ": " << 8 * i << " 7 " << kMelody[i] - 60 << " la\n";
  }
  out << "E\n";
}

// The backing: a plucked bass on G2 (98 Hz) and a G major chord, about -20 dBFS, the same on
// both sides; what a detector takes for the voice when it leaks.
bool write_mp3(const fs::path& file) {
  const std::string bass = "0.22*(sin(2*PI*98*t)+0.5*sin(4*PI*98*t)+0.33*sin(6*PI*98*t))*(0.4+0.6*exp(-6*mod(t,0.5)))";
  const std::string chord = "0.05*(sin(2*PI*196*t)+sin(2*PI*246.94*t)+sin(2*PI*293.66*t)+0.6*sin(2*PI*392*t))";
  const std::string expr = bass + "+" + chord;
  const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i \"aevalsrc='" + expr + "|" + expr +
                              "':s=48000:d=10\" -ar 48000 -ac 2 '" + file.string() + "'";
  return std::system(command.c_str()) == 0 && fs::exists(file);
}

// The singer: the note sounding at song time t, sung with vibrato, a slowly wandering period
// (a voice is never a steady tone) and falling harmonics.
struct Singer {
  double phase = 0.0;
  double amplitude = 0.0;
  double jitter = 0.0;
  std::uint32_t seed = 46;
  double noise() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
  }
  float sample(std::optional<double> song_s) {
    std::optional<double> hz;
    if (song_s) {
      const double in_song = *song_s - 0.5;
      const int note = static_cast<int>(std::floor(in_song));
      if (in_song >= 0.0 && note < 8 && in_song - note < 0.875) {
        hz = 440.0 * std::exp2((kMelody[note] - 69) / 12.0) *
             std::exp2(30.0 / 1200.0 * std::sin(2.0 * std::numbers::pi * 5.5 * in_song));
      }
    }
    amplitude += ((hz ? 0.1 : 0.0) - amplitude) * 0.002;  // 10-ms swell and release
    jitter = 0.999 * jitter + 0.0004 * noise();
    if (hz) phase += 2.0 * std::numbers::pi * *hz * (1.0 + jitter) / kRate;
    double v = 0.0;
    for (int k = 1; k <= 8; ++k) v += std::sin(k * phase) / k;
    return static_cast<float>(amplitude * v);
  }
};

dev::FakeDeviceSpec device(const std::string& id, bool capture) {
  dev::FakeDeviceSpec s;
  s.id = id;
  s.name = "Device " + id;
  s.render = !capture;
  s.capture = capture;
  s.config = dev::DeviceConfig{static_cast<std::uint16_t>(capture ? 1 : 2), kRate, std::nullopt, dev::SampleFormat::F32};
  return s;
}

struct Outcome {
  bool ended = false;
  unsigned score = 0;
  unsigned passed = 0;
  unsigned scored = 0;
};

Outcome sing(const core::Song& song, double room_delay_s, bool room_on, bool cancel) {
  Outcome outcome;
  tarlumen::testing::LogCapture logs;
  dev::FakeHost host;
  host.add_device(device("spk", false));
  host.set_default(dev::Direction::Output, "spk");
  host.add_device(device("mic", true));
  host.set_default(dev::Direction::Input, "mic");
  auto service = app::audio::AudioService::start(app::ProfileSettings{}, std::nullopt, {}, &host, cancel);
  if (!service) {
    std::fprintf(stderr, "FAIL: %s\n", service.error().message().c_str());
    return outcome;
  }
  app::ServiceAudioPort port(std::move(*service));
  app::audio::AudioService& svc = port.service();
  app::game::SessionAudio& audio = *port.session_audio();
  app::game::SessionSpec spec{app::game::SessionTarget::song(std::make_shared<const core::Song>(song), 1), 0.0, false,
                              core::Difficulty::Medium};
  GameSession session = GameSession::create(std::move(spec), 0);
  if (!session.load_source(audio)) {
    std::fprintf(stderr, "FAIL: the session source did not load\n");
    return outcome;
  }
  const audio::CaptureStats& captured = *svc.engine.capture_stats;
  auto out = host.last_stream(dev::Direction::Output);
  auto mic = host.last_stream(dev::Direction::Input);
  dev::FakeRoom room(static_cast<std::size_t>(room_delay_s * kRate), room_on ? kRoomGain : 0.0f, 3000.0f, kRate);
  Singer singer;
  std::vector<float> block(kBlock);
  for (int step = 0; step < 3000 && session.state != SessionState::Ended && session.state != SessionState::Failed;
       ++step) {
    const std::uint64_t song_before = audio.song_frame();
    const bool playing = svc.engine.shared->playing.load();
    room.play(out->render_as<float>(kBlock), 2);
    for (std::size_t i = 0; i < kBlock; ++i) {
      block[i] = singer.sample(playing ? std::optional<double>(static_cast<double>(song_before + i) / kRate) : std::nullopt);
    }
    room.hear(block);
    const auto before = svc.last_pitch_time;
    mic->capture_samples<float>(block);
    // Each step waits for the pitch frame of its block, so the clock pairs see this moment and
    // the analysis never falls behind the microphone (a slow one would overrun the capture
    // queue and lose input). Before the first window is full none is due; after it, every
    // block brings one, however long a loaded machine takes to analyse it.
    const auto waited = before ? std::chrono::seconds(20) : std::chrono::milliseconds(100);
    const auto give_up = std::chrono::steady_clock::now() + waited;
    const auto caught_up = [&] {
      if (svc.last_pitch_time == before || !svc.last_pitch_time) return false;
      const double captured_s = static_cast<double>(captured.captured.load()) / kRate;
      return captured_s - *svc.last_pitch_time <= kAnalysisLagS;
    };
    for (;;) {
      session.tick(audio, app::session_poll(port.poll()));
      if (caught_up() || std::chrono::steady_clock::now() > give_up) break;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  outcome.ended = session.state == SessionState::Ended;
  for (const log::Record& r : logs.with_message("echo delay found")) {
    std::fprintf(stderr, "  echo delay found: %s ms, confidence %s\n", r.field("delay_ms").c_str(), r.field("confidence").c_str());
  }
  if (session.result) {
    outcome.score = session.result->score;
    outcome.passed = session.result->notes_passed;
    outcome.scored = session.result->notes_scored;
  }
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const fs::path work = argv[1];
  fs::create_directories(work);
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
  struct Run {
    std::string name;
    double delay_s;
    bool room;
    bool cancel;
    Outcome outcome;
  };
  std::vector<Run> runs = {{"no room", 0.0, false, true, {}}};
  for (const double delay_s : {0.020, 0.060}) {
    const std::string ms = std::to_string(static_cast<int>(std::lround(delay_s * 1000.0))) + " ms";
    runs.push_back({"room " + ms + ", canceller on", delay_s, true, true, {}});
    runs.push_back({"room " + ms + ", canceller off", delay_s, true, false, {}});
  }
  int failures = 0;
  for (Run& r : runs) {
    r.outcome = sing(*song, r.delay_s, r.room, r.cancel);
    std::fprintf(stderr, "%-28s score %5u, notes %u of %u passed%s\n", r.name.c_str(), r.outcome.score,
                 r.outcome.passed, r.outcome.scored, r.outcome.ended ? "" : " (did not end)");
    if (!r.outcome.ended || r.outcome.scored != 8) {
      std::fprintf(stderr, "FAIL: %s: the attempt did not end with eight scored notes\n", r.name.c_str());
      failures += 1;
    }
  }
  const double clean = runs[0].outcome.score;
  if (clean < 7000) {
    std::fprintf(stderr, "FAIL: the voice alone scores only %.0f\n", clean);
    failures += 1;
  }
  for (const Run& r : runs) {
    if (!r.room) continue;
    std::fprintf(stderr, "%-28s %.1f %% of the voice alone\n", r.name.c_str(), clean > 0 ? 100.0 * r.outcome.score / clean : 0.0);
    if (r.cancel && r.outcome.score < 0.9 * clean) {
      std::fprintf(stderr, "FAIL: %s: more than 10 %% below the voice alone\n", r.name.c_str());
      failures += 1;
    }
  }
  return failures == 0 ? 0 : 1;
}
