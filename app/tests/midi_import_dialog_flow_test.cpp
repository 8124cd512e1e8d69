// The MIDI import dialog drawn frame by frame over an App with a real task pool and database:
// reading tracks from Enter and Browse…, the default track, the Import button's conditions, a
// failed and a successful import, and closing while an import runs.
// g++ 12 reports a false out-of-bounds copy inside the MIDI writer's vector growth here.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app_fixture.hpp"
#include "import_fixtures.hpp"
#include "kit_harness.hpp"
#include "screens/midi_import/midi_import.hpp"
#include "theme/palette.hpp"

namespace tarlumen::app::screens::midi_import {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct DialogRun {
  testing::AppHarness h;
  testing_kit::Harness k{Theme::Dark, {1280.0F, 720.0F}};
  MidiImportScreen screen;
  bool closed = false;
  fs::path midi;

  DialogRun() {
    h.start();
    midi = testing::write_bytes(h.dir.path() / "in" / "Queen - Bohemian Rhapsody.mid",
                                testing::midi_bytes({{"Bass", 40, false}, {"Lead Vocal", 6}, {"Harmony", 4}}));
  }
  Language lang() const { return h.app->settings.lang; }
  std::string text(Text id) const { return std::string(tr(lang(), id)); }

  std::function<void(ui::Ui&)> body() {
    return [this](ui::Ui& ui) { closed = screen.ui(ui, *h.app) || closed; };
  }
  void frame(std::vector<shell::Key> keys = {}) { k.frame(body(), std::move(keys)); }
  // Frames until `done`, the App pumped between them.
  template <typename Done>
  ::testing::AssertionResult frames_until(Done done) {
    const auto step = [&] {
      h.app->pump();
      frame();
    };
    step();
    return tarlumen::testing::wait_until("the dialog's background work", done, step);
  }
  const ui::Shape* find(std::string_view wanted) const {
    for (const auto& s : k.painter.shapes) {
      if (s.kind == ui::ShapeKind::Text && s.text == wanted) return &s;
    }
    return nullptr;
  }
  // Clicks the `nth` text equal to `label` (0 is the first drawn), once the layout has settled
  // (a dialog measures its height in one frame and places itself by it in the next).
  void click(std::string_view label, int nth = 0) {
    frame();
    frame();
    const ui::Shape* found = nullptr;
    for (const auto& s : k.painter.shapes) {
      if (s.kind == ui::ShapeKind::Text && s.text == label && nth-- == 0) {
        found = &s;
        break;
      }
    }
    ASSERT_NE(found, nullptr) << label;
    k.click(found->rect.center(), body());
  }
};

TEST(MidiImportDialog, EnterInTheMidiFieldReadsAndSelectsTheDefaultTrack) {
  DialogRun run;
  run.screen.midi_path = "  " + run.midi.string() + " ";
  run.frame();
  run.frame();
  EXPECT_FALSE(run.screen.focus_request) << "the focus is taken once";
  run.frame({shell::Key::Enter});
  ASSERT_TRUE(run.screen.tracks.is_waiting()) << "Enter in the focused field reads";
  EXPECT_EQ(run.screen.title, "Bohemian Rhapsody");
  EXPECT_EQ(run.screen.artist, "Queen");
  ASSERT_TRUE(run.frames_until([&] { return run.screen.tracks.is_loaded(); }));
  EXPECT_EQ(run.screen.selected_track, 2u) << "the lyrics track with the most notes";
  EXPECT_EQ(run.screen.tracks.value()->size(), 4u);
  EXPECT_FALSE(run.closed);
}

TEST(MidiImportDialog, BrowseFillsOnlyAnEmptyTitleAndArtist) {
  DialogRun run;
  int asked = 0;
  run.screen.open_file = [&](const FileFilter& filter) {
    ++asked;
    if (filter.name == "mid, midi") return platform::PickResult::chosen(run.midi.string());
    return platform::PickResult::chosen((run.h.dir.path() / "backing.ogg").string());
  };
  run.screen.artist = "Someone";
  run.frame();
  run.click(run.text(Text::browse));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(run.screen.midi_path, run.midi.string());
  EXPECT_TRUE(run.screen.tracks.is_waiting()) << "a chosen file is read at once";
  EXPECT_EQ(run.screen.title, "Bohemian Rhapsody");
  EXPECT_EQ(run.screen.artist, "Someone") << "a typed artist stays";

  run.screen.title = "Mine";
  run.screen.artist = "";
  ASSERT_TRUE(run.frames_until([&] { return run.screen.tracks.is_loaded(); }));
  run.click(run.text(Text::read_tracks));
  EXPECT_EQ(run.screen.title, "Mine") << "a typed title keeps both as typed";
  EXPECT_EQ(run.screen.artist, "");
  EXPECT_FALSE(run.screen.selected_track) << "every read clears the choice";

  // The track list moves the audio row down once the read is in; click it after that.
  ASSERT_TRUE(run.frames_until([&] { return run.screen.tracks.is_loaded(); }));
  run.click(run.text(Text::browse), 1);
  EXPECT_EQ(run.screen.audio_path, (run.h.dir.path() / "backing.ogg").string());
}

TEST(MidiImportDialog, ImportNeedsATrackAnAudioAndATitleThenShowsItsFailure) {
  DialogRun run;
  run.screen.midi_path = run.midi.string();
  run.frame();
  run.click(run.text(Text::read_tracks));
  ASSERT_TRUE(run.frames_until([&] { return run.screen.tracks.is_loaded(); }));
  run.screen.audio_path = "   ";
  run.click(run.text(Text::import));
  EXPECT_FALSE(run.screen.import_task) << "a blank audio path keeps Import disabled";
  run.screen.audio_path = (run.h.dir.path() / "gone.ogg").string();
  run.screen.title = " ";
  run.click(run.text(Text::import));
  EXPECT_FALSE(run.screen.import_task) << "a blank title keeps Import disabled";

  run.screen.title = "Bohemian Rhapsody";
  run.click(run.text(Text::import));
  ASSERT_TRUE(run.frames_until([&] { return !run.screen.import_task; }));
  EXPECT_EQ(run.screen.error, Text::audio_file_not_found);
  const ui::Shape* line = run.find(run.text(Text::audio_file_not_found));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->colour, theme::Palette::for_theme(Theme::Dark).error);
  EXPECT_FALSE(run.closed);

  // Import is enabled again; with a real audio file the import succeeds and the dialog closes.
  run.screen.audio_path = run.h.dir.write("backing.ogg", "audio bytes").string();
  run.click(run.text(Text::import));
  EXPECT_FALSE(run.screen.error) << "a new import clears the line";
  ASSERT_TRUE(run.frames_until([&] { return run.closed; }));
  EXPECT_TRUE(fs::exists(run.h.app->paths.songs / "Queen-Bohemian-Rhapsody" / "song.tarlumen.json"));
  ASSERT_EQ(run.h.host->toasts.size(), 1u);
  EXPECT_EQ(run.h.host->toasts[0].second, run.text(Text::song_added));
  EXPECT_TRUE(run.h.app->library.scan_task) << "the library is scanned again";
}

TEST(MidiImportDialog, ClosingWhileImportingDropsTheCompletion) {
  DialogRun run;
  run.screen.midi_path = run.midi.string();
  run.screen.audio_path = run.h.dir.write("backing.ogg", "audio bytes").string();
  run.frame();
  run.click(run.text(Text::read_tracks));
  ASSERT_TRUE(run.frames_until([&] { return run.screen.tracks.is_loaded(); }));
  // Both pool threads wait, so the import stays queued until the dialog is gone.
  // The flag is shared: a worker may look at it once more after this test has returned.
  const auto release = std::make_shared<std::atomic<bool>>(false);
  std::vector<workers::TaskHandle<void>> blockers;
  for (std::size_t i = 0; i < run.h.app->pool.thread_count(); ++i) {
    blockers.push_back(run.h.app->pool.spawn([release] {
      while (!*release) std::this_thread::sleep_for(1ms);
    }));
  }
  run.click(run.text(Text::import));
  ASSERT_TRUE(run.screen.import_task);
  run.frame();
  EXPECT_NE(run.find(run.text(Text::importing)), nullptr);
  run.frame({shell::Key::Escape});
  ASSERT_TRUE(run.closed) << "Escape closes the dialog";
  run.screen = MidiImportScreen{};  // the host drops the state with its handles
  *release = true;

  const fs::path written = run.h.app->paths.songs / "Queen-Bohemian-Rhapsody" / "song.tarlumen.json";
  EXPECT_TRUE(tarlumen::testing::wait_until("the job to run to its end", [&] { return fs::exists(written); }));
  for (int i = 0; i < 20; ++i) run.h.app->pump();
  EXPECT_TRUE(run.h.host->toasts.empty());
  EXPECT_TRUE(run.h.app->pending_replies.empty()) << "no library folder is added";
  EXPECT_FALSE(run.h.app->library.scan_task);
}

TEST(MidiImportDialog, AFailedReadShowsItsLineAndADashAndAFileWithoutNotesSaysSo) {
  DialogRun run;
  run.screen.midi_path = run.h.dir.write("broken.mid", "not midi").string();
  run.frame();
  run.click(run.text(Text::read_tracks));
  ASSERT_TRUE(run.frames_until([&] { return run.screen.tracks.is_failed(); }));
  run.frame();
  EXPECT_EQ(run.screen.error, Text::midi_file_damaged);
  EXPECT_NE(run.find("—"), nullptr);

  testing::MidiWriter w;
  w.track().name(0, "Words only").lyric(0, "la").end(10);
  run.screen.midi_path = testing::write_bytes(run.h.dir.path() / "silent.mid", w.bytes()).string();
  run.click(run.text(Text::read_tracks));
  ASSERT_TRUE(run.frames_until([&] { return run.screen.tracks.is_loaded(); }));
  EXPECT_FALSE(run.screen.error);
  EXPECT_FALSE(run.screen.selected_track);
  EXPECT_NE(run.find(run.text(Text::no_tracks_with_notes)), nullptr);
}

}  // namespace
}  // namespace tarlumen::app::screens::midi_import
