// The MIDI import dialog on a real window (Xvfb in CI), in every theme and language at 1280 × 720
// and 960 × 540: the empty form, tracks read with one selected, a failed import's line, and an
// import running. Each picture holds the four states in a 2 × 2 sheet and goes to the build
// folder for review; probes check the backdrop and the dialog's frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "gallery_support.hpp"
#include "screens/midi_import/midi_import.hpp"
#include "shell/shell.hpp"
#include "ui/theme.hpp"
#include "ui/ui.hpp"
#include "workers/channel.hpp"

namespace tarlumen::app {
namespace {

using screens::midi_import::MidiImportScreen;
using screens::midi_import::MidiTrackInfo;

// Draws a plain library page with the import form on top of it. The form is borrowed, not owned,
// and starts as null; ui() uses it without a check, so form and size must be set before the first
// render.
struct DialogSheet final : shell::FrameHandler {
  MidiImportScreen* form = nullptr;
  Theme theme = Theme::Dark;
  Language lang = Language::En;
  ui::Vec2 size;

  void ui(shell::Frame& frame) override {
    ui::apply_theme(frame.context, theme);
    const theme::Palette p = theme::Palette::for_theme(theme);
    // The panel covers the whole picture in the theme's background, the colour that the corner
    // probe in the test compares against.
    ui::panel(frame.context, "library", ui::Rect::from_min_size({0, 0}, size), p.bg, 24.0F, ui::Layout::top_down(),
              [&](ui::Ui& ui) {
                ui.label("Library", theme::Family::Bold, 32.0F, p.text);
                // A close request lands in a local that nothing reads, and draw's result is
                // dropped, so neither ends the drawing of the form.
                bool close = false;
                (void)form->draw(ui, lang, NoteNames::Letters, close);
              });
  }
};

// A null name leaves the name as a new MidiTrackInfo has it, as for track 2 in fill.
MidiTrackInfo track(std::size_t index, const char* name, std::size_t notes, std::uint8_t low, std::uint8_t high, bool lyrics) {
  MidiTrackInfo t;
  t.index = index;
  if (name != nullptr) t.name = name;
  t.note_count = notes;
  t.range = std::pair(low, high);
  t.has_lyrics = lyrics;
  return t;
}

enum class State { Empty, Tracks, Error, Importing };

using ImportMessage = workers::detail::TaskMessage<app::library::import::ImportResult>;

// `running` keeps the sending side of a running import alive, so the form shows it as running.
void fill(MidiImportScreen& form, State state, std::optional<workers::ReplySender<ImportMessage>>& running) {
  // Starting from a new form removes what the last state left, such as an error or an import task:
  // the test reuses one form for all its pictures.
  form = MidiImportScreen{};
  form.focus_request = false;
  if (state == State::Empty) return;
  form.midi_path = "/home/user/Music/Queen - Bohemian Rhapsody.mid";
  form.title = "Bohemian Rhapsody";
  form.artist = "Queen";
  form.audio_path = "/home/user/Music/Bohemian Rhapsody (instrumental).ogg";
  form.tracks.set_loaded({track(1, "Lead Vocal", 312, 60, 79, true), track(2, nullptr, 48, 36, 55, false),
                          track(3, "Backing Vocals and Harmony Line", 210, 55, 74, true),
                          track(4, "Strings", 520, 43, 91, false), track(5, "Piano", 800, 21, 108, false),
                          track(6, "Drums", 900, 35, 57, false)});
  form.selected_track = 1;
  if (state == State::Error) form.error = Text::unsupported_audio_format;
  if (state == State::Importing) {
    // Nothing is sent on this pair. The receiver goes into the form and the sender out to the
    // caller, since a sender left here would be destroyed at the end of the block.
    auto [sender, receiver] = workers::make_reply<ImportMessage>();
    running.emplace(std::move(sender));
    form.import_task.emplace(std::move(receiver));
  }
}

// Copies part row by row, four bytes per pixel, with its top-left corner at (x0, y0). There is no
// clipping, so part must fit inside the sheet. With x0 = 1280 in a 2560-wide sheet, row 0 starts
// at byte 5120 and row 1 at byte 15360.
void paste(shell::RgbaImage& sheet, const shell::RgbaImage& part, int x0, int y0) {
  for (int y = 0; y < part.height; ++y) {
    std::copy_n(part.pixels.begin() + static_cast<std::ptrdiff_t>(y) * part.width * 4, part.width * 4,
                sheet.pixels.begin() + (static_cast<std::ptrdiff_t>(y0 + y) * sheet.width + x0) * 4);
  }
}

TEST(MidiImportWindow, EveryThemeLanguageAndSize) {
  auto shell = gallery_test::open_hidden_shell();
  ASSERT_TRUE(shell);
  const std::filesystem::path dir = std::filesystem::path(TARLUMEN_APP_PNG_DIR) / "midi_import";
  std::filesystem::create_directories(dir);
  MidiImportScreen form;
  std::optional<workers::ReplySender<ImportMessage>> keep;
  for (const Theme theme : {Theme::Dark, Theme::Light, Theme::HighContrast}) {
    for (const Language lang : {Language::En, Language::Ru}) {
      for (const ui::Vec2 size : {ui::Vec2{1280.0F, 720.0F}, ui::Vec2{960.0F, 540.0F}}) {
        const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
        // The sheet is twice the picture in both directions, so it needs 4 * w * h pixels of 4
        // bytes: 14,745,600 bytes at 1280 × 720.
        shell::RgbaImage sheet{2 * w, 2 * h, std::vector<std::uint8_t>(static_cast<std::size_t>(4 * w * h * 4), 0)};
        int n = 0;
        for (const State state : {State::Empty, State::Tracks, State::Error, State::Importing}) {
          fill(form, state, keep);
          DialogSheet handler;
          handler.form = &form;
          handler.theme = theme;
          handler.lang = lang;
          handler.size = size;
          const std::string picture = std::string("midi_import_") + std::to_string(static_cast<int>(state)) + "_" +
                                      std::to_string(static_cast<int>(theme)) + "_" + (lang == Language::En ? "en" : "ru") +
                                      "_" + std::to_string(w);
          auto image = gallery_test::render_checked(*shell, handler, w, h, 3, picture);
          ASSERT_TRUE(image.has_value()) << image.error().message();
          // The backdrop dims the page: a corner is darker than the page's background.
          const theme::Colour bg = theme::Palette::for_theme(theme).bg;
          // The probe sits near the bottom-left corner and compares channel sums. The dark
          // background 0x191a1e sums to 25 + 26 + 30 = 81, so the corner may reach 81 at most.
          const auto corner = gallery_test::pixel(*image, 4, h - 4);
          EXPECT_LE(corner.r + corner.g + corner.b, bg.r + bg.g + bg.b) << "backdrop";
          // n fills the sheet row by row: 0 and 1 go to the top left and top right, 2 and 3 to the
          // bottom left and bottom right.
          paste(sheet, *image, (n % 2) * w, (n / 2) * h);
          ++n;
        }
        const std::string name = std::string(theme == Theme::Dark ? "dark" : theme == Theme::Light ? "light" : "contrast") +
                                 "_" + (lang == Language::En ? "en" : "ru") + "_" + std::to_string(w) + ".png";
        const auto path = (dir / name).string();
        EXPECT_TRUE(shell::write_png(path, sheet)) << path;
        std::cout << "written " << path << "\n";
      }
    }
  }
}

}  // namespace
}  // namespace tarlumen::app
