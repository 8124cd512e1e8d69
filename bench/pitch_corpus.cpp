// pitch_corpus: writes the judged pitch corpus into a folder: 30-s cases of a sung-like voice
// (notes with delayed vibrato, vowel formants, breathy onsets, rests) at several levels, clean and
// over a stereo backing track that leaks into the microphone (12, 6 and 0 dB under the voice;
// through rooms of 0.3 s and 200 ms; with the loudspeaker's clock 50 ppm fast; with the volume
// rising by 6 dB half way; with left and right on different paths), and the backing alone.
//   pitch_corpus OUT_DIR
// For every case NAME it writes
//   NAME.wav        the microphone (48 kHz mono float)
//   NAME.truth      one line per analysis frame (centre 1024 + k x 480 samples): "time_s hz",
//                   hz > 0 a truly voiced frame and its pitch, 0 a rest (no voice in the whole
//                   window), -1 a frame across an onset or release (not judged)
// plus the two stereo music references (backing.wav, a song-like backing track, and loop.wav, the
// looping speaker mix of the pitch tests) and OUT_DIR/cases.txt: "NAME voice_dbfs music_db
// reference clean_case", one case a line ("-" where a field does not apply; music_db is the
// music's level in the microphone relative to the voice, "none" when the music plays but does
// not reach the microphone, or its absolute level in dBFS when nobody sings).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "signals.hpp"
#include "wav.hpp"

namespace {

using namespace tarlumen;
using pitch::signals::kTwoPi;

constexpr double kRate = 48000.0;
constexpr std::size_t kSeconds = 30;
constexpr std::size_t kLength = kSeconds * 48000;
constexpr std::size_t kWindow = 2048;
constexpr std::size_t kHop = 480;
constexpr std::size_t kLeakDelay = 720;  // 15 ms from the loudspeaker to the microphone
constexpr double kOnsetS = 0.08;        // breathy onset: aspiration, then the tone swells in
constexpr double kReleaseS = 0.05;

enum class VoiceState : unsigned char { Silent, Transient, Steady };

struct Voice {
  std::vector<float> samples;
  std::vector<float> hz;  // the instantaneous pitch of every sample, 0 while silent
  std::vector<VoiceState> state;
};

double midi_hz(double midi) { return 440.0 * std::exp2((midi - 69.0) / 12.0); }

// A sung line: notes of 0.5-1.6 s on a wandering melody (G2 to E5 over the whole corpus range of
// a singer, mostly within one octave), rests of 0.15-0.7 s, vibrato that sets in after 0.25 s,
// slow period jitter and shimmer, a vowel per note and a breath noise floor.
Voice sung_voice() {
  Voice v{std::vector<float>(kLength, 0.0f), std::vector<float>(kLength, 0.0f),
          std::vector<VoiceState>(kLength, VoiceState::Silent)};
  std::mt19937 rng(2103);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  static constexpr int kScale[] = {0, 2, 4, 5, 7, 9, 11};
  int degree = 3;
  std::size_t pos = static_cast<std::size_t>(0.4 * kRate);
  int note = 0;
  while (pos < kLength) {
    const std::size_t len = static_cast<std::size_t>((0.5 + 1.1 * uniform(rng)) * kRate);
    const std::size_t end = std::min(kLength, pos + len);
    degree = std::clamp(degree + static_cast<int>(std::lround(3.0 * normal(rng))), -4, 9);
    const int octave = degree >= 0 ? degree / 7 : -1 - (-degree - 1) / 7;
    const int step = degree - 7 * octave;
    const int base = note % 5 == 4 ? 48 : 57;  // now and then a low note (C3 region)
    const double f0 = midi_hz(base + 12 * octave + kScale[step]);
    const int vowel = note % 3;
    const int harmonics = static_cast<int>(std::min(40.0, 0.45 * kRate / f0));
    std::vector<double> gains(static_cast<std::size_t>(harmonics));
    double norm = 0.0;
    for (int k = 1; k <= harmonics; ++k) {
      const double g = pitch::signals::formant_gain(f0 * k, vowel) / std::sqrt(static_cast<double>(k));
      gains[static_cast<std::size_t>(k - 1)] = g;
      norm += g;
    }
    const double vib_hz = 5.0 + uniform(rng);
    const double vib_cents = 25.0 + 20.0 * uniform(rng);
    double phase = 0.0;
    double jitter = 0.0;
    double shimmer = 0.0;
    double breath_lp = 0.0;
    for (std::size_t i = pos; i < end; ++i) {
      const double t = static_cast<double>(i - pos) / kRate;
      const double left = static_cast<double>(end - i) / kRate;
      const double vib_depth = vib_cents * std::clamp((t - 0.25) / 0.2, 0.0, 1.0);
      jitter = 0.999 * jitter + 0.00012 * normal(rng);
      shimmer = 0.999 * shimmer + 0.002 * normal(rng);
      const double f = f0 * std::exp2(vib_depth / 1200.0 * std::sin(kTwoPi * vib_hz * t)) * (1.0 + jitter);
      phase += kTwoPi * f / kRate;
      double tone = 0.0;
      for (int k = 1; k <= harmonics; ++k) tone += gains[static_cast<std::size_t>(k - 1)] * std::sin(k * phase);
      tone /= norm;
      const double swell = 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp((t - 0.02) / 0.06, 0.0, 1.0));
      const double fade = 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(left / kReleaseS, 0.0, 1.0));
      // Aspiration: band-limited noise, strong at the onset, a faint breath afterwards.
      breath_lp += 0.25 * (normal(rng) - breath_lp);
      const double breath = (t < kOnsetS ? 0.25 * (1.0 - t / kOnsetS) + 0.03 : 0.03) * breath_lp;
      v.samples[i] = static_cast<float>((tone * swell * (1.0 + shimmer) + breath) * fade);
      v.hz[i] = static_cast<float>(f);
      v.state[i] = t >= kOnsetS && left > kReleaseS ? VoiceState::Steady : VoiceState::Transient;
    }
    pos = end + static_cast<std::size_t>((0.15 + 0.55 * uniform(rng)) * kRate);
    note += 1;
  }
  return v;
}

// One held note (30-cent vibrato, slight jitter) over the whole case, as the pitch tests sing it.
Voice held_voice(double hz, int vowel) {
  const pitch::signals::VoiceShape shape{.vibrato_cents = 30, .jitter = 0.002, .vowel = vowel, .amplitude = 0.5};
  Voice v{pitch::signals::voice(hz, kLength, shape), std::vector<float>(kLength),
          std::vector<VoiceState>(kLength, VoiceState::Steady)};
  for (std::size_t i = 0; i < kLength; ++i) {
    v.hz[i] = static_cast<float>(pitch::signals::voice_hz(hz, shape, static_cast<double>(i) / kRate));
  }
  return v;
}

// Backing track, interleaved stereo at about -18 dBFS: C-G-Am-F at 100 bpm with a plucked bass in
// the centre, a pad spread across the stereo field, an arpeggio panned left and right, a quiet
// centre lead and drums (kick, snare, hi-hat to the right).
std::vector<float> backing() {
  std::vector<float> out(2 * kLength, 0.0f);
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> white(-1.0, 1.0);
  static constexpr int kChords[4][3] = {{48, 52, 55}, {43, 47, 50}, {45, 48, 52}, {41, 45, 48}};
  static constexpr int kLead[16] = {67, 64, 62, 64, 67, 71, 69, 67, 64, 72, 71, 69, 65, 69, 67, 65};
  constexpr double kBeat = 0.6;
  const auto saw = [](double ph, int n) {
    double s = 0.0;
    for (int k = 1; k <= n; ++k) s += std::sin(k * ph) / k;
    return s;
  };
  double snare_lp = 0.0;
  for (std::size_t i = 0; i < kLength; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const std::size_t beat = static_cast<std::size_t>(t / kBeat);
    const double in_beat = t - static_cast<double>(beat) * kBeat;
    const int(&chord)[3] = kChords[(beat / 8) % 4];
    double l = 0.0;
    double r = 0.0;
    // Bass: the chord's root two octaves down, plucked every beat.
    const double bass = 0.35 * std::exp(-in_beat * 4.0) * saw(kTwoPi * midi_hz(chord[0] - 12) * t, 5);
    l += bass;
    r += bass;
    // Pad: the triad, one voice left, one centre, one right.
    static constexpr double kPan[3] = {0.15, 0.5, 0.85};
    for (int n = 0; n < 3; ++n) {
      const double s = 0.07 * (1.0 + 0.25 * std::sin(kTwoPi * 0.3 * t + n)) * saw(kTwoPi * midi_hz(chord[n] + 12) * t, 6);
      l += s * (1.0 - kPan[n]);
      r += s * kPan[n];
    }
    // Arpeggio in eighths, alternating sides.
    const std::size_t eighth = static_cast<std::size_t>(t / (kBeat / 2));
    const double in_eighth = t - static_cast<double>(eighth) * (kBeat / 2);
    const double arp_hz = midi_hz(chord[eighth % 3] + 24);
    const double arp = 0.12 * std::exp(-in_eighth * 9.0) * (std::sin(kTwoPi * arp_hz * in_eighth) + 0.3 * std::sin(2 * kTwoPi * arp_hz * in_eighth));
    const double arp_pan = eighth % 2 == 0 ? 0.25 : 0.75;
    l += arp * (1.0 - arp_pan);
    r += arp * arp_pan;
    // Lead: two beats a note, centre.
    const double lead_hz = midi_hz(kLead[(beat / 2) % 16]);
    const double lead_t = t - static_cast<double>(beat / 2 * 2) * kBeat;
    const double lead = 0.08 * std::min(1.0, lead_t / 0.03) * saw(kTwoPi * lead_hz * lead_t, 4);
    l += lead;
    r += lead;
    // Drums.
    const double bar_beat = static_cast<double>(beat % 4);
    if (bar_beat == 0 || bar_beat == 2) {
      const double kick = 0.6 * std::exp(-in_beat * 22.0) * std::sin(kTwoPi * (45.0 + 90.0 * std::exp(-in_beat * 35.0)) * in_beat);
      l += kick;
      r += kick;
    } else {
      snare_lp += 0.5 * (white(rng) - snare_lp);
      const double snare = std::exp(-in_beat * 18.0) * (0.25 * snare_lp + 0.15 * std::sin(kTwoPi * 190.0 * in_beat));
      l += snare * 0.55;
      r += snare * 0.45;
    }
    const double hat = 0.08 * std::exp(-in_eighth * 90.0) * white(rng);
    l += hat * 0.3;
    r += hat * 0.7;
    out[2 * i] = static_cast<float>(0.5 * l);
    out[2 * i + 1] = static_cast<float>(0.5 * r);
  }
  return out;
}

double rms(const std::vector<float>& x) {
  double s = 0.0;
  for (float v : x) s += static_cast<double>(v) * v;
  return std::sqrt(s / static_cast<double>(std::max<std::size_t>(x.size(), 1)));
}

// A room: early reflections 4-29 ms after the direct sound and 200 sparse taps of a decaying
// tail up to 0.3 s, which lower the correlation with the reference as a real room does.
std::vector<float> through_room(const std::vector<float>& x) {
  std::vector<std::pair<std::size_t, double>> taps = {{0, 1.0}, {192, 0.5}, {432, 0.4}, {624, -0.35}, {1008, 0.3}, {1392, -0.25}};
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (int k = 0; k < 200; ++k) {
    const double t = 0.03 + 0.27 * uniform(rng);
    taps.emplace_back(static_cast<std::size_t>(t * kRate), (uniform(rng) < 0.5 ? -0.25 : 0.25) * std::exp(-t / 0.08));
  }
  std::vector<float> out(x.size(), 0.0f);
  for (const auto& [delay, gain] : taps) {
    for (std::size_t i = delay; i < x.size(); ++i) out[i] += static_cast<float>(gain * x[i - delay]);
  }
  return out;
}

// A room of 200 ms: the direct sound, early reflections and a dense tail decaying by 60 dB over
// 0.2 s, cut there (what an echo canceller with a long filter must model).
std::vector<float> through_room200(const std::vector<float>& x) {
  std::mt19937 rng(200);
  std::normal_distribution<double> normal(0.0, 1.0);
  const std::size_t length = static_cast<std::size_t>(0.2 * kRate);
  std::vector<std::pair<std::size_t, double>> taps = {{0, 1.0}, {144, 0.45}, {336, -0.3}, {580, 0.25}};
  for (std::size_t i = 720; i < length; i += 12) {  // one tap every 0.25 ms
    const double t = static_cast<double>(i) / kRate;
    taps.emplace_back(i, 0.12 * normal(rng) * std::pow(10.0, -3.0 * t / 0.2));
  }
  std::vector<float> out(x.size(), 0.0f);
  for (const auto& [delay, gain] : taps) {
    for (std::size_t i = delay; i < x.size(); ++i) out[i] += static_cast<float>(gain * x[i - delay]);
  }
  return out;
}

// How the backing reaches the microphone.
enum class Path : unsigned char {
  Direct,   // the mono sum through the loudspeaker
  Room,     // ... and a room with a sparse tail up to 0.3 s
  Room200,  // ... and a dense 200-ms room
  Drift,    // the loudspeaker's clock runs 50 ppm fast against the microphone's
  Jump,     // the volume rises by 6 dB half way through
  Sides,    // left and right reach the microphone on different paths
};

std::string path_suffix(Path path) {
  switch (path) {
    case Path::Direct: return "";
    case Path::Room: return "_room";
    case Path::Room200: return "_room200";
    case Path::Drift: return "_drift";
    case Path::Jump: return "_jump";
    case Path::Sides: return "_sides";
  }
  return "";
}

// Second-order low-pass at `hz` (small loudspeakers), run over x in place.
void low_pass(std::vector<double>& x, double hz) {
  const double w = kTwoPi * hz / kRate;
  const double alpha = std::sin(w) / std::sqrt(2.0);
  const double a0 = 1.0 + alpha;
  const double b0 = (1.0 - std::cos(w)) / 2.0 / a0;
  const double b1 = (1.0 - std::cos(w)) / a0;
  const double a1 = -2.0 * std::cos(w) / a0;
  const double a2 = (1.0 - alpha) / a0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  for (double& v : x) {
    const double in = v;
    const double y = b0 * in + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = in;
    y2 = y1;
    y1 = y;
    v = static_cast<float>(y);  // the microphone's samples are floats
  }
}

// One channel (0 left, 1 right, 2 the mono sum) of the stereo track, `delay` samples late, read
// at `speed` times the microphone's rate (linear interpolation).
std::vector<double> channel(const std::vector<float>& stereo, int which, std::size_t delay, double speed = 1.0) {
  const auto at = [&](std::size_t f) {
    if (2 * f + 1 >= stereo.size()) return 0.0;
    const float l = stereo[2 * f];
    const float r = stereo[2 * f + 1];
    return which == 0 ? double{l} : which == 1 ? double{r} : 0.5 * (l + r);
  };
  std::vector<double> out(kLength, 0.0);
  for (std::size_t i = delay; i < kLength; ++i) {
    const double pos = static_cast<double>(i - delay) * speed;
    const std::size_t f = static_cast<std::size_t>(pos);
    const double frac = pos - static_cast<double>(f);
    out[i] = frac == 0.0 ? at(f) : (1.0 - frac) * at(f) + frac * at(f + 1);
  }
  return out;
}

// What the microphone hears of the backing: the mono sum, 15 ms late, through a 3 kHz second-order
// low-pass (small loudspeakers), then along `path`, scaled to `dbfs` RMS (before a volume jump).
std::vector<float> leaked(const std::vector<float>& stereo, double dbfs, Path path = Path::Direct) {
  std::vector<double> sum;
  if (path == Path::Sides) {
    // Left: 15 ms and the small loudspeaker; right: 19 ms, darker and 4 dB down.
    sum = channel(stereo, 0, kLeakDelay);
    low_pass(sum, 3000.0);
    std::vector<double> right = channel(stereo, 1, kLeakDelay + 192);
    low_pass(right, 1500.0);
    for (std::size_t i = 0; i < kLength; ++i) sum[i] = static_cast<float>(sum[i] + 0.63 * right[i]);
  } else {
    sum = channel(stereo, 2, kLeakDelay, path == Path::Drift ? 1.0 + 50e-6 : 1.0);
    low_pass(sum, 3000.0);
  }
  std::vector<float> mono(sum.begin(), sum.end());
  if (path == Path::Room) mono = through_room(mono);
  if (path == Path::Room200) mono = through_room200(mono);
  const double gain = std::pow(10.0, dbfs / 20.0) / std::max(rms(mono), 1e-12);
  for (std::size_t i = 0; i < kLength; ++i) {
    const double jump = path == Path::Jump && i >= kLength / 2 ? 2.0 : 1.0;
    mono[i] = static_cast<float>(mono[i] * gain * jump);
  }
  return mono;
}

// The voice scaled so that its sounding part has `dbfs` RMS.
std::vector<float> voice_at(const Voice& v, double dbfs) {
  double s = 0.0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < kLength; ++i) {
    if (v.state[i] == VoiceState::Silent) continue;
    s += static_cast<double>(v.samples[i]) * v.samples[i];
    ++n;
  }
  const double gain = std::pow(10.0, dbfs / 20.0) / std::sqrt(s / static_cast<double>(std::max<std::size_t>(n, 1)));
  std::vector<float> out(kLength);
  for (std::size_t i = 0; i < kLength; ++i) out[i] = static_cast<float>(v.samples[i] * gain);
  return out;
}

// Per analysis frame: the mean pitch over a window wholly in a note's steady part, 0 for a window
// without any voice, -1 otherwise. `voice` null: nobody sings, every frame is a rest.
std::string truth(const Voice* voice) {
  std::string text;
  char line[64];
  for (std::size_t start = 0; start + kWindow <= kLength; start += kHop) {
    double hz = 0.0;
    if (voice) {
      bool steady = true;
      bool silent = true;
      double sum = 0.0;
      for (std::size_t i = start; i < start + kWindow; ++i) {
        steady = steady && voice->state[i] == VoiceState::Steady;
        silent = silent && voice->state[i] == VoiceState::Silent;
        sum += voice->hz[i];
      }
      hz = steady ? sum / kWindow : silent ? 0.0 : -1.0;
    }
    std::snprintf(line, sizeof line, "%.6f %.3f\n", static_cast<double>(start + kWindow / 2) / kRate, hz);
    text += line;
  }
  return text;
}

bool write_text(const std::filesystem::path& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: pitch_corpus OUT_DIR\n", stderr);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "pitch_corpus: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  const Voice sung = sung_voice();
  const std::vector<float> music = backing();
  const std::vector<float> loop = pitch::signals::music(kLength);
  const std::string rest_truth = truth(nullptr);
  std::string cases;
  bool ok = bench::write_wav((dir / "backing.wav").string(), {48000, 2, music}) &&
            bench::write_wav((dir / "loop.wav").string(), {48000, 2, loop});
  const auto write_case = [&](const std::string& name, const std::vector<float>& mic, const std::string& truth_text,
                              const std::string& description) {
    ok = ok && bench::write_wav((dir / (name + ".wav")).string(), {48000, 1, mic}) &&
         write_text(dir / (name + ".truth"), truth_text);
    cases += name + " " + description + "\n";
  };
  struct Track {
    const std::vector<float>& stereo;
    std::string file;
    std::string stem() const { return file.substr(0, file.size() - 4); }
  };
  const Track backing_track{music, "backing.wav"};
  const Track loop_track{loop, "loop.wav"};
  struct Leak {
    const Track& track;
    int under;  // dB below the voice
    Path path = Path::Direct;
  };
  // A voice clean, optionally with the music playing but not heard (reference only), and over
  // each of the given leaks.
  const auto write_voice = [&](const std::string& prefix, const Voice& voice, int level, bool reference_only,
                               const Track& reference, std::initializer_list<Leak> leaks) {
    const std::string clean = prefix + std::to_string(-level);
    const std::string voice_truth = truth(&voice);
    const std::vector<float> mic = voice_at(voice, level);
    write_case(clean, mic, voice_truth, std::to_string(level) + " - - -");
    if (reference_only) {
      write_case(clean + "_refonly", mic, voice_truth, std::to_string(level) + " none " + reference.file + " " + clean);
    }
    for (const Leak& leak : leaks) {
      std::vector<float> mixed = leaked(leak.track.stereo, level - leak.under, leak.path);
      for (std::size_t i = 0; i < kLength; ++i) mixed[i] += mic[i];
      const std::string name = clean + "_" + leak.track.stem() + std::to_string(leak.under) + path_suffix(leak.path);
      write_case(name, mixed, voice_truth,
                 std::to_string(level) + " -" + std::to_string(leak.under) + " " + leak.track.file + " " + clean);
    }
  };
  // Music alone leaking at `dbfs`, straight and through a room (where the correlation alone is no
  // longer conclusive and the spectral test decides).
  const auto write_music = [&](const Track& track, int dbfs) {
    const std::string name = track.stem() + std::to_string(-dbfs);
    const std::string description = "- " + std::to_string(dbfs) + " " + track.file + " -";
    write_case(name, leaked(track.stereo, dbfs), rest_truth, description);
    write_case(name + "_room", leaked(track.stereo, dbfs, Path::Room), rest_truth, description);
  };

  write_voice("voice", sung, -20, false, backing_track,
              {{backing_track, 12}, {backing_track, 6}, {backing_track, 0}, {backing_track, 6, Path::Room200},
               {backing_track, 6, Path::Drift}, {backing_track, 6, Path::Jump}, {backing_track, 6, Path::Sides}});
  for (int level : {-40, -58}) write_voice("voice", sung, level, true, backing_track, {{backing_track, 12}, {backing_track, 6}});
  write_voice("voice", sung, -50, true, backing_track, {{backing_track, 12}, {backing_track, 6}, {backing_track, 12, Path::Room}});
  for (int dbfs : {-30, -50}) write_music(backing_track, dbfs);
  // Held notes over the looping speaker mix of the pitch tests: where a spectral learning rule
  // that follows the voice shows first.
  const Voice held = held_voice(220.0, 0);
  for (int level : {-40, -58}) write_voice("held", held, level, true, loop_track, {{loop_track, 12}});
  write_voice("held", held, -50, true, loop_track, {{loop_track, 12}, {loop_track, 12, Path::Room}, {backing_track, 12}});
  write_voice("heldi", held_voice(330.0, 1), -50, true, loop_track, {{loop_track, 12}, {backing_track, 12}});
  write_voice("heldu", held_voice(147.0, 2), -50, true, loop_track, {{loop_track, 12}, {backing_track, 12}});
  for (int dbfs : {-30, -50}) write_music(loop_track, dbfs);
  ok = ok && write_text(dir / "cases.txt", cases);
  if (!ok) {
    std::fprintf(stderr, "pitch_corpus: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
