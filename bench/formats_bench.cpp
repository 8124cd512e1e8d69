// Parse + check throughput of the song readers at their limits and for a typical song: the
// library scan parses thousands of files, so UltraStar and JSON should stay above 100 MB/s.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tarlumen/core/log.hpp"
#include "tarlumen/formats/json.hpp"
#include "tarlumen/formats/midi.hpp"
#include "tarlumen/formats/ultrastar.hpp"

namespace {

using namespace tarlumen;
using namespace tarlumen::formats;

// Generates song files in memory and times the readers and the JSON writer on them, so disk access
// plays no part. The text, song and MIDI builders run before the measured loops; the run_ helpers
// then parse the same bytes repeatedly and report throughput from the input size. JSON input is
// produced by the project's own writer, so a change to write_song also changes what the read
// benchmarks parse. Inputs are kept in function statics because the library may call a benchmark
// function several times while it settles on an iteration count.
std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// An UltraStar text with `notes` notes whose syllables are `syllable_bytes` long, phrases of 8.
std::string ultrastar_text(int notes, std::size_t syllable_bytes) {
  std::string out = "#TITLE:Калинка\n#ARTIST:Народная песня\n#MP3:song.mp3\n#COVER:cover.jpg\n#BPM:300\n#GAP:1200\n";
  std::string syllable;
  const std::string_view pattern = "калинка ";
  while (syllable.size() < syllable_bytes) syllable += pattern;
  // The cut may fall inside a two-byte Cyrillic letter, so trailing continuation bytes and then
  // their lead byte are removed to keep the text valid UTF-8. A complete last letter goes too: 8
  // bytes hold "кали" and end as the 6 bytes of "кал". At 90 bytes the cut lands after a space,
  // six whole 15-byte patterns, and nothing is removed.
  syllable.resize(syllable_bytes);
  while (!syllable.empty() && (static_cast<unsigned char>(syllable.back()) & 0xC0) == 0x80) syllable.pop_back();
  if (!syllable.empty() && static_cast<unsigned char>(syllable.back()) >= 0xC0) syllable.pop_back();
  long long beat = 0;
  for (int i = 0; i < notes; ++i) {
    out += i % 17 == 0 ? '*' : ':';
    out += ' ' + std::to_string(beat) + " 3 " + std::to_string(i % 12) + ' ' + syllable + '\n';
    beat += 4;
    // Closes a phrase after eight notes: notes start at beats 0, 4, ... 28, the break is written
    // at 32 and the next note starts at 34. A count that is not a multiple of 8, such as 1500,
    // leaves a shorter last phrase with no break after it.
    if (i % 8 == 7) {
      out += "- " + std::to_string(beat) + '\n';
      beat += 2;
    }
  }
  out += "E\n";
  return out;
}

core::Song json_song(int notes, std::size_t syllable_bytes) {
  std::string syllable;
  while (syllable.size() < syllable_bytes) syllable += "калинка ";
  // Unlike in the UltraStar text, the syllable is not cut to size, only filled with whole 15-byte
  // patterns: a request for 8 bytes gives 15, while 840 is exactly 56 patterns.
  std::vector<core::Phrase> phrases;
  std::vector<core::Note> line;
  double t = 1.2;
  for (int i = 0; i < notes; ++i) {
    line.push_back({syllable, t, 0.15, i % 17 == 0 ? core::NoteKind::Golden : core::NoteKind::Normal,
                    static_cast<std::uint8_t>(60 + i % 12)});
    // Notes last 0.15 s and start 0.2 s apart, which leaves a gap of 0.05 s, so neighbours do not
    // overlap.
    t += 0.2;
    // The second condition flushes a last phrase of fewer than eight notes, which would otherwise
    // be lost.
    if (line.size() == 8 || i + 1 == notes) {
      phrases.push_back(*core::Phrase::create(std::move(line)));
      line.clear();
      t += 0.1;
    }
  }
  core::SongMeta meta;
  meta.title = "Калинка";
  meta.artist = "Народная песня";
  meta.bpm = 300;
  meta.cover = "/songs/x/cover.jpg";
  return *core::Song::create(meta, "/songs/x/song.mp3", {*core::Track::create(std::move(phrases))});
}

void run_ultrastar(benchmark::State& state, const std::string& text) {
  log::set_sinks({});
  const auto bytes = bytes_of(text);
  for (auto _ : state) {
    auto parsed = ultrastar::parse_ultrastar(bytes, "/songs/x");
    if (!parsed) state.SkipWithError(parsed.error().message().c_str());
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void BM_UltraStarLimit(benchmark::State& state) {
  static const std::string text = ultrastar_text(20000, 90);  // just under 2 MiB, at the note limit
  run_ultrastar(state, text);
}
BENCHMARK(BM_UltraStarLimit)->Unit(benchmark::kMillisecond);

void BM_UltraStarTypical(benchmark::State& state) {
  static const std::string text = ultrastar_text(1500, 8);  // about 30 KB
  run_ultrastar(state, text);
}
BENCHMARK(BM_UltraStarTypical)->Unit(benchmark::kMicrosecond);

void run_json_read(benchmark::State& state, const std::string& text) {
  log::set_sinks({});
  const auto bytes = bytes_of(text);
  for (auto _ : state) {
    auto song = json::read_song(bytes, "/songs/x");
    if (!song) state.SkipWithError(song.error().message().c_str());
    benchmark::DoNotOptimize(song);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void BM_JsonReadLimit(benchmark::State& state) {
  // 20,000 notes with long syllables: just under the 20 MiB limit.
  static const std::string text = *json::write_song(json_song(20000, 840), "/songs/x");
  run_json_read(state, text);
}
BENCHMARK(BM_JsonReadLimit)->Unit(benchmark::kMillisecond);

void BM_JsonReadTypical(benchmark::State& state) {
  static const std::string text = *json::write_song(json_song(1200, 8), "/songs/x");
  run_json_read(state, text);
}
BENCHMARK(BM_JsonReadTypical)->Unit(benchmark::kMicrosecond);

void BM_JsonWrite20000Notes(benchmark::State& state) {
  const core::Song song = json_song(20000, 8);
  std::size_t size = 0;
  for (auto _ : state) {
    auto text = json::write_song(song, "/songs/x");
    // The song does not change between iterations, so the last size stands for all of them;
    // throughput here counts bytes written.
    size = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_JsonWrite20000Notes)->Unit(benchmark::kMillisecond);

// A MIDI file near the event limit: a vocal track of 20,000 notes with lyrics and an
// accompaniment track of controller events, about 490,000 events in all.
std::vector<std::uint8_t> midi_file() {
  // Writes a MIDI variable-length number: seven bits per byte, collected lowest group first and
  // emitted in reverse, with the high bit set on all but the last byte. 200 becomes 0x81 0x48,
  // while 40 fits in the single byte 0x28. Five bytes are enough for 32 bits.
  const auto quantity = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t buf[5];
    int n = 0;
    buf[n++] = v & 0x7F;
    while (v >>= 7) buf[n++] = static_cast<std::uint8_t>((v & 0x7F) | 0x80);
    while (n) out.push_back(buf[--n]);
  };
  std::vector<std::uint8_t> vocal{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x03, 0x05, 'V', 'o', 'c', 'a', 'l'};
  // Each note adds four events: lyric, note on, note off and a controller. The quantity() calls
  // write the delta time of the event that follows, so a note sounds for 200 ticks and the next
  // starts 40 ticks later.
  for (int i = 0; i < 20000; ++i) {
    vocal.insert(vocal.end(), {0x00, 0xFF, 0x05, 0x02, 'l', 'a'});
    vocal.insert(vocal.end(), {0x00, 0x90, static_cast<std::uint8_t>(48 + i % 24), 100});
    quantity(vocal, 200);
    vocal.insert(vocal.end(), {0x80, static_cast<std::uint8_t>(48 + i % 24), 0});
    quantity(vocal, 40);
    vocal.insert(vocal.end(), {0xB0, 0x07, 100});
  }
  std::vector<std::uint8_t> band;
  // With the 80,000 events of the vocal notes, these 410,000 bring the file to about 490,000.
  for (int i = 0; i < 410000; ++i) band.insert(band.end(), {0x01, 0xB1, 0x0A, static_cast<std::uint8_t>(i % 128)});
  std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
  for (const auto* t : {&vocal, &band}) {
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    // The chunk length precedes the data in big-endian order, so both tracks must be complete
    // before this loop. The 1,640,000 bytes of band are written as 00 19 06 40.
    const auto n = static_cast<std::uint32_t>(t->size());
    file.insert(file.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                             static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    file.insert(file.end(), t->begin(), t->end());
  }
  return file;
}

void BM_MidiImportNearEventLimit(benchmark::State& state) {
  log::set_sinks({});
  static const auto file = midi_file();
  for (auto _ : state) {
    // Index 0 is the vocal track because midi_file() writes it first; the accompaniment holds no
    // notes.
    auto imported = midi::import_track(file, 0);
    if (!imported) state.SkipWithError(imported.error().message().c_str());
    benchmark::DoNotOptimize(imported);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_MidiImportNearEventLimit)->Unit(benchmark::kMillisecond);

void BM_MidiListTracksNearEventLimit(benchmark::State& state) {
  log::set_sinks({});
  static const auto file = midi_file();
  for (auto _ : state) benchmark::DoNotOptimize(midi::list_tracks(file));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_MidiListTracksNearEventLimit)->Unit(benchmark::kMillisecond);

}  // namespace
