// The library screen: the song list of the active profile with search, sort order, keys and
// covers, a toolbar (Rescan, Folders, Import MIDI), a footer with the scan progress and the
// files with errors, and one modal slot for the folders and errors dialogs. Everything it
// shows comes from the App's library state; it never waits for another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app/navigation.hpp"
#include "screens/library/folders.hpp"
#include "screens/midi_import/midi_import.hpp"
#include "screens/library/search.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::library {

inline constexpr const char* kLibraryLogTarget = "tarlumen_app::screens::library";
inline constexpr float kRowHeight = 64.0F;
inline constexpr float kHeaderRowHeight = 36.0F;
inline constexpr float kFooterHeight = 52.0F;
inline constexpr float kCompactBelow = 400.0F;

// The open dialog. The MIDI import form is boxed: it is large and opens seldom.
struct ErrorsModal {
  bool from_top = true;  // the list starts at its top when first drawn: no scroll from an earlier opening
};
using MidiImportModal = std::unique_ptr<midi_import::MidiImportScreen>;
using LibraryModal = std::variant<std::monostate, FoldersDialog, ErrorsModal, MidiImportModal>;

struct LibraryAction {
  enum class Kind : std::uint8_t {
    OpenSong,
    OpenAudioSettings,
    ClearSearch,
    Rescan,
    StopScan,
    Retry,
    OpenFolders,
    OpenMidiImport,
    OpenErrors
  };
  Kind kind = Kind::Rescan;
  std::int64_t song_id = 0;  // OpenSong
};
using ActionSlot = std::optional<LibraryAction>;

// Where the columns of the list stand in a box from x0 to x1 (Length, Range, Difficulty, Best,
// left to right; a hidden column has none).
struct Column {
  float left = 0.0F;
  float right = 0.0F;
  constexpr bool operator==(const Column&) const = default;
};
struct SongColumns {
  float x0 = 0.0F, x1 = 0.0F;
  float right_limit = 0.0F;  // R: the columns end here; the open button lies right of it
  float song_end = 0.0F;     // c0: the song column's right end, the first column's left edge
  std::optional<Column> length, range, difficulty, best;
  float open_centre_x() const { return (x1 - 15.0F + right_limit) / 2.0F; }
};
SongColumns song_columns(float x0, float x1);

// What this frame's keys do to the selection.
struct ListKeys {
  int downs = 0, page_downs = 0, ups = 0, page_ups = 0;
  bool home = false, end = false;  // only when Home and End are handled
};
// The new position for `current` (none: 0) in a view of `count` (> 0) positions.
std::size_t moved_selection(std::optional<std::size_t> current, std::size_t count, const ListKeys& keys,
                            float list_height);

// The scroll offset that brings the row at `pos` into a list `height` high scrolled to `offset`.
float offset_showing(std::size_t pos, float offset, float height);

class LibraryScreen final : public Screen {
 public:
  // Opens the dialog the navigation asked for (the folders) when first entered.
  explicit LibraryScreen(const NavPayload& payload = {});
  Navigation ui(ScreenRegion& region, App& app) override;
  void on_enter(App& app) override;
  void on_exit(App& app) override;
  bool on_escape() override { return escape_consumed; }
  void reactivate(App&) override { focus_search = true; }
  void receive(App& app, const NavPayload& payload) override;

  // The frame's parts.
  void draw(ui::Ui& ui, App& app, ActionSlot& action);
  void update_view(App& app);
  void toolbar(ui::Ui& ui, App& app, ActionSlot& action);
  void sort_options(ui::Ui& ui, App& app, float width);
  void list_area(ui::Ui& ui, App& app, ui::Vec2 size, bool keys_enabled, ActionSlot& action);
  void song_list(ui::Ui& ui, App& app, bool keys_enabled, ActionSlot& action);
  void song_rows(ui::Ui& ui, App& app, const SongColumns& columns, std::size_t first, std::size_t last,
                 std::optional<std::size_t>& clicked, ActionSlot& action);
  void footer(ui::Ui& ui, App& app, ActionSlot& action);
  void footer_status(ui::Ui& ui, App& app, ActionSlot& action);
  void compact_body(ui::Ui& ui, App& app, bool keys_enabled, ActionSlot& action);
  void dialogs(ui::Ui& ui, App& app);
  Navigation apply(const ActionSlot& action, App& app);

  void open_folders(App& app);

  std::optional<LibraryDialog> dialog_on_enter;
  std::optional<std::int64_t> selected_song;
  std::optional<std::size_t> selected_pos;
  LibraryModal modal;
  std::string query;
  std::vector<std::size_t> view;
  std::optional<std::tuple<std::string, std::uint64_t, LibrarySort>> view_key;
  LibrarySort sort = LibrarySort::Artist;
  bool scroll_to_selection = false;
  bool reveal_list = false;
  bool focus_search = true;
  bool escape_consumed = false;
  ui::Id search_id = 0;
  float list_offset = 0.0F;
  float list_height = 0.0F;
  float toolbar_tail_width = 520.0F;

 private:
  void song_keys(ui::Ui& ui, ActionSlot& action);
  void folders_dialog(ui::Ui& ui, App& app, FoldersDialog& dialog);
  void errors_dialog(ui::Ui& ui, App& app, ErrorsModal& dialog);
  void close_dialog();
  std::optional<float> reveal_offset_;
  const std::vector<storage::SongRow>* rows_ = nullptr;  // the song list of this frame  // the compact body's scroll, for reveal_list
};

}  // namespace tarlumen::app::screens::library
