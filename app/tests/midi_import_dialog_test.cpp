// The MIDI import dialog's pure parts: the default track, titles from file names, error texts,
// the track rows and the file dialog's filter.
#include <gtest/gtest.h>

#include "app/error_text.hpp"
#include "screens/midi_import/midi_import.hpp"

namespace tarlumen::app::screens::midi_import {
namespace {

// Checks the parts of the MIDI import dialog that need no window, thread or database, mostly with
// tables of inputs and expected results. The track tests build their input here, where only a
// track with notes gets a range. The last test passes pick_file a replacement file dialog, so it
// can see the filter asked for and choose the answer.
MidiTrackInfo track(std::size_t index, std::size_t notes, bool lyrics) {
  MidiTrackInfo t;
  t.index = index;
  t.note_count = notes;
  t.has_lyrics = lyrics;
  if (notes > 0) t.range = std::pair<std::uint8_t, std::uint8_t>{60, 79};
  return t;
}

// Tracks without notes are left out first; then lyrics decide, then the note count, then the later
// place. In the first case track 1 wins with 300 notes although track 2 has 900, because only the
// first two have lyrics.
TEST(MidiImportDefaultTrack, LyricsFirstThenMostNotesThenTheLater) {
  const struct {
    const char* name;
    std::vector<MidiTrackInfo> tracks;
    std::optional<std::size_t> expected;
  } cases[] = {
      {"lyrics beat a longer track", {track(0, 100, true), track(1, 300, true), track(2, 900, false)}, 1},
      {"a tie goes to the later", {track(0, 300, true), track(1, 300, true)}, 1},
      {"no lyrics: most notes", {track(0, 0, false), track(1, 40, false), track(2, 30, false)}, 1},
      {"an empty control track with text never counts", {track(0, 0, true), track(1, 50, false), track(2, 20, false)}, 1},
      {"nothing with notes", {track(0, 0, true), track(1, 0, false)}, std::nullopt},
      {"no tracks", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MidiImportScreen::default_track(c.tracks), c.expected) << c.name;
}

// The name is split at its first " - " after the last extension is removed, so "A - B - C.mid"
// gives "A" and "B - C". If either side would be empty, the whole trimmed name becomes the title.
// A leading dot does not start an extension, and a byte that is not UTF-8 turns into U+FFFD.
TEST(MidiImportDefaultTitle, ArtistAndTitleFromTheFileName) {
  const struct {
    const char* path;
    const char* artist;
    const char* title;
  } cases[] = {
      {"/m/Queen - Bohemian Rhapsody.mid", "Queen", "Bohemian Rhapsody"},
      {"A - B - C.mid", "A", "B - C"},
      {"/m/Intro.mid", "", "Intro"},
      {" - Only title.mid", "", "- Only title"},
      {"Artist - .midi", "", "Artist -"},
      {"/m/.hidden", "", ".hidden"},
      {"/m/song.tar.mid", "", "song.tar"},
      {"/m/\xff - x.mid", "\uFFFD", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MidiImportScreen::default_title(c.path), std::pair(std::string(c.artist), std::string(c.title))) << c.path;
  }
}

TEST(MidiImportErrorText, EveryJobErrorHasItsLineAndTheRestIsInternal) {
  using library::import::ImportError;
  const std::pair<ImportError, Text> cases[] = {
      {ImportError::MidiUnreadable, Text::midi_file_unreadable},
      {ImportError::MidiDamaged, Text::midi_file_damaged},
      {ImportError::TrackMissing, Text::selected_track_not_in_file},
      {ImportError::TrackWithoutNotes, Text::selected_track_has_no_notes},
      {ImportError::AudioNotFound, Text::audio_file_not_found},
      {ImportError::AudioTypeUnsupported, Text::unsupported_audio_format},
      {ImportError::AudioTooLarge, Text::audio_file_too_large},
      {ImportError::TitleEmpty, Text::enter_song_title},
      {ImportError::WriteFailed, Text::song_files_not_writable},
      {ImportError::Internal, Text::internal_error},
  };
  // The loop sees only the pairs listed above, so a new ImportError value needs its own row to be
  // checked.
  for (const auto& [error, text] : cases) EXPECT_EQ(app::import_error_text(error), text) << error_words(error);
}

TEST(MidiImportTrackRow, NameNotesRangeAndLyrics) {
  MidiTrackInfo lead = track(1, 312, true);
  lead.name = "  Lead Vocal ";
  lead.range = std::pair<std::uint8_t, std::uint8_t>{60, 79};
  // The row counts from 1, so index 1 is shown as "2.". For note 79, 79 / 12 = 6 gives octave 5
  // and the remainder 7 gives G; note 60 becomes C4 in the same way.
  EXPECT_EQ(track_row_text(lead, Language::En, NoteNames::Letters), "2. Lead Vocal — notes: 312, C4–G5, has lyrics");
  EXPECT_EQ(track_row_text(lead, Language::En, NoteNames::Solfege), "2. Lead Vocal — notes: 312, Do4–Sol5, has lyrics");
  MidiTrackInfo nameless = track(0, 3, false);
  // A name of blanks counts as no name, and the word for "track" in the chosen language takes its
  // place.
  nameless.name = "   ";
  nameless.range = std::pair<std::uint8_t, std::uint8_t>{0, 11};
  EXPECT_EQ(track_row_text(nameless, Language::En, NoteNames::Letters), "1. Track — notes: 3, C-1–B-1");
  // Without a range its part is left out together with the comma before it.
  nameless.range.reset();
  EXPECT_EQ(track_row_text(nameless, Language::Ru, NoteNames::Letters), "1. Дорожка — нот: 3");
}

TEST(MidiImportPickFile, OneFilterNamedByItsExtensionsAndUtf8PathsOnly) {
  using platform::PickKind;
  using platform::PickResult;
  std::vector<FileFilter> asked;
  PickResult answer = PickResult::chosen("/music/Song.MID");
  // The lambda refers to answer itself, so assigning a new value below changes what the next call
  // returns.
  const OpenFileDialog dialog = [&](const FileFilter& filter) {
    asked.push_back(filter);
    return answer;
  };
  EXPECT_EQ(pick_file(kMidiExtensions, dialog).path, "/music/Song.MID");
  EXPECT_EQ(asked.back().name, "mid, midi");
  EXPECT_EQ(asked.back().extensions, (std::vector<std::string>{"mid", "midi"}));
  (void)pick_file(library::import::kAudioExtensions, dialog);
  EXPECT_EQ(asked.back().name, "mp3, ogg, flac, wav, m4a");
  answer = PickResult::chosen("/music/\xff.mid");
  // A chosen path that is not UTF-8 is reported as Cancelled, so the caller never receives it.
  EXPECT_EQ(pick_file(kMidiExtensions, dialog).kind, PickKind::Cancelled);
  answer = PickResult::cancelled();
  EXPECT_EQ(pick_file(kMidiExtensions, dialog).kind, PickKind::Cancelled);
  answer = PickResult::not_available();
  EXPECT_EQ(pick_file(kMidiExtensions, dialog).kind, PickKind::NotAvailable);
  // With no dialog function set, the answer is the same as from a dialog that is not available.
  EXPECT_EQ(pick_file(kMidiExtensions, OpenFileDialog{}).kind, PickKind::NotAvailable);
}

}  // namespace
}  // namespace tarlumen::app::screens::midi_import
