// MIDI import: header and chunk recovery rules, tempo map, monophonic reduction, lyrics,
// dropped notes, phrases, encodings and the track list.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "tarlumen/formats/midi.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::formats {
namespace {

using testing::MidiWriter;

std::vector<core::Note> notes_of(const midi::MidiImport& import) {
  std::vector<core::Note> out;
  for (const auto& p : import.track.phrases()) out.insert(out.end(), p.notes().begin(), p.notes().end());
  return out;
}

midi::MidiImport import_ok(const MidiWriter& w, std::size_t track = 0) {
  auto r = midi::import_track(w.bytes(), track);
  if (!r) ADD_FAILURE() << r.error().message();
  return std::move(*r);
}

std::string error_of(const std::vector<std::uint8_t>& bytes) {
  const auto r = midi::parse_midi(bytes);
  return r ? "(no error)" : r.error().message();
}

TEST(MidiParse, HeaderFailures) {
  EXPECT_EQ(error_of(testing::bytes_of("RIFF....")), "invalid MIDI file: invalid midi: the file does not start with an MThd chunk");
  EXPECT_EQ(error_of({'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 0}), "invalid MIDI file: malformed midi: header chunk length 2 is below 6");
  EXPECT_EQ(error_of({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}), "invalid MIDI file: malformed midi: the header chunk is cut short");
  MidiWriter smpte(0xE728);  // -25 frames per second, 40 ticks per frame
  smpte.track().on(0, 60).off(10, 60);
  EXPECT_EQ(error_of(smpte.bytes()), "invalid MIDI file: SMPTE timing is not supported");
  MidiWriter zero(0);
  zero.track().on(0, 60).off(10, 60);
  EXPECT_EQ(error_of(zero.bytes()), "invalid MIDI file: ticks per beat is zero");
}

TEST(MidiParse, SizeLimitAtTheBoundary) {
  MidiWriter w;
  w.track().on(0, 60).off(480, 60);
  auto bytes = w.bytes();
  // Pad with an unknown chunk so the file is exactly at the limit.
  const std::size_t pad = midi::kMaxFileBytes - bytes.size() - 8;
  bytes.insert(bytes.end(), {'X', 'X', 'X', 'X', static_cast<std::uint8_t>(pad >> 24), static_cast<std::uint8_t>(pad >> 16),
                             static_cast<std::uint8_t>(pad >> 8), static_cast<std::uint8_t>(pad)});
  bytes.resize(midi::kMaxFileBytes, 0);
  const auto at_limit = midi::parse_midi(bytes);
  ASSERT_TRUE(at_limit) << at_limit.error().message();
  EXPECT_EQ(at_limit->tracks.size(), 1u);
  bytes.push_back(0);
  EXPECT_EQ(error_of(bytes), "file is too large: 10485761 bytes, limit 10485760");
}

TEST(MidiParse, CutEventKeepsEarlierEventsAndLaterChunks) {
  MidiWriter w;
  w.track().on(0, 60).off(480, 60).raw({0x00, 0x90, 0x3C});  // a note-on missing its velocity
  w.track().on(0, 62).off(480, 62);
  const auto file = midi::parse_midi(w.bytes());
  ASSERT_TRUE(file);
  ASSERT_EQ(file->tracks.size(), 2u);
  EXPECT_EQ(file->tracks[0].events.size(), 2u);
  EXPECT_EQ(file->tracks[0].end_tick, 480u);
  EXPECT_EQ(file->tracks[1].events.size(), 2u);
}

TEST(MidiParse, RunningStatusSurvivesMetaEventsAndEndOfTrackStops) {
  MidiWriter w;
  w.track().on(0, 60).lyric(0, "la").event(480, {60, 0}).end(480).on(960, 62);  // {60, 0}: no status byte
  const auto file = midi::parse_midi(w.bytes());
  ASSERT_TRUE(file);
  const auto& events = file->tracks[0].events;
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].kind, midi::MidiEventKind::NoteOff);
  EXPECT_EQ(events[2].tick, 480u);
  EXPECT_EQ(file->tracks[0].end_tick, 480u);  // nothing after the end-of-track event is read
  EXPECT_TRUE(file->has_lyrics);
}

TEST(MidiParse, UnreadableOrCutChunksEndTheTrackList) {
  MidiWriter w;
  w.track().on(0, 60).off(480, 60);
  auto bytes = w.bytes();
  bytes.insert(bytes.end(), {'M', 'T', 'r'});  // not even a chunk header
  EXPECT_EQ(midi::parse_midi(bytes)->tracks.size(), 1u);

  // A last track chunk that claims more bytes than the file has keeps what is there.
  MidiWriter cut;
  cut.track().on(0, 60).off(480, 60);
  cut.track().on(0, 62).off(480, 62).on(480, 64).off(960, 64);
  auto cut_bytes = cut.bytes();
  cut_bytes.erase(cut_bytes.end() - 3, cut_bytes.end());
  const auto file = midi::parse_midi(cut_bytes);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->tracks.size(), 2u);
  EXPECT_EQ(file->tracks[1].events.size(), 3u);
}

TEST(MidiParse, EventAndTrackLimits) {
  MidiWriter w;
  w.track();
  std::vector<std::uint8_t> many;
  many.reserve(500001 * 3);
  for (int i = 0; i < 500001; ++i) many.insert(many.end(), {0x00, 0xC0, 0x01});  // program changes
  w.raw(many);
  EXPECT_EQ(error_of(w.bytes()), "invalid MIDI file: too many events");

  std::vector<std::uint8_t> tracks = MidiWriter().bytes();
  for (int i = 0; i < 65536; ++i) tracks.insert(tracks.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
  EXPECT_EQ(error_of(tracks), "invalid MIDI file: too many tracks");
  tracks.erase(tracks.end() - 8, tracks.end());
  EXPECT_EQ(midi::parse_midi(tracks)->tracks.size(), 65535u);
}

TEST(MidiTempo, DefaultTempoAndChanges) {
  MidiWriter plain;
  plain.track().on(960, 60).off(1440, 60);
  const auto a = import_ok(plain);
  EXPECT_EQ(a.bpm, std::nullopt);
  EXPECT_DOUBLE_EQ(notes_of(a)[0].start, 1.0);

  MidiWriter changes;
  changes.track().tempo(0, 500000).tempo(960, 250000).on(960, 60).off(1440, 60);
  const auto b = import_ok(changes);
  EXPECT_EQ(b.bpm, 120.0);
  EXPECT_DOUBLE_EQ(notes_of(b)[0].start, 1.0);
  EXPECT_DOUBLE_EQ(notes_of(b)[0].duration, 0.25);

  // Two tempo events at tick 0: bpm from the first track's, the map from the second's.
  MidiWriter two;
  two.track().tempo(0, 1000000).on(480, 60).off(960, 60);
  two.track().tempo(0, 250000);
  const auto c = import_ok(two);
  EXPECT_EQ(c.bpm, 60.0);
  EXPECT_DOUBLE_EQ(notes_of(c)[0].start, 0.25);
}

TEST(MidiImport, PolyphonyKeepsTheLaterNote) {
  tarlumen::testing::LogCapture capture;
  MidiWriter w;
  w.track().on(0, 60).on(480, 64).off(600, 60).off(960, 64).on(960, 67).on(960, 69).off(1440, 69);
  const auto r = import_ok(w);
  const auto notes = notes_of(r);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].midi, 60);
  EXPECT_DOUBLE_EQ(notes[0].start, 0.0);
  EXPECT_DOUBLE_EQ(notes[0].duration, 0.5);
  EXPECT_EQ(notes[1].midi, 64);
  EXPECT_DOUBLE_EQ(notes[1].duration, 0.5);
  EXPECT_EQ(notes[2].midi, 69);  // 67 and 69 start together: the later one wins
  EXPECT_EQ(r.warnings, (std::vector<SongWarning>{{std::nullopt, "дорожка полифоническая, оставлена верхняя по времени нота"}}));
  EXPECT_EQ(capture.once("midi track imported").field("notes"), "3");
}

TEST(MidiImport, NoteEndingsAndDrops) {
  MidiWriter w;
  // Velocity 0 closes like a note-off; running status carries the second note-on.
  w.track().on(0, 60).event(480, {0x90, 60, 0}).event(480, {0x90, 62, 90}).raw({0x83, 0x60, 62, 0});
  // A note-on without its note-off lasts to the last event of the track.
  w.on(1440, 64).text(1920, "x");
  const auto notes = notes_of(import_ok(w));
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_DOUBLE_EQ(notes[0].duration, 0.5);
  EXPECT_EQ(notes[1].midi, 62);
  EXPECT_DOUBLE_EQ(notes[1].duration, 0.5);
  EXPECT_DOUBLE_EQ(notes[2].duration, 0.5);

  MidiWriter dropped;
  dropped.track().on(0, 60).off(480, 60).on(960, 62).off(961, 62).on(1440, 64);  // short, then open at the end
  const auto r = import_ok(dropped);
  EXPECT_EQ(notes_of(r).size(), 1u);
  EXPECT_EQ(r.warnings, (std::vector<SongWarning>{{std::nullopt, "удалено нот короче 0,02 с: 2"}}));

  // One tick is about 16.8 s at the slowest tempo with one tick per beat: notes past six hours go.
  MidiWriter late(1);
  late.track().tempo(0, 0xFFFFFF).on(0, 60).off(1, 60).on(1300, 62).off(1301, 62);
  const auto l = import_ok(late);
  EXPECT_EQ(notes_of(l).size(), 1u);
  EXPECT_EQ(l.warnings, (std::vector<SongWarning>{{std::nullopt, "удалено нот позже шести часов: 1"}}));

  MidiWriter all_short;
  all_short.track().on(0, 60).off(1, 60);
  tarlumen::testing::LogCapture capture;
  EXPECT_EQ(midi::import_track(all_short.bytes(), 0).error().message(), "song has no notes");
  EXPECT_EQ(capture.once("song file warning").field("message"), "удалено нот короче 0,02 с: 1");
  EXPECT_EQ(midi::import_track(all_short.bytes(), 1).error().message(), "MIDI track 1 does not exist");
}

TEST(MidiImport, LyricToleranceAndCleaning) {
  MidiWriter w;
  w.track()
      .on(0, 60).off(100, 60)
      .on(880, 62).off(885, 62)  // dropped later as short, but counted for lyric placement
      .on(900, 64).lyric(950, "\\/la\r\n").off(1000, 64)
      .lyric(1000, "/")  // only separators: ignored, takes no note
      .on(1200, 65).lyric(1200, " ti ").off(1400, 65)
      .lyric(1500, "surplus");
  const auto r = import_ok(w);
  const auto notes = notes_of(r);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].syllable, "");
  EXPECT_EQ(notes[1].syllable, "la");
  EXPECT_EQ(notes[2].syllable, " ti ");
}

TEST(MidiImport, TextEventsServeOnlyFilesWithoutLyricEvents) {
  MidiWriter karaoke;
  karaoke.track().text(0, "@KMIDI KARAOKE FILE").text(0, "@TTitle").on(0, 60).text(0, "Hel").off(240, 60)
      .on(240, 62).text(240, "lo").off(480, 62);
  const auto k = import_ok(karaoke);
  EXPECT_EQ(notes_of(k)[0].syllable, "Hel");
  EXPECT_EQ(notes_of(k)[1].syllable, "lo");

  MidiWriter mixed;
  mixed.track().on(0, 60).text(0, "text").off(240, 60);
  mixed.track().lyric(0, "lyric");
  EXPECT_EQ(notes_of(import_ok(mixed))[0].syllable, "");
  const auto list = midi::list_tracks(mixed.bytes());
  ASSERT_TRUE(list);
  EXPECT_TRUE((*list)[0].has_lyrics);
  EXPECT_TRUE((*list)[1].has_lyrics);
}

TEST(MidiImport, PhrasesCutAtPauses) {
  // 480 ticks per beat at 120 BPM: 960 ticks are one second.
  MidiWriter w;
  w.track();
  std::uint32_t t = 0;
  // Notes of 1 s with 0.5 s gaps: the phrase grows to 7 s before a 0.5 s gap may cut it.
  for (int i = 0; i < 6; ++i) {
    w.on(t, 60).off(t + 960, 60);
    t += 960 + 480;
  }
  // A gap of 0.8 s always cuts; 0.79 s in a short phrase does not.
  t += 768 - 480;
  w.on(t, 62).off(t + 960, 62);
  t += 960 + 758;
  w.on(t, 64).off(t + 960, 64);
  const auto r = import_ok(w);
  const auto& phrases = r.track.phrases();
  ASSERT_EQ(phrases.size(), 3u);
  EXPECT_EQ(phrases[0].notes().size(), 5u);  // the sixth note follows a 0.5 s gap after 7 s of phrase
  EXPECT_EQ(phrases[1].notes().size(), 1u);
  EXPECT_EQ(phrases[2].notes().size(), 2u);
}

TEST(MidiImport, OneEncodingForTheWholeFile) {
  const std::string name = testing::encode_as("Вокал", "WINDOWS-1251");
  const std::string lyric = testing::encode_as("Ой, мороз, мороз", "WINDOWS-1251");
  MidiWriter w;
  w.track().name(0, name).on(0, 60).lyric(0, lyric).off(480, 60);
  const auto r = import_ok(w);
  EXPECT_EQ(r.track.name, "Вокал");
  EXPECT_EQ(notes_of(r)[0].syllable, "Ой, мороз, мороз");

  // A byte-order mark at the start of the first text makes every text UTF-8.
  MidiWriter bom;
  bom.track().name(0, "\xEF\xBB\xBFVox").on(0, 60).lyric(0, "caf\xE9").off(480, 60);
  const auto b = import_ok(bom);
  EXPECT_EQ(b.track.name, "Vox");
  EXPECT_EQ(notes_of(b)[0].syllable, "caf\xEF\xBF\xBD");
}

TEST(MidiList, TracksWithNamesRangesAndLyrics) {
  MidiWriter w;
  w.track().tempo(0, 500000).name(0, "  Conductor ");
  w.track().name(0, " ").name(0, "Voice").on(0, 64).off(10, 64).on(10, 55).off(20, 55).text(20, "  \t");
  w.track().lyric(0, "");
  const auto list = midi::list_tracks(w.bytes());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0], (midi::MidiTrackInfo{"Conductor", 0, 0, std::nullopt, false}));
  EXPECT_EQ((*list)[1], (midi::MidiTrackInfo{"Voice", 1, 2, std::pair<std::uint8_t, std::uint8_t>{55, 64}, false}));
  EXPECT_EQ((*list)[2], (midi::MidiTrackInfo{std::nullopt, 2, 0, std::nullopt, true}));
}

}  // namespace
}  // namespace tarlumen::formats

namespace tarlumen::formats {
namespace {

TEST(MidiImport, NoteLimit) {
  // 48 ticks per beat at 120 BPM: a note of 10 ticks lasts about 0.1 s.
  const auto with_notes = [](std::uint32_t n) {
    MidiWriter w(48);
    w.track();
    for (std::uint32_t i = 0; i < n; ++i) w.on(i * 20, 60).off(i * 20 + 10, 60);
    return w;
  };
  EXPECT_EQ(notes_of(import_ok(with_notes(20000))).size(), 20000u);
  EXPECT_EQ(midi::import_track(with_notes(20001).bytes(), 0).error().message(), "too many notes: limit 20000");
}

}  // namespace
}  // namespace tarlumen::formats
