// End-to-end audio checks on SDL's soundless drivers, one mode per run:
//   disk  - capture read from SDL_DISKAUDIOFILEIN (a sung-like 220 Hz tone), output written to
//           SDL_DISKAUDIOFILE: voiced frames near 220 Hz with capture-clock times, levels and
//           clock pairs, and a song file played through the transport with its length;
//   dummy - the output runs and the input is silent;
//   none  - a driver that offers no device: the start fails and nothing keeps running.
// Usage: audio_e2e MODE WORKDIR
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>
#include <vector>

#include "audio/service.hpp"
#include "tarlumen/audio/testing/offline_render.hpp"

namespace {

namespace fs = std::filesystem;
namespace ta = tarlumen::audio;
using tarlumen::app::ProfileSettings;
using tarlumen::app::audio::AudioService;

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAIL: %s\n", what);
    failures += 1;
  }
}

std::vector<float> sung_tone(double hz, double seconds, double rate) {
  std::vector<float> out(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // A light vibrato (0.4 % at 5.5 Hz) as phase modulation, with falling harmonics.
    const double phase = 2 * std::numbers::pi * hz * t + 0.004 * hz / 5.5 * std::sin(2 * std::numbers::pi * 5.5 * t);
    double v = 0;
    for (int h = 1; h <= 5; ++h) v += std::sin(h * phase) / (h * 1.5);
    out[i] = static_cast<float>(0.25 * v);
  }
  return out;
}

std::size_t threads_running() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

template <typename F>
void poll_for(AudioService& service, double seconds, F&& each) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    each(service.poll());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int run_disk(const fs::path& work) {
  auto service = AudioService::start(ProfileSettings{}, std::nullopt, {});
  if (!service) {
    std::fprintf(stderr, "FAIL: %s\n", service.error().message().c_str());
    return 1;
  }
  check(service->analysis.has_value(), "analysis runs on the disk capture");
  std::size_t voiced = 0, total = 0;
  double last_time = 0;
  bool level_seen = false;
  poll_for(*service, 1.5, [&](const auto&) {
    for (const auto& f : service->frames) {
      total += 1;
      if (f.hz && std::abs(*f.hz - 220.0f) < 3.0f) voiced += 1;
      if (std::getenv("AUDIO_E2E_VERBOSE")) std::fprintf(stderr, "%.3f %.1f %.2f\n", f.time_s, f.hz.value_or(0.0f), f.level_dbfs);
      last_time = f.time_s;
    }
    service->frames.clear();
    level_seen = level_seen || service->level.second > -40.0f;
  });
  std::fprintf(stderr, "pitch frames %zu, voiced near 220 Hz %zu, last time %.3f s\n", total, voiced, last_time);
  check(voiced >= 50, "voiced frames near 220 Hz");
  check(last_time > 0.5 && last_time < 3.0, "frame times on the capture clock");
  check(level_seen, "input level readings");
  check(service->clock_sync.window().size() >= 5, "clock pairs admitted");

  // A half-second file through the transport.
  const fs::path song = work / "song.wav";
  std::vector<float> stereo;
  for (float s : sung_tone(440.0, 0.5, 48000)) {
    stereo.push_back(s);
    stereo.push_back(s);
  }
  check(ta::testing::write_wav(song, stereo, 2, 48000), "song file written");
  check(service->engine.load_file(song, 0.0, ta::Bus::Music).has_value(), "file loads");
  bool ready = false, finished = false;
  // SDL's audio thread plays the file: the tests' one generous deadline for another thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!finished && std::chrono::steady_clock::now() < deadline) {
    const auto r = service->poll();
    if (r.source_ready && !ready) {
      ready = true;
      service->engine.transport.send(ta::RenderCommand::Play{});
    }
    finished = finished || r.finished;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  check(ready, "source ready");
  check(finished, "playback finished");
  return 0;  // releasing the service closes the output file
}

// Frames of the output file whose samples are not silent, first to last.
std::size_t audible_frames(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<float> s;
  float v;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) s.push_back(v);
  std::size_t first = s.size(), last = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::abs(s[i]) > 1e-3f) {
      first = std::min(first, i);
      last = i;
    }
  }
  return first < s.size() ? (last - first) / 2 + 1 : 0;
}

int run_dummy() {
  auto service = AudioService::start(ProfileSettings{}, std::nullopt, {});
  if (!service) {
    std::fprintf(stderr, "FAIL: %s\n", service.error().message().c_str());
    return 1;
  }
  std::size_t voiced = 0;
  poll_for(*service, 0.5, [&](const auto&) {
    for (const auto& f : service->frames) voiced += f.hz.has_value();
  });
  check(service->engine.shared->device_frame.load() > 0, "the output runs");
  check(voiced == 0, "the input is silent");
  check(service->level.first == 0.0f, "silent input level");
  return 0;
}

int run_none() {
  const std::size_t before = threads_running();
  auto service = AudioService::start(ProfileSettings{}, std::nullopt, {});
  check(!service.has_value(), "start fails without devices");
  if (!service) {
    const std::string m = service.error().message();
    std::fprintf(stderr, "%s\n", m.c_str());
    check(m.rfind("cannot start the audio engine: ", 0) == 0, "error text");
    check(m.find("tarlumen-none") != std::string::npos, "SDL's own reason in the error text");
  }
  check(threads_running() == before, "nothing left running");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  const fs::path work = argv[2];
  fs::create_directories(work);
  int rc = 2;
  if (mode == "disk") {
    if (const char* in = std::getenv("SDL_DISKAUDIOFILEIN")) {
      const std::vector<float> tone = sung_tone(220.0, 2.5, 48000);
      std::ofstream(in, std::ios::binary)
          .write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size() * sizeof(float)));
    }
    rc = run_disk(work);
    const char* out = std::getenv("SDL_DISKAUDIOFILE");
    if (out != nullptr && rc == 0) {
      const std::size_t frames = audible_frames(out);
      std::fprintf(stderr, "audible output frames %zu\n", frames);
      check(frames > 23000 && frames <= 24000, "the song's half second reached the output file");
    }
  } else if (mode == "dummy") {
    rc = run_dummy();
  } else if (mode == "none") {
    rc = run_none();
  }
  return rc != 0 ? rc : (failures == 0 ? 0 : 1);
}
