// MIDI import: parse a Standard MIDI File into kept events and a tempo map, list its tracks,
// and turn one track into a monophonic vocal track with lyrics and phrases.
#include "tarlumen/formats/midi.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "smf_reader.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::formats::midi {
namespace {

constexpr std::string_view kLogTarget = "tarlumen_formats::midi";
constexpr double kDefaultMicrosPerBeat = 500000;  // 120 beats per minute
// In seconds, like the four limits that follow; import_track compares them with times taken from
// the tempo map.
constexpr double kShortestNote = 0.02;
constexpr double kLatestEnd = 21600;
constexpr double kPhraseGap = 0.8;
constexpr double kLongPhraseGap = 0.25;
constexpr double kLongPhrase = 6.0;

FormatError invalid(std::string text) { return FormatError::InvalidMidi{std::move(text)}; }

// The view shares the bytes it is given; nothing is copied or decoded here.
std::string_view as_text(smf::Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// One set-tempo event: its tick counted from the start of its track, and microseconds per beat.
struct TempoEntry {
  std::uint64_t tick;
  std::uint32_t micros;
};

// Independent of the locale, and fine with negative char values, which bytes of non-ASCII text can
// have.
bool is_ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// A Text event that can carry lyrics: not empty, not an "@" header of a karaoke file, not blank.
bool is_usable_text(std::string_view data) {
  if (data.empty() || data.front() == '@') return false;
  return !std::all_of(data.begin(), data.end(), is_ascii_blank);
}

// Needs tempos sorted by tick. Each segment stores its first tick, the seconds elapsed there and
// the seconds per tick from there on. At 480 ticks per beat with a tempo of 250000 at tick 960,
// the default tempo fills the first segment, and the second starts at 960 with 960 * 500000 /
// 480000000 = 1.0 s.
std::vector<TempoSegment> build_tempo_map(const std::vector<TempoEntry>& tempos, std::uint16_t ticks_per_beat) {
  // Dividing microseconds per beat by this gives seconds per tick. parse_midi has already refused
  // zero ticks per beat.
  const double d = static_cast<double>(ticks_per_beat) * 1000000.0;
  std::vector<TempoSegment> map;
  TempoSegment current{0, 0.0, kDefaultMicrosPerBeat / d};
  for (const TempoEntry& t : tempos) {
    // A tempo at the tick where the current segment starts only replaces its rate. So the last of
    // several tempos at one tick wins, and a tempo at tick 0 replaces the default without leaving
    // an empty segment.
    if (t.tick > current.tick) {
      map.push_back(current);
      const double seconds = current.seconds + static_cast<double>(t.tick - current.tick) * current.seconds_per_tick;
      current = {t.tick, seconds, current.seconds_per_tick};
    }
    current.seconds_per_tick = static_cast<double>(t.micros) / d;
  }
  // The last segment is open-ended. It is pushed even without tempo events, so the map is never
  // empty and begins at tick 0.
  map.push_back(current);
  return map;
}

// A note still in ticks, before import_track converts it to seconds; the lyrics pass fills in the
// syllable.
struct TickNote {
  std::uint64_t start;
  std::uint64_t end;
  std::uint8_t key;
  std::string syllable;
};

}  // namespace

// Takes the first name that is not blank once decoded and trimmed, so an empty name event does not
// hide a later one. The result is a copy because the trimmed view refers to a local string.
std::optional<std::string> MidiFile::track_name(std::span<const MidiEvent> events, Encoding encoding) {
  for (const MidiEvent& e : events) {
    if (e.kind != MidiEventKind::TrackName) continue;
    const std::string decoded = decode_text(e.data, encoding);
    const std::string_view trimmed = text::trim(decoded);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

double MidiFile::seconds_at(std::uint64_t tick) const {
  // Finds the first segment that starts after the tick; the one before it covers the tick. With a
  // second segment at tick 960, 1.0 s and 250000 microseconds per beat of 480 ticks, tick 1200
  // gives 1.0 + 0.125 = 1.125 s.
  auto it = std::upper_bound(tempo_map.begin(), tempo_map.end(), tick,
                             [](std::uint64_t t, const TempoSegment& s) { return t < s.tick; });
  if (it == tempo_map.begin()) return 0.0;  // cannot happen: the first segment is at tick 0
  --it;
  return it->seconds + static_cast<double>(tick - it->tick) * it->seconds_per_tick;
}

// A bad header is an error, but a damaged track is not: EventReader::next returns false at the
// broken event and the events before it are kept. Tempo events of all tracks go into one list, so
// a tempo set in one track times the others too.
std::expected<MidiFile, FormatError> parse_midi(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxFileBytes) return std::unexpected(FormatError(FormatError::TooLarge{bytes.size(), kMaxFileBytes}));
  smf::ChunkReader chunks(bytes);
  const auto header = chunks.header();
  if (!header) {
    return std::unexpected(invalid((header.error().malformed ? "malformed midi: " : "invalid midi: ") + header.error().message));
  }
  // With the top bit set, the division counts SMPTE frames and subframes rather than ticks per
  // beat.
  if (header->division & 0x8000) return std::unexpected(invalid("SMPTE timing is not supported"));
  if (header->division == 0) return std::unexpected(invalid("ticks per beat is zero"));

  MidiFile file;
  file.ticks_per_beat = header->division;
  std::vector<TempoEntry> tempos;
  std::string detection;  // every text of the file, each followed by a space
  std::uint64_t event_count = 0;

  while (const auto chunk = chunks.next_track()) {
    if (file.tracks.size() == kMaxTracks) return std::unexpected(invalid("too many tracks"));
    MidiTrack track;
    std::uint64_t tick = 0;
    smf::EventReader reader(*chunk);
    smf::Event event;
    while (reader.next(event)) {
      // Deltas count from the previous event of whatever kind, so the tick must advance before
      // events are filtered out.
      tick = sat_add(tick, std::uint64_t{event.delta});
      // Counts events of every kind over all tracks, not just the kept ones.
      if (++event_count > kMaxEvents) return std::unexpected(invalid("too many events"));
      // Set for skipped events too, so the end-of-track event can extend a note that is still
      // open.
      track.end_tick = tick;
      if (event.type == smf::EventType::Channel) {
        // The mask drops the channel number, so notes of all channels in a track are merged.
        const std::uint8_t kind = event.status & 0xF0;
        // A note-on with velocity 0 means note-off in MIDI; writers use it to stay in one running
        // status.
        if (kind == 0x80 || (kind == 0x90 && event.data2 == 0)) {
          track.events.push_back({tick, MidiEventKind::NoteOff, event.data1, {}});
        } else if (kind == 0x90) {
          track.events.push_back({tick, MidiEventKind::NoteOn, event.data1, {}});
        }
        continue;
      }
      if (event.type != smf::EventType::Meta) continue;
      switch (event.meta_type) {
        case smf::kMetaText:
        case smf::kMetaTrackName:
        case smf::kMetaLyric: {
          const MidiEventKind kind = event.meta_type == smf::kMetaText        ? MidiEventKind::Text
                                     : event.meta_type == smf::kMetaTrackName ? MidiEventKind::TrackName
                                                                              : MidiEventKind::Lyric;
          track.events.push_back({tick, kind, 0, as_text(event.payload)});
          detection.append(as_text(event.payload));
          detection.push_back(' ');
          // The flag covers the whole file: one Lyric event in any track makes import_track ignore
          // Text events in every track.
          if (kind == MidiEventKind::Lyric) file.has_lyrics = true;
          break;
        }
        case smf::kMetaSetTempo:
          // Three bytes, most significant first; a shorter payload is skipped.
          if (event.payload.size() >= 3) {
            const std::uint32_t micros = (std::uint32_t{event.payload[0]} << 16) |
                                         (std::uint32_t{event.payload[1]} << 8) | std::uint32_t{event.payload[2]};
            tempos.push_back({tick, micros});
          }
          break;
        default:
          break;
      }
      // Stands outside the switch so that it ends the event loop; bytes after the end-of-track
      // event are not read.
      if (event.meta_type == smf::kMetaEndOfTrack) break;
    }
    file.tracks.push_back(std::move(track));
  }

  // Ticks start over with each track, so the joined list is out of order. The sort must be stable:
  // among equal ticks build_tempo_map lets the last one win, which should be the last in file
  // order.
  std::stable_sort(tempos.begin(), tempos.end(), [](const TempoEntry& a, const TempoEntry& b) { return a.tick < b.tick; });
  // The first tempo by tick counts, even if it comes after tick 0: 500000 gives 120. A zero tempo
  // is passed over to avoid dividing by it.
  if (!tempos.empty() && tempos.front().micros != 0) file.bpm = 60000000.0 / tempos.front().micros;
  log::debug(kLogTarget, "midi parsed",
             {{"tracks", file.tracks.size()},
              {"ticks_per_beat", file.ticks_per_beat},
              {"tempo_changes", tempos.size()},
              {"events", event_count}});
  file.tempo_map = build_tempo_map(tempos, file.ticks_per_beat);
  // One encoding is chosen for the whole file, so this waits until the texts of all tracks are
  // collected.
  file.encoding = detect_encoding(detection);
  return file;
}

std::expected<std::vector<MidiTrackInfo>, FormatError> list_tracks(std::span<const std::uint8_t> bytes) {
  auto file = parse_midi(bytes);
  if (!file) return std::unexpected(std::move(file.error()));
  std::vector<MidiTrackInfo> infos;
  infos.reserve(file->tracks.size());
  for (std::size_t i = 0; i < file->tracks.size(); ++i) {
    const MidiTrack& track = file->tracks[i];
    MidiTrackInfo info;
    info.name = MidiFile::track_name(track.events, file->encoding);
    // The position among the track chunks, which import_track takes as its index.
    info.index = i;
    for (const MidiEvent& e : track.events) {
      if (e.kind == MidiEventKind::NoteOn) {
        // Counts raw note-ons; an import may keep fewer, since it drops short and late notes.
        ++info.note_count;
        if (!info.range) {
          info.range = std::pair{e.key, e.key};
        } else {
          info.range->first = std::min(info.range->first, e.key);
          info.range->second = std::max(info.range->second, e.key);
        }
      } else if (e.kind == MidiEventKind::Lyric || (e.kind == MidiEventKind::Text && is_usable_text(e.data))) {
        info.has_lyrics = true;
      }
    }
    infos.push_back(std::move(info));
  }
  return infos;
}

// Works in passes: notes in ticks, then lyrics, then seconds, then phrases. Lyrics are assigned
// before short and late notes are dropped, so the text of a dropped note goes with it and does not
// slide onto a neighbour.
std::expected<MidiImport, FormatError> import_track(std::span<const std::uint8_t> bytes, std::size_t index) {
  auto parsed = parse_midi(bytes);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  const MidiFile& file = *parsed;
  if (index >= file.tracks.size()) return std::unexpected(FormatError(FormatError::MidiTrackMissing{index}));
  const MidiTrack& track = file.tracks[index];
  WarningCollector warnings;

  // One note at a time: a note-on while a note is open ends that note (the later note wins).
  std::vector<TickNote> notes;
  // Start tick and key of the note that is sounding, if there is one.
  std::optional<std::pair<std::uint64_t, std::uint8_t>> open;
  bool polyphonic = false;
  // Key 60 on at 0, key 64 on at 240, 60 off at 480 and 64 off at 720 give 60 from 0 to 240 and 64
  // from 240 to 720. The release of 60 is ignored, since by then another key is open.
  for (const MidiEvent& e : track.events) {
    if (e.kind == MidiEventKind::NoteOn) {
      if (open) {
        polyphonic = true;
        // Notes of a chord start at one tick, so the earlier ones would have no length; they are
        // skipped and the last note-on stays.
        if (open->first < e.tick) notes.push_back({open->first, e.tick, open->second, {}});
      }
      open = std::pair{e.tick, e.key};
    } else if (e.kind == MidiEventKind::NoteOff && open && e.key == open->second) {
      notes.push_back({open->first, e.tick, open->second, {}});
      open.reset();
    }
  }
  // A note that was never released lasts to the end of the track.
  if (open) notes.push_back({open->first, std::max(open->first, track.end_tick), open->second, {}});
  if (polyphonic) warnings.push_str(std::nullopt, "дорожка полифоническая, оставлена верхняя по времени нота");

  // Lyrics: each text goes to the first note from the cursor that starts no earlier than a
  // little before it (an eighth of a beat).
  const std::uint64_t tolerance = file.ticks_per_beat / 8;
  std::size_t cursor = 0;
  for (const MidiEvent& e : track.events) {
    const bool used = e.kind == MidiEventKind::Lyric ||
                      (!file.has_lyrics && e.kind == MidiEventKind::Text && is_usable_text(e.data));
    if (!used) continue;
    std::string lyric = decode_text(e.data, file.encoding);
    // Karaoke files mark a new line or screen with a leading slash or backslash, so "/Hel" becomes
    // "Hel". Text made only of such marks becomes empty and is skipped below.
    const std::size_t lead = lyric.find_first_not_of("\\/");
    lyric.erase(0, lead == std::string::npos ? lyric.size() : lead);
    std::erase_if(lyric, [](char c) { return c == '\r' || c == '\n'; });
    // The trimmed text serves only for this test; the stored syllable keeps its spaces, which can
    // show where words begin.
    if (text::trim(lyric).empty()) continue;
    // Stops the unsigned subtraction from wrapping near the start of the track.
    const std::uint64_t threshold = e.tick >= tolerance ? e.tick - tolerance : 0;
    while (cursor < notes.size() && notes[cursor].start < threshold) ++cursor;
    // Both notes and events are in tick order, so once the notes run out, no later text can find
    // one.
    if (cursor >= notes.size()) break;
    notes[cursor].syllable = std::move(lyric);
    // A note takes one text at most; a second text at the same tick goes to the next note.
    ++cursor;
  }

  // Seconds through the tempo map; too short and too late notes are dropped and counted.
  std::vector<core::Note> kept;
  std::size_t short_count = 0;
  std::size_t late_count = 0;
  for (TickNote& n : notes) {
    // Both ends go through the tempo map, so a note that spans a tempo change gets its true
    // length.
    const double start = file.seconds_at(n.start);
    const double end = file.seconds_at(n.end);
    const double duration = end - start;
    // Written as a negation so that a NaN duration is dropped as well.
    if (!(duration >= kShortestNote)) {
      ++short_count;
      continue;
    }
    // start + duration is what the model and the JSON format check; it may round above `end`.
    if (end > kLatestEnd || start + duration > kLatestEnd) {
      ++late_count;
      continue;
    }
    if (!std::isfinite(start) || start < 0) {
      return std::unexpected(FormatError(FormatError::Song{core::SongError::note_start(start)}));
    }
    if (!std::isfinite(duration) || duration <= 0) {
      return std::unexpected(FormatError(FormatError::Song{core::SongError::note_duration(duration)}));
    }
    if (n.key > 127) return std::unexpected(FormatError(FormatError::Song{core::SongError::midi_pitch(n.key)}));
    kept.push_back({std::move(n.syllable), start, duration, core::NoteKind::Normal, n.key});
  }
  if (short_count > 0) warnings.push(std::nullopt, fmt::format("удалено нот короче 0,02 с: {}", short_count));
  if (late_count > 0) warnings.push(std::nullopt, fmt::format("удалено нот позже шести часов: {}", late_count));
  // The limit applies to the notes left after dropping.
  if (kept.size() > kMaxNotes) return std::unexpected(FormatError(FormatError::TooManyNotes{kMaxNotes}));
  // Must come before the phrase pass, whose last close_phrase call relies on there being at least
  // one note.
  if (kept.empty()) return std::unexpected(FormatError(FormatError::NoNotes{}));

  // Phrases: a pause of 0.8 s, or of 0.25 s once the phrase has lasted 6 s, starts a new one.
  std::vector<core::Phrase> phrases;
  std::vector<core::Note> current;
  double phrase_start = 0;
  const auto close_phrase = [&]() -> std::expected<void, FormatError> {
    auto phrase = core::Phrase::create(std::move(current));
    // A moved-from vector has no guaranteed contents; clearing makes it empty for the next phrase.
    current.clear();
    if (!phrase) return std::unexpected(FormatError(FormatError::Song{phrase.error()}));
    phrases.push_back(std::move(*phrase));
    return {};
  };
  for (core::Note& note : kept) {
    if (!current.empty()) {
      const double previous_end = current.back().start + current.back().duration;
      const double gap = note.start - previous_end;
      // Measured to the end of the last note, so the pause itself does not count. After a phrase
      // from 0 to 6.5 s, a note at 6.8 s starts a new one (gap 0.3, length 6.5); after only 3 s
      // the same gap would not.
      const double length = previous_end - phrase_start;
      if (gap >= kPhraseGap || (gap >= kLongPhraseGap && length >= kLongPhrase)) {
        if (auto r = close_phrase(); !r) return std::unexpected(std::move(r.error()));
      }
    }
    if (current.empty()) phrase_start = note.start;
    current.push_back(std::move(note));
  }
  // The loop closes a phrase only when another note follows, so the last one is closed here.
  if (auto r = close_phrase(); !r) return std::unexpected(std::move(r.error()));

  // Logged before the phrases are moved away; moving notes out of kept left its size unchanged.
  log::debug(kLogTarget, "midi track imported",
             {{"track_index", index}, {"notes", kept.size()}, {"phrases", phrases.size()}, {"warnings", warnings.raised()}});
  auto built = core::Track::create(std::move(phrases));
  if (!built) return std::unexpected(FormatError(FormatError::Song{built.error()}));
  built->name = MidiFile::track_name(track.events, file.encoding);
  // finish consumes the collector, so every warning must have been added by now.
  return MidiImport{file.bpm, std::move(*built), std::move(warnings).finish()};
}

}  // namespace tarlumen::formats::midi
