// The library screen, headless through the screen harness: the column rule, durations, key
// movement, the view and its log, the header count, the body by height, the scan footer and
// the folders dialog's path row.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "kit/widgets/access.hpp"
#include "kit/widgets/modal_dialog.hpp"
#include "platform/pickers.hpp"
#include "screens/library/screen.hpp"
#include "tarlumen/app_testing/screen_harness.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::app {
namespace {

using screens::library::LibraryScreen;
using testing::ScreenHarness;
namespace lib = screens::library;

// Columns appear as the list widens: length from 460 px, difficulty from 580, range from 700 and
// best from 820. Range is drawn to the left of difficulty but needs more room to show, so the
// order on screen is not the order in which columns drop out.
TEST(SongColumns, ShownByWidth) {
  struct Case {
    float width;
    bool length, range, difficulty, best;
  };
  // The widths 460, 580, 700 and 820 are the exact limits, so each one must already show its new
  // column; 459 is one pixel short of the first.
  for (const Case c : {Case{459, false, false, false, false}, {460, true, false, false, false},
                       {580, true, false, true, false}, {700, true, true, true, false}, {820, true, true, true, true}}) {
    const lib::SongColumns cols = lib::song_columns(100.0F, 100.0F + c.width);
    EXPECT_EQ(cols.length.has_value(), c.length) << c.width;
    EXPECT_EQ(cols.range.has_value(), c.range) << c.width;
    EXPECT_EQ(cols.difficulty.has_value(), c.difficulty) << c.width;
    EXPECT_EQ(cols.best.has_value(), c.best) << c.width;
  }
  // The left edge is not zero, so a result that forgot to add it would fail. At 820 px the columns
  // touch each other: 325 for the song, then 84, 116, 136 and 96, which ends at 757. The open
  // button is centred 24 px after that.
  const float x0 = 30.0F;
  const lib::SongColumns c = lib::song_columns(x0, x0 + 820.0F);
  EXPECT_FLOAT_EQ(c.song_end, x0 + 325.0F);
  EXPECT_EQ(c.length, (lib::Column{x0 + 325.0F, x0 + 409.0F}));
  EXPECT_EQ(c.range, (lib::Column{x0 + 409.0F, x0 + 525.0F}));
  EXPECT_EQ(c.difficulty, (lib::Column{x0 + 525.0F, x0 + 661.0F}));
  EXPECT_EQ(c.best, (lib::Column{x0 + 661.0F, x0 + 757.0F}));
  EXPECT_FLOAT_EQ(c.open_centre_x(), x0 + 781.0F);
}

// The keys of one frame arrive as counts and are applied together, and the result is clamped to
// the ten rows 0 to 9. The list height matters for paging alone.
TEST(SongList, KeysMoveTheSelection) {
  struct Case {
    const char* what;
    std::optional<std::size_t> current;
    lib::ListKeys keys;
    float height;
    std::size_t want;
  };
  // Rows are 64 px high, so a 200 px list pages by three whole rows: from 2 down to 5, and from 2
  // up to 0 because -1 is clamped. Five downs from 8 would give 13 and stop at 9.
  const Case cases[] = {
      {"five downs in one frame", 0, {.downs = 5}, 640.0F, 5},
      {"up at the first row", 0, {.ups = 1}, 640.0F, 0},
      {"page down in 200 px", 2, {.page_downs = 1}, 200.0F, 5},
      {"page up stops at 0", 2, {.page_ups = 1}, 200.0F, 0},
      {"a page is at least one row", 4, {.page_downs = 1}, 10.0F, 5},
      {"no selection counts from 0", std::nullopt, {.downs = 2}, 640.0F, 2},
      {"stops at the last", 8, {.downs = 5}, 640.0F, 9},
      {"home", 6, {.home = true}, 640.0F, 0},
      {"end wins over home", 3, {.home = true, .end = true}, 640.0F, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(lib::moved_selection(c.current, 10, c.keys, c.height), c.want) << c.what;
  // Row 10 covers 640 to 704, below a view of 0 to 200, so the offset becomes 504 and the row's
  // bottom edge meets the view's.
  EXPECT_FLOAT_EQ(lib::offset_showing(10, 0.0F, 200.0F), 10 * 64.0F + 64.0F - 200.0F);
  // Row 1 starts at 64, above a view that begins at 300, so its top edge becomes the offset.
  EXPECT_FLOAT_EQ(lib::offset_showing(1, 300.0F, 200.0F), 64.0F);
  // Row 3 covers 192 to 256, which already lies within 150 to 350, so the offset stays as it was.
  EXPECT_FLOAT_EQ(lib::offset_showing(3, 150.0F, 200.0F), 150.0F);
}

// Sets what the tests look for on screen: 180 seconds is drawn as "3:00". The path is built from
// the id, so rows with different ids have different paths.
storage::SongRow song(std::int64_t id, std::string artist, std::string title) {
  storage::SongRow r;
  r.id = id;
  r.artist = std::move(artist);
  r.title = std::move(title);
  r.duration = 180.0;
  r.difficulty = 3;
  r.path = "/songs/" + std::to_string(id) + ".txt";
  return r;
}

// Up to 26 rows come out already in artist order, so the row at position p has id p + 1. From the
// 27th on this breaks, because "Artist a1" sorts before "Artist b0". The first three titles
// contain "Moon", which gives the search tests exactly three matches.
std::vector<storage::SongRow> songs(int n) {
  std::vector<storage::SongRow> out;
  for (int i = 0; i < n; ++i) {
    const char letter = static_cast<char>('a' + (i % 26));
    out.push_back(song(i + 1, std::string("Artist ") + letter + std::to_string(i / 26), i < 3 ? "Moon " + std::to_string(i) : "Song " + std::to_string(i)));
  }
  return out;
}

// Puts a started app on the library screen with the given rows. The rows are loaded and the
// generation raised before the screen is opened, so its first frame already has data. No frame is
// drawn here; each test runs its own.
struct LibraryRun {
  ScreenHarness h;
  explicit LibraryRun(std::vector<storage::SongRow> rows, ui::Vec2 window = {1280.0F, 720.0F}) : h(window) {
    h.start();
    h.set_language(Language::En);
    h.app->library.songs.set_loaded(std::move(rows));
    h.app->library.scan_errors.set_loaded({});
    ++h.app->library.generation;
    h.open(ScreenId::Library);
  }
  // The cast is to a reference, so it throws std::bad_cast when the app has moved to another
  // screen. Use it while the library is still the current one.
  LibraryScreen& screen() { return dynamic_cast<LibraryScreen&>(*h.app->current.screen); }
  bool drawn(std::string_view text) const { return h.find_text(text) != nullptr; }
};

TEST(LibraryScreen, ViewCountAndItsLog) {
  LibraryRun run(songs(25));
  tarlumen::testing::LogCapture logs;
  run.h.frame();
  EXPECT_EQ(logs.count("library view changed"), 0U);  // the first computation
  EXPECT_TRUE(run.drawn("25"));
  EXPECT_EQ(run.screen().selected_song, 1);  // sorted by artist: "Artist a0" first

  // One typed character logs once; a new generation alone recomputes silently.
  run.screen().query = "m";
  run.h.frame();
  const log::Record r = logs.once("library view changed");
  EXPECT_EQ(r.field("query_chars"), "1");
  EXPECT_EQ(r.field("sort"), "Artist");
  // The query and the sort stay the same here, so the log count below must remain at one.
  ++run.h.app->library.generation;
  run.h.frame();
  EXPECT_EQ(logs.count("library view changed"), 1U);

  run.screen().query = "moon";
  // Song 20 is "Artist t0" with the title "Song 19", which does not match "moon", so the filter
  // removes the selected row.
  run.screen().selected_song = 20;
  run.h.frame();
  EXPECT_TRUE(run.drawn("3 of 25"));
  EXPECT_EQ(run.screen().view.size(), 3U);
  EXPECT_EQ(run.screen().selected_pos, 0U);  // a filtered-out selection moves to the first row
  // This is the id, not the position: the selection follows the song when the view grows from 3
  // rows back to 25.
  const auto kept = run.screen().selected_song;
  // Three spaces hold no search term, so the header goes back from "3 of 25" to the plain total.
  run.screen().query = "   ";
  run.h.frame();
  EXPECT_TRUE(run.drawn("25"));
  EXPECT_EQ(run.screen().view.size(), 25U);
  EXPECT_EQ(run.screen().selected_song, kept);  // clearing keeps that song
}

TEST(LibraryScreen, KeysAndEnterOpenTheSelectedSong) {
  LibraryRun run(songs(25));
  run.h.frames(2);
  // The search field has the focus: Down moves, Home and End are the field's, Enter opens.
  run.h.frame({}, {ui::Key::Down, ui::Key::Down, ui::Key::Down, ui::Key::Down, ui::Key::Down});
  EXPECT_EQ(run.screen().selected_pos, 5U);
  // If the list took this key as well, the selection would jump to the last row, 24.
  run.h.frame({}, {ui::Key::End});
  EXPECT_EQ(run.screen().selected_pos, 5U);
  // The id is copied before Enter, because opening the song replaces the library screen that holds
  // the selection.
  const std::int64_t id = *run.screen().selected_song;
  run.h.frame({}, {ui::Key::Enter});
  EXPECT_EQ(run.h.app->current_id(), ScreenId::PreStart);
  EXPECT_EQ(run.h.app->current.payload, NavPayload{id});
}

TEST(LibraryScreen, RowsAndColumnsAtFullWidth) {
  // The recorder is made before the run so that it is in place when the first frame is drawn.
  kit::AccessRecorder access;
  LibraryRun run(songs(25));
  run.h.frames(2);
  for (const char* t : {"Song", "Length", "Range", "Difficulty", "Best", "3:00", "Moon 0", "Artist a0"}) {
    EXPECT_TRUE(run.drawn(t)) << t;
  }
  // A row has two accessible names: "artist — title" for the row itself, which carries the
  // selected state, and "Open song: title" for its button.
  EXPECT_NE(access.find("Open song: Moon 0"), nullptr);
  ASSERT_NE(access.find("Artist a0 — Moon 0"), nullptr);
  EXPECT_EQ(access.find("Artist a0 — Moon 0")->selected, true);
  // 720 - 48 high: only the visible rows plus one are laid out.
  std::size_t rows = 0;
  for (const auto& rec : access.records) rows += rec.label.starts_with("Open song: ") ? 1 : 0;
  // The recorder is not cleared between the two frames, so the limit is ten rows for each of them.
  // Laying out all 25 rows both times would give 50.
  EXPECT_LE(rows, 2U * 10U);

  // The pointer over the list hovers a row; the scroll area's own hover test runs with it.
  run.h.mouse(ui::Vec2{400.0F, 300.0F}, false);
  run.h.frames(2);
  EXPECT_TRUE(run.drawn("Moon 0"));
}

TEST(LibraryScreen, CellsStayUnderTheirTitlesBesideTheScrollBar) {
  // A list box just over 700 px whose rows overflow: the scroll bar narrows the rows' area.
  LibraryRun run(songs(25), {960.0F, 540.0F});
  run.h.frames(2);
  const ui::Shape* range = run.h.find_text("Range");
  const ui::Shape* length = run.h.find_text("Length");
  ASSERT_NE(range, nullptr);
  ASSERT_NE(length, nullptr);
  const ui::Shape* duration = run.h.find_text("3:00");
  ASSERT_NE(duration, nullptr);
  // The cell and its title must share one left edge. If the titles were placed by the full box and
  // the cells by the area left beside the scroll bar, the two would differ.
  EXPECT_FLOAT_EQ(duration->rect.min.x, length->rect.min.x);
  bool range_cell = false;  // the rows have no range, so the cell shows "—"
  for (const ui::Shape& s : run.h.painter.shapes) {
    // Other columns can show the same dash, so the text alone proves nothing; the left edge must
    // also equal that of the "Range" title.
    range_cell = range_cell || (s.kind == ui::ShapeKind::Text && s.text == "—" && s.rect.min.x == range->rect.min.x);
  }
  EXPECT_TRUE(range_cell);
}

// Tests both sides of the limit: at 400 px the footer stays fixed at the bottom, and at 399 the
// whole body scrolls, footer included.
TEST(LibraryScreen, BodyBelow400PxScrollsAsOne) {
  // The panel's inner height is the window's less 2 x 24.
  for (const float inner : {399.0F, 400.0F}) {
    LibraryRun run(songs(25), {1280.0F, inner + 48.0F});
    run.h.frames(2);
    const ui::Shape* tag = run.h.find_text("Enter");
    if (inner >= 400.0F) {
      ASSERT_NE(tag, nullptr);
      // With 400 px inside, the panel runs from 24 to 424, so the key tag has to lie between 372
      // and 424, within the lowest 52 px.
      EXPECT_GT(tag->rect.min.y, 24.0F + inner - 52.0F);  // the footer sits at the bottom
      EXPECT_LT(tag->rect.max.y, 24.0F + inner);
    } else {
      // The list box takes the whole height, so the footer lies below the visible part.
      EXPECT_TRUE(tag == nullptr || tag->rect.min.y >= 24.0F + inner) << tag->rect.min.y;
    }
  }
}

// Follows one scan from its start through Stop to the notice, then checks that a later summary
// removes the notice.
TEST(LibraryScreen, ScanFooterStopAndStoppedNotice) {
  kit::AccessRecorder access;
  ScreenHarness h;
  // A scan that runs until it is cancelled and then reports a cancelled summary.
  h.start([](AppDeps& deps, storage::Storage&) {
    // The fake scan stands in for the real one and ends when the cancel flag is set, so the test
    // decides how long it lasts. It waits in a loop, so it has to run off the thread that draws
    // the frames.
    deps.scan = [](app::library::ScanRequest& request) -> app::library::ScanReply {
      while (!request.cancel->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      app::library::ScanResult result;
      result.summary.cancelled = true;
      return result;
    };
  });
  h.set_language(Language::En);
  h.app->library.songs.set_loaded(songs(3));
  h.open(ScreenId::Library);
  h.app->restart_library_scan();
  h.frame();
  // The fake reports no progress, so both counts stay at zero.
  EXPECT_NE(h.find_text("Scanning: files seen 0, songs parsed 0"), nullptr);
  EXPECT_EQ(h.find_text("Select a song"), nullptr);
  EXPECT_EQ(access.find("Rescan"), nullptr);  // a spinner stands in its place
  ASSERT_FALSE(h.host->delayed_repaints.empty());
  // While a scan runs, the screen asks for another frame in 100 ms, so the counts can move on
  // without any input.
  EXPECT_EQ(h.host->delayed_repaints.back(), std::chrono::milliseconds(100));

  const ui::Shape* stop = h.find_text("Stop");
  ASSERT_NE(stop, nullptr);
  h.click(stop->rect.center());
  // Pressing Stop is a request; the scan ends a little later. Frames are run during the wait so
  // that the app can take in the reply and drop the task.
  ASSERT_TRUE(tarlumen::testing::wait_until("the stopped scan", [&] { return !h.app->library.scan_task; },
                                            [&] { h.frame(); }));
  // Records from earlier frames would still be found, so they are cleared and the next lookup sees
  // one frame.
  access.clear();
  h.frame();
  EXPECT_NE(h.find_text("Scanning stopped"), nullptr);
  EXPECT_NE(access.find("Rescan"), nullptr);
  // The next scan that is not cancelled hides the notice.
  h.app->library.last_scan = app::library::ScanSummary{};
  h.frame();
  EXPECT_EQ(h.find_text("Scanning stopped"), nullptr);
}

// While the sort list is open, the arrow keys must not move the song selection behind it as well.
TEST(LibraryScreen, AnOpenSortListStopsTheArrows) {
  LibraryRun run(songs(10));
  run.h.frames(2);
  run.h.frame({}, {ui::Key::Down});
  // Proves first that Down does move the selection, so the unchanged value at the end means
  // something.
  ASSERT_EQ(run.screen().selected_pos, 1U);
  const ui::Shape* sort = run.h.find_text("By artist");
  ASSERT_NE(sort, nullptr);
  run.h.click(sort->rect.center());
  // Takes the pointer away, so that hovering has no part in what the keys do next.
  run.h.mouse(std::nullopt, false);
  run.h.frame({}, {ui::Key::Down, ui::Key::Down});
  EXPECT_EQ(run.screen().selected_pos, 1U);
}

// An empty library and a search without matches look different: the first offers to add a folder,
// the second to clear the search.
TEST(LibraryScreen, EmptyLoadingAndNothingFound) {
  {
    LibraryRun run({});
    run.h.frame();
    EXPECT_TRUE(run.drawn("Add folder"));
  }
  {
    LibraryRun run(songs(4));
    run.screen().query = "zzz";
    run.h.frame();
    EXPECT_TRUE(run.drawn("Nothing found"));
    EXPECT_TRUE(run.drawn("Clear search"));
  }
}

TEST(LibraryScreen, FoldersDialogPathRowAndEscape) {
  kit::AccessRecorder access;
  LibraryRun run(songs(4));
  run.h.frame();
  run.screen().open_folders(*run.h.app);
  run.h.frames(2);
  EXPECT_TRUE(run.drawn("Song folders"));
  ASSERT_NE(access.find("Add path"), nullptr);
  // The reference points into the modal variant, so it is valid while this dialog is open and must
  // not be used after Escape.
  auto& dialog = std::get<lib::FoldersDialog>(run.screen().modal);
  EXPECT_FALSE(access.find("Add path")->enabled);
  dialog.path_text = "   ";
  access.clear();
  run.h.frame();
  EXPECT_FALSE(access.find("Add path")->enabled);  // blanks only
  // The folder does not exist, yet the button is enabled: that depends on the text not being
  // blank, not on what is on the disk.
  dialog.path_text = run.h.dir.path().string() + "/missing";
  access.clear();
  run.h.frame();
  EXPECT_TRUE(access.find("Add path")->enabled);

  // Escape closes the dialog and keeps the screen; the next one leaves it.
  run.h.frame({}, {ui::Key::Escape});
  // Index 0 of the modal variant is the state with no dialog open.
  EXPECT_EQ(run.screen().modal.index(), 0U);
  EXPECT_EQ(run.h.app->current_id(), ScreenId::Library);
  // The search field asks for the focus again, so typing and the arrow keys work once the dialog
  // has closed.
  EXPECT_TRUE(run.screen().focus_search);
}

TEST(LibraryScreen, EnteredFromTheMenusAddFolderItOpensTheFoldersDialogOnce) {
  ScreenHarness h;
  h.start();
  h.set_language(Language::En);
  h.app->library.songs.set_loaded({});
  // The payload names the dialog to open, and the screen keeps it as a request until it is
  // handled.
  h.open(ScreenId::Library, LibraryDialog::Folders);
  h.frames(2);
  auto& screen = dynamic_cast<LibraryScreen&>(*h.app->current.screen);
  EXPECT_TRUE(std::holds_alternative<lib::FoldersDialog>(screen.modal));
  // A request left in place could open the dialog again after the user had closed it.
  EXPECT_FALSE(screen.dialog_on_enter.has_value()) << "the request is taken once";
  EXPECT_NE(h.find_text("Song folders"), nullptr);
}

TEST(LibraryScreen, ImportMidiOpensAFreshFormEachTime) {
  LibraryRun run(songs(2));
  run.h.frame();
  run.screen().apply(lib::LibraryAction{lib::LibraryAction::Kind::OpenMidiImport}, *run.h.app);
  run.h.frames(2);
  EXPECT_TRUE(run.drawn("Import a song from MIDI"));
  auto* form = std::get_if<lib::MidiImportModal>(&run.screen().modal);
  // Two checks in one: the modal must hold the import form, and the pointer inside it must not be
  // null.
  ASSERT_TRUE(form && *form);
  EXPECT_TRUE((*form)->midi_path.empty());
  EXPECT_TRUE((*form)->open_file) << "Browse… opens the App's file chooser";
  (*form)->title = "typed";

  run.h.frame({}, {ui::Key::Escape});
  EXPECT_EQ(run.screen().modal.index(), 0U);
  EXPECT_EQ(run.h.app->current_id(), ScreenId::Library);
  run.screen().apply(lib::LibraryAction{lib::LibraryAction::Kind::OpenMidiImport}, *run.h.app);
  // The title typed into the first form is gone, so the second opening built a new form instead of
  // showing the old one.
  EXPECT_TRUE(std::get<lib::MidiImportModal>(run.screen().modal)->title.empty());
}

// The dialog gets the width it asks for as long as 96 px of the window remain: 656 - 96 is exactly
// 560, while 640 - 96 leaves 544.
TEST(LibraryScreen, DialogWidthFollowsTheWindow) {
  EXPECT_FLOAT_EQ(kit::dialog_content_width(560.0F, 656.0F), 560.0F);
  EXPECT_FLOAT_EQ(kit::dialog_content_width(560.0F, 640.0F), 544.0F);
}


// Types into the focused text field, as the window's text input would.
void type_text(ScreenHarness& h, const std::string& text) {
  // ImGui::GetIO reads the current context, so the harness's own must be current first. The
  // characters are queued and reach the field in the frame that follows.
  h.context.make_current();
  ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
  h.frame();
}

TEST(LibraryScreen, AHugeLengthIsItsMinutesAndSecondsNotZero) {
  std::vector<storage::SongRow> rows = songs(1);
  // The value does not fit a 64-bit integer, and in C++ such a conversion from a double is
  // undefined, so the minutes have to be worked out another way.
  rows[0].duration = 1e23;  // #END far beyond 2^64 seconds
  LibraryRun run(std::move(rows));
  run.h.frames(2);
  EXPECT_FALSE(run.drawn("0:00"));
  const std::vector<std::string> texts = run.h.texts();
  // The column cuts the text, so the first digits alone are compared.
  EXPECT_TRUE(std::ranges::any_of(texts, [](const std::string& t) { return t.starts_with("16666"); }))
      << "1666666666666666526856:32, cut to its column";
}

TEST(LibraryScreen, UnicodeWhiteSpaceIsBlankForTheCountAndThePathField) {
  kit::AccessRecorder access;
  LibraryRun run(songs(25));
  run.h.frames(2);
  type_text(run.h, "\u00a0\u2003");  // no-break and em spaces into the focused search field
  run.h.frame();
  ASSERT_EQ(run.screen().query, "\u00a0\u2003");
  EXPECT_TRUE(run.drawn("25"));
  // A query counted as active would draw the "shown of total" form even though every row matches.
  EXPECT_FALSE(run.drawn("25 of 25")) << "a blank query filters nothing";

  const ui::Shape* folders = run.h.find_text("Folders");
  ASSERT_NE(folders, nullptr);
  run.h.click(folders->rect.center());
  run.h.frames(3);  // the path field takes the focus
  auto* dialog = std::get_if<lib::FoldersDialog>(&run.screen().modal);
  ASSERT_NE(dialog, nullptr);
  type_text(run.h, "\u00a0");
  access.clear();
  run.h.frame();
  ASSERT_EQ(dialog->path_text, "\u00a0");
  ASSERT_NE(access.find("Add path"), nullptr);
  EXPECT_FALSE(access.find("Add path")->enabled);
  // Enter in the path field is a second way to add a folder, so it needs the same blank check as
  // the button.
  run.h.frame({}, {ui::Key::Enter});
  EXPECT_FALSE(dialog->add_task.has_value()) << "Enter adds nothing either";
}

TEST(LibraryScreen, EveryOpeningOfTheErrorsListStartsAtItsTop) {
  LibraryRun run(songs(3));
  std::vector<storage::ScanError> errors;
  // Thirty entries are more than the dialog can show at once; without that there would be nothing
  // to scroll.
  for (int i = 0; i < 30; ++i) {
    errors.push_back({"/music/bad" + std::to_string(i) + ".txt", "bad file " + std::to_string(i), 1, 1});
  }
  run.h.app->library.scan_errors.set_loaded(std::move(errors));
  // The dialog is opened through its link, as a user would, so both openings take the same path.
  // The lambda returns nothing because gtest's ASSERT macros need a void function.
  const auto open = [&] {
    run.h.frame();
    const ui::Shape* link = run.h.find_text("Errors (30)");
    ASSERT_NE(link, nullptr);
    run.h.click(link->rect.center());
    run.h.frames(8);  // the dialog settles in its place
    ASSERT_TRUE(std::holds_alternative<lib::ErrorsModal>(run.screen().modal));
  };
  open();
  const ui::Shape* first = run.h.find_text("bad file 0");
  ASSERT_NE(first, nullptr);
  // The height is copied now, because the list is drawn again several times before it is compared.
  const float top = first->rect.min.y;
  // ImGui sends the wheel to the window under the pointer, so the pointer must rest on the list.
  run.h.mouse(ui::Vec2{640.0F, top + 40.0F}, false);  // over the list
  run.h.frames(2);

  run.h.context.make_current();
  // A negative wheel value scrolls down, towards the later errors.
  ImGui::GetIO().MouseWheel = -20.0F;
  run.h.frame();

  ImGui::GetIO().MouseWheel = 0.0F;
  run.h.frames(2);
  const ui::Shape* scrolled = run.h.find_text("bad file 0");
  // Once scrolled, the first row is either not drawn at all or has moved up by more than 100 px.
  // Both prove that the second opening starts from a changed offset.
  ASSERT_TRUE(scrolled == nullptr || scrolled->rect.min.y < top - 100.0F) << "the wheel scrolls the list";
  run.h.frame({}, {ui::Key::Escape});
  ASSERT_EQ(run.screen().modal.index(), 0U);
  run.h.mouse(std::nullopt, false);
  open();
  const ui::Shape* again = run.h.find_text("bad file 0");
  ASSERT_NE(again, nullptr);
  // The same height as at the first opening means that the scroll offset was not carried over.
  EXPECT_FLOAT_EQ(again->rect.min.y, top);
}

// A desktop without any file or folder chooser.
struct NoPickers final : platform::Pickers {
  // File and folder requests share this counter, so the test below expects 1 after the folder
  // button and 2 after the file button.
  int calls = 0;
  platform::PickResult pick_file(std::span<const std::string>) override { return pick(); }
  platform::PickResult pick_folder() override { return pick(); }
  platform::PickResult pick() {
    ++calls;
    return platform::PickResult::not_available();
  }
};

TEST(LibraryScreen, WithoutAFileChooserBrowseSaysSoInAToast) {
  // The test keeps its own share of the pickers, so it can still read the counter after handing
  // them to the app.
  auto pickers = std::make_shared<NoPickers>();
  ScreenHarness h;
  h.start([&](AppDeps& deps, storage::Storage&) { deps.pickers = pickers; });
  h.set_language(Language::En);
  h.app->library.songs.set_loaded(songs(2));
  h.app->library.scan_errors.set_loaded({});
  h.open(ScreenId::Library);
  auto& screen = dynamic_cast<LibraryScreen&>(*h.app->current.screen);
  // Taken from the text table, so the test keeps passing when the wording changes.
  const std::string notice(tr(Language::En, Text::no_file_chooser));
  // Draws a frame before the lookup, so that the text is found where it is now and not where an
  // earlier frame had it.
  const auto click = [&](std::string_view text) {
    h.frame();
    const ui::Shape* shape = h.find_text(text);
    ASSERT_NE(shape, nullptr) << text;
    h.click(shape->rect.center());
  };

  click("Folders");
  h.frames(2);
  click("Choose a folder…");
  EXPECT_EQ(pickers->calls, 1);
  ASSERT_EQ(h.host->toasts.size(), 1U);
  EXPECT_EQ(h.host->toasts.back(), std::pair(ToastLevel::Info, notice));
  EXPECT_TRUE(std::holds_alternative<lib::FoldersDialog>(screen.modal)) << "its path field stays the way in";

  // The folders dialog is closed first, so that "Browse…" is looked up in the import form alone.
  h.frame({}, {ui::Key::Escape});
  screen.apply(lib::LibraryAction{lib::LibraryAction::Kind::OpenMidiImport}, *h.app);
  h.frames(2);
  click("Browse…");
  EXPECT_EQ(pickers->calls, 2);
  ASSERT_EQ(h.host->toasts.size(), 2U);
  EXPECT_EQ(h.host->toasts.back(), std::pair(ToastLevel::Info, notice));
}

}  // namespace
}  // namespace tarlumen::app
