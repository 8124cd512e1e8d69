// pitch_eval: runs the analyzer over a WAV file exactly as the analysis pipeline configures it
// (48 kHz, window 2048, hop 480, 65-1100 Hz, MPM) and prints one line per frame:
//   time_s hz clarity level_dbfs      (hz 0 for an unvoiced frame)
// This output format is what accuracy checks compare; keep it stable.
//
// pitch_eval INPUT.wav [--reference MUSIC.wav] [--algorithm mpm|yin] [--no-smoothing]
//                      [--gate DBFS] [--confidence X] [--warm] [--no-echo-cancel]
// --warm runs the file (and its reference) once unprinted before the printed run, as when the
// same room heard the song before; times of the printed run start again at 0.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tarlumen/core/log.hpp"
#include "tarlumen/pitch/analyzer.hpp"
#include "number_syntax.hpp"
#include "wav.hpp"

namespace {

using namespace tarlumen;

constexpr const char* kUsage =
    "usage: pitch_eval INPUT.wav [--reference MUSIC.wav] [--algorithm mpm|yin] [--no-smoothing] "
    "[--gate DBFS] [--confidence X] [--warm] [--no-echo-cancel]\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "pitch_eval: %s\n%s", message.c_str(), kUsage);
  return 2;
}

std::optional<float> parse_number(std::string_view text) { return bench::parse_decimal<float>(text); }

}  // namespace

int main(int argc, char** argv) {
  std::string input_path;
  std::string reference_path;
  pitch::DetectorAlgorithm algorithm = pitch::DetectorAlgorithm::Mpm;
  pitch::AnalyzerConfig config{.hop = 480, .noise_gate_dbfs = -50.0f, .confidence_threshold = 0.6f, .smoothing = true};
  bool warm = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--reference" && has_value) {
      reference_path = argv[++i];
    } else if (arg == "--algorithm" && has_value) {
      const std::string_view name = argv[++i];
      if (name == "mpm") {
        algorithm = pitch::DetectorAlgorithm::Mpm;
      } else if (name == "yin") {
        algorithm = pitch::DetectorAlgorithm::Yin;
      } else {
        return fail("unknown algorithm " + std::string(name));
      }
    } else if (arg == "--warm") {
      warm = true;
    } else if (arg == "--no-echo-cancel") {
      config.echo_cancel = false;
    } else if (arg == "--no-smoothing") {
      config.smoothing = false;
    } else if ((arg == "--gate" || arg == "--confidence") && has_value) {
      const auto value = parse_number(argv[++i]);
      if (!value) return fail("invalid number for " + std::string(arg) + ": " + argv[i]);
      if (arg == "--gate") {
        config.noise_gate_dbfs = *value;
      } else {
        if (*value < 0.0f || *value > 1.0f) return fail("--confidence must lie within 0 and 1");
        config.confidence_threshold = *value;
      }
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!arg.starts_with("--") && input_path.empty()) {
      input_path = arg;
    } else {
      return fail("unexpected argument " + std::string(arg));
    }
  }
  if (input_path.empty()) return fail("no input file");

  log::set_sinks({});  // frames only on stdout
  const auto input = bench::read_wav(input_path);
  if (!input) return fail(input.error());
  if (input->rate != 48000 || input->channels != 1) return fail(input_path + ": input must be 48 kHz mono");
  std::optional<bench::Wav> reference;
  if (!reference_path.empty()) {
    auto ref = bench::read_wav(reference_path);
    if (!ref) return fail(ref.error());
    if (ref->channels != 1 && ref->channels != 2) return fail(reference_path + ": reference must be mono or stereo");
    if (ref->channels == 1) {  // the music reference is stereo: mono plays on both sides
      std::vector<float> stereo(2 * ref->samples.size());
      for (std::size_t f = 0; f < ref->samples.size(); ++f) stereo[2 * f] = stereo[2 * f + 1] = ref->samples[f];
      ref->samples = std::move(stereo);
      ref->channels = 2;
    }
    reference = std::move(*ref);
  }

  auto detector = pitch::detector::create(algorithm, {.window_size = 2048, .sample_rate = 48000, .min_hz = 65.0f, .max_hz = 1100.0f});
  if (!detector) return fail(detector.error().message());
  pitch::Analyzer analyzer(std::move(*detector), config);

  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  const auto print = [](const pitch::PitchFrame& f) {
    std::printf("%.6f %.3f %.4f %.2f\n", f.time_s, f.hz ? static_cast<double>(*f.hz) : 0.0,
                static_cast<double>(f.clarity), static_cast<double>(f.level_dbfs));
  };

  const std::vector<float>& samples = input->samples;
  constexpr std::size_t kBlock = 480;
  const auto run = [&](auto&& sink) {
    std::size_t ref_pos = 0;
    for (std::size_t start = 0; start < samples.size(); start += kBlock) {
      const std::size_t n = std::min(kBlock, samples.size() - start);
      if (reference) {
        // The reference frames that play during this block, on the reference's own rate.
        const std::size_t ref_end = std::min(reference->frames(), static_cast<std::size_t>(
            static_cast<unsigned long long>(start + n) * reference->rate / 48000));
        if (ref_end > ref_pos) {
          analyzer.push_reference(std::span(reference->samples).subspan(2 * ref_pos, 2 * (ref_end - ref_pos)),
                                  ref_end - ref_pos, reference->rate);
          ref_pos = ref_end;
        }
      }
      analyzer.process(std::span(samples).subspan(start, n), sink);
    }
  };
  if (warm) {
    run([](const pitch::PitchFrame&) {});
    const double offset_s = static_cast<double>(samples.size()) / 48000.0;
    run([&](const pitch::PitchFrame& f) {
      pitch::PitchFrame shifted = f;
      shifted.time_s -= offset_s;
      if (shifted.time_s >= 0.0) print(shifted);
    });
  } else {
    run(print);
  }
  std::fflush(stdout);
  return 0;
}
