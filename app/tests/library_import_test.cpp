// The MIDI import jobs run on the test thread: folder names, the free folder, the checks in
// their order with their log lines, and the files a successful import writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "full_disk.hpp"
#include "import_fixtures.hpp"
#include "library/import.hpp"
#include "tarlumen/formats/source.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::app::library::import {
namespace {

namespace fs = std::filesystem;
using app::testing::midi_bytes;
using app::testing::MidiWriter;
using app::testing::names_in;
using app::testing::write_bytes;

// The artist and title are joined with a dash, and a run of characters that are not kept becomes
// one dash, so b//c gives b-c. An empty result becomes song. Names that Windows reserves for
// devices get song- in front whatever their case, while com10 is not one of them. The length stops
// at 80 characters.
TEST(ImportDirName, Examples) {
  const std::string eighty(80, 'a');
  const struct {
    std::string artist, title, expected;
  } cases[] = {
      {"AC/DC", "Back in Black", "AC-DC-Back-in-Black"},
      {"", "Con", "song-Con"},
      {"", "?!…", "song"},
      {"  ", "  ", "song"},
      {"Кино", "Группа крови", "Кино-Группа-крови"},
      {"Beyoncé", "Déjà vu", "Beyoncé-Déjà-vu"},
      {"", "LPT9", "song-LPT9"},
      {"nUl", "", "song-nUl"},
      {"", "com10", "com10"},
      {"a", "b//c", "a-b-c"},
      {"", "  Intro  ", "Intro"},
      // 79 letters and a space reach 80 characters; the dash is cut off afterwards.
      {std::string(79, 'x'), "tail", std::string(79, 'x')},
      {eighty, "tail", eighty},
      {"Ё" + std::string(78, 'x'), "yz", "Ё" + std::string(78, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(dir_name(c.artist, c.title), c.expected) << c.artist << " / " << c.title;
}

TEST(ImportFreeDir, NumbersTakenNamesAndStopsAtOtherErrors) {
  const tarlumen::testing::TempDir dir;
  EXPECT_EQ(free_dir(dir.path(), "name").value(), dir.path() / "name");
  // free_dir makes the folder it returns, which is why the second call with the same name gets
  // name-2 although the test creates nothing in between.
  EXPECT_EQ(free_dir(dir.path(), "name").value(), dir.path() / "name-2");
  dir.write("other", "a plain file counts as taken");
  EXPECT_EQ(free_dir(dir.path(), "other").value(), dir.path() / "other-2");

  // The parent does not exist, so no number could help; free_dir must stop at this error instead
  // of trying further names.
  const auto missing = free_dir(dir.path() / "gone", "name");
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().already_exists);
  EXPECT_EQ(missing.error().message(), "No such file or directory");
}

// The extension is what follows the last dot of the file name, lower-cased. A name that is just
// .mp3 has none, nor has a path ending in a slash, and a byte that is not valid UTF-8 gives no
// match rather than an exception.
TEST(ImportAudioExtension, CanonicalLowerCaseOfTheFiveOnly) {
  EXPECT_EQ(audio_extension("/m/Track.MP3"), "mp3");
  EXPECT_EQ(audio_extension("b.tar.Flac"), "flac");
  for (const char* refused : {"x.aac", ".mp3", "mp3", "Track.", "..", "/m/x.mp3/", "x.m\xffp3"}) {
    EXPECT_EQ(audio_extension(refused), std::nullopt) << refused;
  }
}

TEST(ImportReadMidiFile, ReadsUpToTheLimitAndRefusesOneByteMore) {
  const tarlumen::testing::TempDir dir;
  const auto bytes = midi_bytes({{"Lead", 2}});
  // The padded files still parse, as the two tracks read from at.mid show, so size alone decides
  // about above.mid. The limit itself is allowed.
  const auto at_limit = write_bytes(dir.path() / "at.mid", app::testing::padded_to(bytes, kMidiSizeLimit));
  const auto above = write_bytes(dir.path() / "above.mid", app::testing::padded_to(bytes, kMidiSizeLimit + 1));
  tarlumen::testing::LogCapture logs;
  EXPECT_EQ(read_midi_file(at_limit).value().size(), kMidiSizeLimit);
  EXPECT_EQ(read_tracks(at_limit).value().size(), 2u);
  EXPECT_EQ(read_midi_file(above).error(), ImportError::MidiDamaged);
  const auto warn = logs.once("midi file is too large");
  EXPECT_EQ(warn.target, kLogTarget);
  EXPECT_EQ(warn.field("size"), std::to_string(kMidiSizeLimit + 1));
  EXPECT_EQ(warn.field("limit"), "10485760");

  EXPECT_EQ(read_tracks(dir.path() / "missing.mid").error(), ImportError::MidiUnreadable);
  EXPECT_EQ(logs.count("midi file cannot be read"), 1u);
  EXPECT_EQ(read_tracks(dir.write("bad.mid", "RIFF not a midi file")).error(), ImportError::MidiDamaged);
  EXPECT_EQ(logs.count("midi file cannot be parsed"), 1u);
  // On Linux a folder can be opened for reading and fails at the read itself, so opening alone
  // would not tell.
  EXPECT_EQ(read_tracks(dir.path()).error(), ImportError::MidiUnreadable) << "a folder is not a file";
}

TEST(ImportReadTracks, ListsEveryTrackInFileOrder) {
  const tarlumen::testing::TempDir dir;
  // midi_bytes puts a track without notes in front, so the first one listed here has index 1 and
  // three are read.
  const auto path = write_bytes(dir.path() / "s.mid", midi_bytes({{"Lead Vocal", 3}, {"", 0, false}}));
  const auto tracks = read_tracks(path).value();
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].note_count, 0u);
  EXPECT_EQ(tracks[1].name, "Lead Vocal");
  EXPECT_EQ(tracks[1].note_count, 3u);
  EXPECT_TRUE(tracks[1].has_lyrics);
  EXPECT_EQ(tracks[2].index, 2u);
}

// One folder to import from and a songs folder inside it.
struct ImportFixture {
  // Declared first because the initialisers below use it, and members are built in declaration
  // order.
  tarlumen::testing::TempDir dir;
  // A path and no more; import_midi has to make both folders.
  fs::path songs = dir.path() / "data" / "songs";
  fs::path midi = write_bytes(dir.path() / "in" / "song.mid", midi_bytes({{"Lead Vocal", 4}}));
  fs::path audio = dir.write("Track.MP3", "not really audio");

  // Track 1, because index 0 is the one without notes.
  MidiImportRequest request() const { return {midi, audio, "Back in Black", "AC/DC", 1, songs}; }
};

// Cases that break two things fix the order: with a blank title and a missing MIDI file the answer
// is TitleEmpty, and with track 7 and an .aac file it is TrackMissing, so the title comes before
// the MIDI file and the track before the audio.
TEST(ImportChecks, FirstFailureInTheOrderOfTheChecks) {
  using Setup = std::function<void(ImportFixture&, MidiImportRequest&)>;
  const struct {
    const char* name;
    Setup setup;
    ImportError expected;
    const char* log;
  } cases[] = {
      {"blank title, before the MIDI file is opened",
       [](auto& f, auto& r) { r.title = " \t\u3000", r.midi_path = f.dir.path() / "none.mid"; }, ImportError::TitleEmpty, nullptr},
      {"MIDI file missing", [](auto& f, auto& r) { r.midi_path = f.dir.path() / "none.mid"; }, ImportError::MidiUnreadable,
       "midi file cannot be read"},
      {"MIDI file one byte too large",
       [](auto& f, auto& r) {
         r.midi_path = write_bytes(f.dir.path() / "big.mid",
                                   app::testing::padded_to(midi_bytes({{"L", 2}}), kMidiSizeLimit + 1));
       },
       ImportError::MidiDamaged, "midi file is too large"},
      {"not a MIDI file", [](auto& f, auto& r) { r.midi_path = f.dir.write("x.mid", "MThd"); }, ImportError::MidiDamaged,
       "midi track import failed"},
      {"track index past the end, before the bad audio",
       [](auto& f, auto& r) { r.track = 7, r.audio_path = f.dir.write("x.aac", "a"); }, ImportError::TrackMissing,
       "midi track import failed"},
      {"track without notes", [](auto&, auto& r) { r.track = 0; }, ImportError::TrackWithoutNotes, "midi track import failed"},
      {"aac", [](auto& f, auto& r) { r.audio_path = f.dir.write("x.aac", "a"); }, ImportError::AudioTypeUnsupported, nullptr},
      {"a file named .mp3", [](auto& f, auto& r) { r.audio_path = f.dir.write(".mp3", "a"); }, ImportError::AudioTypeUnsupported,
       nullptr},
      {"a folder named x.mp3",
       [](auto& f, auto& r) { fs::create_directory(r.audio_path = f.dir.path() / "x.mp3"); }, ImportError::AudioNotFound, nullptr},
      {"audio missing", [](auto& f, auto& r) { r.audio_path = f.dir.path() / "gone.ogg"; }, ImportError::AudioNotFound,
       "import audio file cannot be read"},
      {"audio one byte too large",
       [](auto& f, auto& r) { r.audio_path = app::testing::sized_file(f.dir.path() / "big.wav", kAudioSizeLimit + 1); },
       ImportError::AudioTooLarge, "import audio file is too large"},
      {"audio of exactly the limit passes on to the songs folder, which is a file here",
       [](auto& f, auto& r) {
         // The audio passes at the limit, and the failure comes from the next line: data is a
         // file, so data/songs cannot be made.
         r.audio_path = app::testing::sized_file(f.dir.path() / "max.wav", kAudioSizeLimit);
         f.dir.write("data", "a plain file where the data folder should be");
       },
       ImportError::WriteFailed, "import cannot write song files"},
  };
  for (const auto& c : cases) {
    // A new fixture for each case, with the capture opened after setup, so neither files nor log
    // lines carry over.
    ImportFixture f;
    auto request = f.request();
    c.setup(f, request);
    tarlumen::testing::LogCapture logs;
    const auto result = import_midi(request);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.expected) << c.name;
    if (c.log) {
      EXPECT_EQ(logs.count(c.log), 1u) << c.name;
    }
    EXPECT_EQ(logs.count("midi imported"), 0u) << c.name;
    EXPECT_TRUE(names_in(f.songs).empty()) << c.name << ": no song folder is left";
  }
  // names_in is empty for a missing songs folder as well as for an empty one, so the blank title
  // is run again to check that the folder was not even made.
  ImportFixture blank;
  auto request = blank.request();
  request.title = "  ";
  (void)import_midi(request);
  EXPECT_FALSE(fs::exists(blank.songs)) << "a blank title touches nothing";
}

TEST(ImportWrites, TheSongFolderWithExactlyTheAudioAndTheSongFile) {
  ImportFixture f;
  auto request = f.request();
  // The spaces and the newline must be gone from both the folder name and the stored title.
  request.title = "  Back in Black \n";
  request.artist = " AC/DC ";
  tarlumen::testing::LogCapture logs;
  const auto result = import_midi(request);
  ASSERT_TRUE(result) << error_words(result.error());
  const fs::path folder = f.songs / "AC-DC-Back-in-Black";
  EXPECT_EQ(*result, folder / "song.tarlumen.json");
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"audio.mp3", "song.tarlumen.json"}));

  std::ifstream in(*result, std::ios::binary);
  const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(json.back(), '}') << "written exactly, without a newline after the object";
  EXPECT_NE(json.find("\"audio.mp3\""), std::string::npos) << json;
  // Read back through the song loader, so the written file is checked as a song and not just as
  // text.
  const auto song = formats::source::load_song(*result);
  ASSERT_TRUE(song) << song.error().message();
  EXPECT_EQ(song->meta().title, "Back in Black");
  EXPECT_EQ(song->meta().artist, "AC/DC");
  EXPECT_EQ(song->meta().bpm, 120.0);
  EXPECT_EQ(song->audio(), folder / "audio.mp3");
  // The chosen track alone is stored; the empty track 0 of the MIDI file is left out.
  ASSERT_EQ(song->tracks().size(), 1u);
  EXPECT_EQ(song->main_track().name, "Lead Vocal");
  EXPECT_EQ(song->note_count(), 4u);

  const auto info = logs.once("midi imported");
  EXPECT_EQ(info.target, kLogTarget);
  // The fixture's audio text is 16 characters long.
  EXPECT_EQ(info.field("audio_bytes"), "16");
  EXPECT_EQ(info.field("warnings"), "0");
  EXPECT_EQ(logs.once("imported song directory").field("dir"), folder.string());

  // The same song twice more goes into numbered folders.
  EXPECT_EQ(import_midi(request).value(), f.songs / "AC-DC-Back-in-Black-2" / "song.tarlumen.json");
  EXPECT_EQ(import_midi(request).value(), f.songs / "AC-DC-Back-in-Black-3" / "song.tarlumen.json");
}

TEST(ImportWrites, NoTempoMeansNoBpm) {
  ImportFixture f;
  MidiWriter w;
  w.track().name(0, "Solo").on(0, 64).off(480, 64).end(480);
  auto request = f.request();
  request.midi_path = write_bytes(f.dir.path() / "plain.mid", w.bytes());
  request.track = 0;
  const auto result = import_midi(request);
  ASSERT_TRUE(result) << error_words(result.error());
  // MIDI assumes 120 BPM when a file sets no tempo; the song records no BPM instead of that
  // default.
  EXPECT_EQ(formats::source::load_song(*result).value().meta().bpm, std::nullopt);
}

TEST(ImportWrites, AllNamesTakenIsAWriteFailure) {
  ImportFixture f;
  fs::create_directories(f.songs);
  std::ofstream(f.songs / "AC-DC-Back-in-Black") << "a plain file";
  // With the plain name and the numbers 2 to 1000 taken, free_dir gives up after a thousand names
  // instead of going on to 1001.
  for (int n = 2; n <= 1000; ++n) fs::create_directory(f.songs / ("AC-DC-Back-in-Black-" + std::to_string(n)));
  tarlumen::testing::LogCapture logs;
  EXPECT_EQ(import_midi(f.request()).error(), ImportError::WriteFailed);
  EXPECT_EQ(logs.once("import cannot write song files").field("error"), "no free directory name");
}

// A path whose metadata reads as a regular file but whose content cannot be opened: a file
// without permissions, or for root (who opens anything) a write-only kernel attribute.
std::optional<fs::path> unreadable_file(const fs::path& dir) {
  const auto path = dir / "locked.bin";
  std::ofstream(path) << "x";
  // Permissions do not change the file type that stat reports, so the checks before the copy still
  // pass.
  fs::permissions(path, fs::perms::none);
  // Opening is tried for real, because root gets through in spite of the missing permissions.
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return path;
  ::close(fd);
  for (const char* attribute : {"/sys/bus/pci/rescan", "/sys/kernel/mm/ksm/run", "/sys/power/state"}) {
    std::error_code ec;
    // The error_code form gives false for an attribute this kernel does not have, rather than
    // throwing.
    if (!fs::is_regular_file(attribute, ec)) continue;
    const int attr = ::open(attribute, O_RDONLY);
    if (attr < 0) return fs::path(attribute);
    ::close(attr);
  }
  // The caller skips its test on this, as nothing here would make the copy fail.
  return std::nullopt;
}

TEST(ImportWrites, AudioThatCannotBeCopiedAfterTheChecksLeavesNoFolder) {
  ImportFixture f;
  const auto unreadable = unreadable_file(f.dir.path());
  if (!unreadable) GTEST_SKIP() << "no regular file here refuses to be read";
  auto request = f.request();
  request.audio_path = f.dir.path() / "vanishing.ogg";
  // The link supplies the .ogg name the extension check wants; metadata and opening both follow it
  // to the unreadable file.
  fs::create_symlink(*unreadable, request.audio_path);
  tarlumen::testing::LogCapture logs;
  EXPECT_EQ(import_midi(request).error(), ImportError::WriteFailed);
  EXPECT_EQ(logs.count("import cannot write song files"), 1u);
  EXPECT_EQ(logs.count("partial import directory cannot be removed"), 0u);
  // The songs folder stays; only the new folder inside it is taken away.
  EXPECT_TRUE(fs::is_directory(f.songs));
  EXPECT_TRUE(names_in(f.songs).empty()) << "the new folder was removed";
}

// A disk that fills up during the import, once at the audio copy and once at the song file:
// the job's text stays the dialog's, the log says the disk is full, and no folder is left.
TEST(ImportWrites, AFullDiskIsLoggedAsSuchAndLeavesNoFolder) {
  ImportFixture f;
  tarlumen::testing::TempDir disk;
  const auto report = app::testing::on_small_disk(disk.path(), 256, [&](const fs::path& mount) {
    std::string seen;
    for (const std::size_t spare : {std::size_t{0}, std::size_t{4096}}) {
      const fs::path run = mount / std::to_string(spare);
      fs::create_directories(run / "songs");
      app::testing::fill_disk(mount, spare);  // with one free page the audio fits, the song file not
      auto request = f.request();
      request.songs_dir = run / "songs";
      tarlumen::testing::LogCapture logs;
      const auto result = import_midi(request);
      seen += (result ? std::string("imported") : std::string(error_words(result.error()))) + "|";
      // once is called when exactly one line is there; otherwise the words below go into the
      // report and the comparison shows them.
      seen += logs.count("import cannot write song files") == 1 ? logs.once("import cannot write song files").field("error")
                                                                : std::string("no write warning");
      seen += "|" + std::to_string(names_in(request.songs_dir).size()) + "\n";
      // Frees the disk for the next round, which makes its folders before the disk is filled
      // again.
      fs::remove(mount / "fill.bin");
    }
    return seen;
  });
  if (!report) GTEST_SKIP() << "no file system can be mounted for a test here";
  const std::string song_file = (disk.path() / "4096" / "songs" / "AC-DC-Back-in-Black" / "song.tarlumen.json").string();
  // One line for each round: the job's words, the error field of the log, and the number of
  // folders left. With no room the copy fails and the log names no file; with 4096 bytes the 16 of
  // audio fit and writing song.tarlumen.json fails.
  EXPECT_EQ(*report, "song files cannot be written|the disk is full|0\n"
                     "song files cannot be written|writing " + song_file + " failed: the disk is full|0\n");
}

TEST(ImportWrites, WriteSongFileReportsAMissingSource) {
  ImportFixture f;
  const auto folder = f.dir.path() / "dest";
  fs::create_directory(folder);
  auto bytes = midi_bytes({{"L", 2}});
  auto converted = formats::midi::import_track(bytes, 1).value();
  const NewSong song{"T", "", converted.track, std::nullopt, 1, f.dir.path() / "gone.mp3", "mp3"};
  tarlumen::testing::LogCapture logs;
  // Called without import_midi's checks, so the missing audio reaches the copy and comes back as
  // WriteFailed, where the checks would have said AudioNotFound.
  EXPECT_EQ(write_song_file(folder, song).error(), ImportError::WriteFailed);
  EXPECT_EQ(logs.count("import cannot write song files"), 1u);
}

TEST(ImportJobs, LogAFailureAsTaskFailed) {
  ImportFixture f;
  tarlumen::testing::LogCapture logs;
  auto request = f.request();
  request.title = "";
  // The first call builds the job and the second runs it. The job itself logs the failure, under
  // the pool's target though no pool is used here.
  EXPECT_EQ(import_midi_job(request)().error(), ImportError::TitleEmpty);
  EXPECT_EQ(read_tracks_job(f.dir.path() / "none.mid")().error(), ImportError::MidiUnreadable);
  const auto failed = logs.with_message("task failed");
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].target, "tarlumen_app::workers::pool");
  EXPECT_EQ(failed[0].field("error"), "song title is empty");
  EXPECT_EQ(read_tracks_job(f.midi)().value().size(), 2u);
  // Still two: a job that succeeds adds no such line.
  EXPECT_EQ(logs.count("task failed"), 2u);
}

TEST(ImportFormatErrorText, ConverterErrorsByVariant) {
  using E = formats::FormatError;
  EXPECT_EQ(format_error_kind(E::Read{"x"}), ImportError::MidiUnreadable);
  EXPECT_EQ(format_error_kind(E::NoNotes{}), ImportError::TrackWithoutNotes);
  EXPECT_EQ(format_error_kind(E::MidiTrackMissing{3}), ImportError::TrackMissing);
  EXPECT_EQ(format_error_kind(E::InvalidMidi{"x"}), ImportError::MidiDamaged);
  // TooLarge gets the same answer as a file over the limit in read_midi_file.
  EXPECT_EQ(format_error_kind(E::TooLarge{1, 0}), ImportError::MidiDamaged);
  EXPECT_EQ(format_error_kind(E::Song{core::SongError{}}), ImportError::MidiDamaged);
}

}  // namespace
}  // namespace tarlumen::app::library::import
