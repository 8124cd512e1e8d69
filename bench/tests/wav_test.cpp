// The developer tools' WAV reader: formats, chunk walking and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "../wav.hpp"

namespace tarlumen::bench {
namespace {

// Builds WAV files in memory byte by byte, puts them in a temporary file and checks what read_wav
// makes of them. Small helpers encode samples as little-endian bytes, riff wraps these in headers,
// and a table of cases covers accepted formats as well as refused input. A second test passes a
// Wav through write_wav and read_wav and expects the same values back.
void put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}

// RIFF bytes with a fmt chunk (tag, bits; extensible when sub_format != 0), optional extra chunk
// before the data, and the data bytes (declared length may differ from what follows).
std::string riff(std::uint16_t tag, std::uint16_t bits, const std::string& data, std::uint16_t sub_format = 0,
                 bool odd_chunk = false, std::uint32_t declared = 0xffffffff) {
  std::string body = "WAVEfmt ";
  // An extensible fmt body holds the 16 basic bytes, a 2-byte extension size and the 22 bytes
  // which that size announces, 40 in total.
  put32(body, sub_format ? 40 : 16);
  put16(body, sub_format ? 0xFFFE : tag);
  put16(body, 1);
  put32(body, 48000);
  put32(body, 48000 * bits / 8);
  put16(body, bits / 8);
  put16(body, bits);
  if (sub_format) {
    put16(body, 22);
    put16(body, bits);
    put32(body, 4);
    put16(body, sub_format);
    // read_wav takes only the first two bytes of the sub-format GUID, so the other 14 can stay
    // zero.
    body.append(14, '\0');
  }
  if (odd_chunk) {
    body += "LIST";
    // The length leaves out the pad byte: the reader must step 4 bytes for a length of 3 to land
    // on the data tag.
    put32(body, 3);
    body += "abc";
    body.push_back('\0');  // pad byte
  }
  body += "data";
  put32(body, declared == 0xffffffff ? static_cast<std::uint32_t>(data.size()) : declared);
  body += data;
  std::string out = "RIFF";
  put32(out, static_cast<std::uint32_t>(body.size()));
  return out + body;
}

std::string pcm16(std::initializer_list<std::int16_t> values) {
  std::string s;
  for (std::int16_t v : values) put16(s, static_cast<std::uint16_t>(v));
  return s;
}

std::string f32(std::initializer_list<float> values) {
  std::string s;
  for (float v : values) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(s, bits);
  }
  return s;
}

TEST(ReadWav, FormatsAndChunks) {
  struct Case {
    const char* why;
    std::string bytes;
    std::vector<float> samples;  // empty with an error expected
  };
  // Exact float comparison works because the 16-bit samples are divided by a power of two (16384 /
  // 32768 = 0.5) and float samples are copied bit for bit.
  const Case cases[] = {
      {"16-bit PCM", riff(1, 16, pcm16({0, 16384, -32768})), {0.0f, 0.5f, -1.0f}},
      {"32-bit float", riff(3, 32, f32({0.25f, -0.75f})), {0.25f, -0.75f}},
      {"extensible float", riff(0, 32, f32({0.5f}), 3), {0.5f}},
      {"an odd-sized chunk before the data", riff(1, 16, pcm16({100}), 0, true), {100.0f / 32768.0f}},
      {"data declared longer than the file keeps what is there", riff(3, 32, f32({0.1f, 0.2f}), 0, false, 4000),
       {0.1f, 0.2f}},
      {"24-bit PCM is refused", riff(1, 24, "abcdef"), {}},
      {"not RIFF", "RIFX0000WAVE", {}},
  };
  const std::string path = ::testing::TempDir() + "wav_test.wav";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before read_wav opens it.
    std::ofstream(path, std::ios::binary).write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    const auto wav = read_wav(path);
    if (c.samples.empty()) {
      EXPECT_FALSE(wav.has_value());
      continue;
    }
    ASSERT_TRUE(wav.has_value()) << wav.error();
    EXPECT_EQ(wav->rate, 48000u);
    EXPECT_EQ(wav->channels, 1u);
    EXPECT_EQ(wav->samples, c.samples);
  }
  std::remove(path.c_str());
}

// Four interleaved samples in two channels make two frames.
TEST(ReadWav, WrittenFloatFileReadsBack) {
  const std::string path = ::testing::TempDir() + "wav_roundtrip.wav";
  const Wav wav{44100, 2, {0.5f, -0.5f, 0.125f, 1.0f}};
  ASSERT_TRUE(write_wav(path, wav));
  const auto back = read_wav(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->rate, 44100u);
  EXPECT_EQ(back->channels, 2u);
  EXPECT_EQ(back->samples, wav.samples);
  EXPECT_EQ(back->frames(), 2u);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tarlumen::bench
