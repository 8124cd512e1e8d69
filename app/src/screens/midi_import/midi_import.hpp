// The MIDI import dialog of the library screen: pick a MIDI file, read its tracks, choose the
// vocal track, pick the backing audio, edit title and artist, import. The two jobs run on the
// task pool; the dialog polls them once per frame and, when an import succeeds, runs the
// completion and closes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/import.hpp"
#include "platform/pickers.hpp"
#include "settings.hpp"
#include "theme/texts.hpp"
#include "workers/db.hpp"
#include "workers/pool.hpp"
#include "workers/request_state.hpp"

namespace tarlumen::app {
class App;
namespace ui {
class Ui;
}
}  // namespace tarlumen::app

namespace tarlumen::app::screens::midi_import {

using formats::midi::MidiTrackInfo;
using TracksState = workers::RequestState<std::vector<MidiTrackInfo>, app::library::import::ImportError>;

inline constexpr std::array<std::string_view, 2> kMidiExtensions{"mid", "midi"};
inline constexpr float kDialogWidth = 620.0F;
inline constexpr float kFieldWidth = 380.0F;
inline constexpr float kTrackListMaxHeight = 180.0F;

// One filter of a native open-file dialog: its shown name and the extensions it admits.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};
// The platform's open-file dialog: blocks until closed; the chosen path, a cancel, or "not
// available" when there is no chooser to show.
using OpenFileDialog = std::function<platform::PickResult(const FileFilter& filter)>;

// The native dialog with one filter named by the extensions joined with ", " (no title, no start
// folder). A chosen path that is not valid UTF-8 counts as a cancel; no dialog at all is "not
// available".
platform::PickResult pick_file(std::span<const std::string_view> extensions, const OpenFileDialog& dialog);

// The platform's file chooser as an open-file dialog.
OpenFileDialog platform_dialog(std::shared_ptr<platform::Pickers> pickers);

// The requests the form raised in one frame.
struct FormRequests {
  bool read = false;
  bool import = false;
  bool cancel = false;
  bool no_chooser = false;  // Browse… found no file chooser to show
};

// A track list row: "2. Lead Vocal — notes: 312, C4–G5, has lyrics".
std::string track_row_text(const MidiTrackInfo& track, Language lang, NoteNames names);

struct MidiImportScreen;

// A fresh form whose Browse… buttons open the App's file choosers.
std::unique_ptr<MidiImportScreen> open_form(App& app);

struct MidiImportScreen {
  std::string midi_path;
  std::string audio_path;
  std::string title;
  std::string artist;
  TracksState tracks;
  std::optional<std::size_t> selected_track;
  std::optional<workers::TaskHandle<app::library::import::ImportResult>> import_task;
  std::optional<Text> error;
  bool result_pending = false;
  bool focus_request = true;
  OpenFileDialog open_file;  // the platform's dialog; without one Browse… says so

  // One frame: polls the jobs, draws the dialog, acts on its requests. True when it is to close.
  bool ui(ui::Ui& ui, App& app);

  // Draws the form as it stands and returns what the user asked for; polls and posts nothing.
  FormRequests draw(ui::Ui& ui, Language lang, NoteNames names, bool& close);

  // Artist and title from a MIDI file name "Artist - Title.mid"; the artist is empty otherwise.
  static std::pair<std::string, std::string> default_title(std::string_view midi_path);
  // The track with notes that has lyrics and the most notes (the later on a tie); none when no
  // track has notes.
  static std::optional<std::size_t> default_track(std::span<const MidiTrackInfo> tracks);

 private:
  void start_read(App& app);
  void start_import(App& app);
  float form_height_ = 0.0F;  // the dialog's content without the track list, last frame
};

}  // namespace tarlumen::app::screens::midi_import
