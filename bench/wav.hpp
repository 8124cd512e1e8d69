// Minimal WAV reading and writing for the developer tools: 16-bit PCM and 32-bit float,
// any channel count, samples returned interleaved as floats in [-1, 1].
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace tarlumen::bench {

struct Wav {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  std::vector<float> samples;  // interleaved
  std::size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

std::expected<Wav, std::string> read_wav(const std::string& path);
// Writes 32-bit float.
bool write_wav(const std::string& path, const Wav& wav);

}  // namespace tarlumen::bench
