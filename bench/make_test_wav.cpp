// make_test_wav: writes the synthetic signals of the pitch tests as 48 kHz float WAV files, for
// pitch_eval and for comparisons with other tools.
//   make_test_wav voice SECONDS HZ OUT.wav       voice-like tone (vowel, vibrato, jitter)
//   make_test_wav music SECONDS OUT.wav          stereo speaker output (lead, pad, drums)
//   make_test_wav leak SECONDS HZ|0 OUT.wav      the music at -6 dB, 10 ms late, plus the voice (0: none)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "signals.hpp"
#include "wav.hpp"

int main(int argc, char** argv) {
  using namespace tarlumen;
  const std::string kind = argc > 1 ? argv[1] : "";
  const auto frames = [&](const char* s) { return static_cast<std::size_t>(std::atof(s) * 48000.0); };
  bench::Wav wav{48000, 1, {}};
  const pitch::signals::VoiceShape shape{.vibrato_cents = 30, .jitter = 0.002, .amplitude = 0.5};
  std::string out;
  if (kind == "voice" && argc == 5) {
    wav.samples = pitch::signals::voice(std::atof(argv[3]), frames(argv[2]), shape);
    out = argv[4];
  } else if (kind == "music" && argc == 4) {
    wav.channels = 2;
    wav.samples = pitch::signals::music(frames(argv[2]));
    out = argv[3];
  } else if (kind == "leak" && argc == 5) {
    const std::size_t n = frames(argv[2]);
    wav.samples = pitch::signals::leak(pitch::signals::music(n), 0.5, 480);
    const double hz = std::atof(argv[3]);
    if (hz > 0) {
      const std::vector<float> voice = pitch::signals::voice(hz, n, shape);
      for (std::size_t i = 0; i < n; ++i) wav.samples[i] += voice[i];
    }
    out = argv[4];
  } else {
    std::fputs("usage: make_test_wav voice SECONDS HZ OUT.wav | music SECONDS OUT.wav | leak SECONDS HZ|0 OUT.wav\n", stderr);
    return 2;
  }
  if (!bench::write_wav(out, wav)) {
    std::fprintf(stderr, "make_test_wav: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
