// WAV chunk reader (RIFF/WAVE, fmt + data; PCM 16-bit, IEEE float 32-bit, or the extensible
// header with either sub-format) and a float writer. Sizes are checked against the file.
#include "wav.hpp"

#include <cstring>
#include <fstream>

namespace tarlumen::bench {

namespace {

// Turns a WAV file into interleaved float samples and back. read_wav loads the whole file, walks
// its chunks to pick up the format and the position of the sample data, and converts only after
// the walk, once both are known. write_wav assembles the complete file in memory and writes it in
// one go. Multi-byte header fields go through the little-endian helpers, so their layout does not
// depend on the host.
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}

}  // namespace

std::expected<Wav, std::string> read_wav(const std::string& path) {
  // Opening at the end lets tellg report the file size; the seek to 0 below must come before the
  // read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::unexpected("cannot open " + path);
  const std::streamoff size = in.tellg();
  if (size < 0) return std::unexpected("cannot read " + path);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::unexpected("cannot read " + path);
  // The length test comes first so that both comparisons stay inside the buffer.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return std::unexpected(path + ": not a RIFF/WAVE file");
  }
  std::uint16_t format = 0;
  std::uint16_t bits = 0;
  Wav wav;
  const unsigned char* data = nullptr;
  std::size_t data_len = 0;
  std::size_t pos = 12;
  // Room for the 8-byte chunk header is required on each round, which also keeps the subtraction
  // for available from wrapping.
  while (pos + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + pos;
    const std::size_t len = u32(chunk + 4);
    const std::size_t body = pos + 8;
    const std::size_t available = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // At least 16 bytes must be present because the fields read below reach up to byte 23 of the
      // chunk, header included.
      if (len < 16 || len > available) return std::unexpected(path + ": bad fmt chunk");
      format = u16(chunk + 8);
      wav.channels = u16(chunk + 10);
      wav.rate = u32(chunk + 12);
      bits = u16(chunk + 22);
      if (format == 0xFFFE) {
        if (len < 40) return std::unexpected(path + ": bad extensible fmt chunk");
        format = u16(chunk + 8 + 24);  // first two bytes of the sub-format GUID
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      data_len = std::min(len, available);  // a truncated file keeps what it has
      break;
    }
    if (len > available) break;
    // Chunks start at even offsets, so an odd length is followed by a pad byte: a length of 3
    // advances by 4.
    pos = body + len + (len & 1);
  }
  // The walk stops at the data chunk, so a fmt chunk placed after it is not seen and ends here. A
  // nonzero channel count is also needed for the division at the end.
  if (wav.channels == 0 || wav.rate == 0) return std::unexpected(path + ": no fmt chunk");
  if (data == nullptr) return std::unexpected(path + ": no data chunk");
  if (format == 1 && bits == 16) {
    // Integer division drops a trailing odd byte.
    wav.samples.resize(data_len / 2);
    for (std::size_t i = 0; i < wav.samples.size(); ++i) {
      wav.samples[i] = static_cast<float>(static_cast<std::int16_t>(u16(data + 2 * i))) / 32768.0f;
    }
  } else if (format == 3 && bits == 32) {
    wav.samples.resize(data_len / 4);
    std::memcpy(wav.samples.data(), data, wav.samples.size() * 4);
  } else {
    return std::unexpected(path + ": only 16-bit PCM and 32-bit float WAV files are supported");
  }
  // Cuts an incomplete last frame: 5 stereo samples become 5 / 2 * 2 = 4.
  wav.samples.resize(wav.samples.size() / wav.channels * wav.channels);
  return wav;
}

bool write_wav(const std::string& path, const Wav& wav) {
  const std::uint32_t data_len = static_cast<std::uint32_t>(wav.samples.size() * 4);
  std::string out = "RIFF";
  // The RIFF size counts what follows it: 4 bytes for WAVE, 8 + 16 for the fmt chunk and 8 for the
  // data header, 36 before the samples.
  put32(out, 36 + data_len);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 3);
  put16(out, wav.channels);
  put32(out, wav.rate);
  put32(out, wav.rate * wav.channels * 4);
  put16(out, static_cast<std::uint16_t>(wav.channels * 4));
  put16(out, 32);
  out += "data";
  put32(out, data_len);
  out.append(reinterpret_cast<const char*>(wav.samples.data()), data_len);
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

}  // namespace tarlumen::bench
