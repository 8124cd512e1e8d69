// The settings sections and the wizard's pages on a real (hidden) window, in every theme and
// language at 1280 x 720 and 960 x 540. Each page gets two contact sheets in settings_wizard/
// of the build folder (the pictures at half size, themes down, languages across), and the
// dark English picture at full size; the range step shows a sung C3–G4. The checks probe the
// card fill.
#include <filesystem>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "gallery_support.hpp"
#include "results_fixtures.hpp"
#include "screens/wizard/wizard_screen.hpp"
#include "app/app_window.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"
#include "theme/palette.hpp"

namespace tarlumen::app {
namespace {

// A running audio service whose pitch history holds one sung passage, handed over once: C3 and
// G4 each held for a second, then C4 held for half of one.
std::unique_ptr<testing::FakeAudioPort> singing_audio_port() {
  auto state = testing::named_audio_state();
  const auto hold = [&](float hz, int from, int to) {
    for (int k = from; k <= to; ++k) state->frames.push_back({hz, k / 100.0, 0.9F, -20.0F});
  };
  hold(130.81F, 0, 100);
  hold(392.0F, 110, 210);
  hold(261.63F, 220, 270);
  return std::make_unique<testing::FakeAudioPort>(std::move(state));
}

struct Page {
  std::string name;
  std::optional<SettingsSection> section;  // a settings page
  screens::wizard::WizardStep step = screens::wizard::WizardStep::Microphone;
};

std::vector<Page> pages() {
  std::vector<Page> out;
  for (const SettingsSection s : {SettingsSection::Audio, SettingsSection::Calibration, SettingsSection::Display,
                                  SettingsSection::Game, SettingsSection::Profile, SettingsSection::About}) {
    std::string name = "settings_";
    name += settings_section_name(s);
    out.push_back({name, s, {}});
  }
  for (int i = 0; i <= 5; ++i) {
    const auto step = static_cast<screens::wizard::WizardStep>(i);
    std::string name = "wizard_";
    name += screens::wizard::wizard_step_name(step);
    out.push_back({name, std::nullopt, step});
  }
  return out;
}

shell::RgbaImage render(const Page& page, Theme theme, Language lang, const gallery_test::PictureSize& size,
                        ui::LayoutRecord* keep = nullptr) {
  const int width = size.width;
  const int height = size.height;
  tarlumen::testing::TempDir dir;
  auto storage = storage::Storage::open(dir.path() / "tarlumen.db");
  EXPECT_TRUE(storage.has_value());
  auto profile = storage->create_profile("Anna", 1);
  std::string settings = R"({"wizard_done": true, "lang": ")";
  settings += lang == Language::En ? "en" : "ru";
  settings += R"(", "theme": ")";
  settings += code(theme);
  settings += R"(", "monitor": true, )" + gallery_test::ui_scale_json(size.ui_scale) + "}";
  EXPECT_TRUE(storage->set_profile_settings(profile->id, settings).has_value());
  EXPECT_TRUE(storage->set_app_state("active_profile_id", std::to_string(profile->id)).has_value());
  (void)storage->record_range(profile->id, 48, 67, 1);
  shell::WindowOptions options;
  options.visible = false;
  auto opened = shell::Shell::open(options);
  EXPECT_TRUE(opened.has_value());
  if (!opened) return {};
  shell::Shell& window = **opened;
  ExitCodeCell cell;
  AppFrameHandler handler(create_app(window,
                                     StartupState{platform::paths::DataPaths{dir.path(), dir.path() / "tarlumen.db",
                                                                   dir.path() / "songs", dir.path() / "logs"},
                                                  std::move(*storage), std::chrono::steady_clock::now(), platform::RunOptions{},
                                                  std::nullopt, cell}));
  App& app = handler.app();
  app.audio_status.restart_requested = false;
  app.audio = testing::still_audio_port();  // no device toast in the picture
  app.calibration.latency_saved = true;
  app.calibration.latency_ms = 120.0;
  if (page.section) {
    app.current = ScreenEntry{ScreenId::Settings, *page.section, create_screen(ScreenId::Settings, *page.section, app)};
    app.current.screen->on_enter(app);
  } else {
    auto wizard = std::make_unique<screens::wizard::WizardScreen>(screens::calibration::make_calibration_pieces());
    wizard->on_enter(app);
    if (page.step != screens::wizard::WizardStep::Microphone) wizard->change_step(page.step, app);
    if (page.step == screens::wizard::WizardStep::Range) app.audio = singing_audio_port();
    app.current = ScreenEntry{ScreenId::Wizard, 0, std::move(wizard)};
  }
  const std::string picture = page.name + "_" + (theme == Theme::Dark ? "dark" : theme == Theme::Light ? "light" : "contrast") + "_" + (lang == Language::En ? "en" : "ru") + "_" +
                              size.name;
  auto image = gallery_test::render_checked(window, handler, width, height, 4, picture, keep);
  EXPECT_TRUE(image.has_value());
  return image ? std::move(*image) : shell::RgbaImage{};
}

// Pictures at half size in a grid of `columns`.
shell::RgbaImage contact_sheet(const std::vector<shell::RgbaImage>& images, int columns) {
  if (images.empty()) return {};
  const int cw = images[0].width / 2;
  const int ch = images[0].height / 2;
  const int rows = (static_cast<int>(images.size()) + columns - 1) / columns;
  shell::RgbaImage sheet{cw * columns, ch * rows, {}};
  sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height) * 4, 255);
  for (std::size_t n = 0; n < images.size(); ++n) {
    const shell::RgbaImage& img = images[n];
    const int ox = static_cast<int>(n % static_cast<std::size_t>(columns)) * cw;
    const int oy = static_cast<int>(n / static_cast<std::size_t>(columns)) * ch;
    for (int y = 0; y < ch && 2 * y + 1 < img.height; ++y) {
      for (int x = 0; x < cw && 2 * x + 1 < img.width; ++x) {
        for (int c = 0; c < 4; ++c) {
          int sum = 0;
          for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
              sum += img.pixels[(static_cast<std::size_t>(2 * y + dy) * static_cast<std::size_t>(img.width) +
                                 static_cast<std::size_t>(2 * x + dx)) * 4 + static_cast<std::size_t>(c)];
            }
          }
          sheet.pixels[(static_cast<std::size_t>(oy + y) * static_cast<std::size_t>(sheet.width) +
                        static_cast<std::size_t>(ox + x)) * 4 + static_cast<std::size_t>(c)] =
              static_cast<std::uint8_t>(sum / 4);
        }
      }
    }
  }
  return sheet;
}

// One test per page, so each stays short under the sanitizers.
class SettingsWizardWindow : public ::testing::TestWithParam<Page> {};

TEST_P(SettingsWizardWindow, InEveryThemeLanguageAndSize) {
  ASSERT_TRUE(gallery_test::has_display());
  tarlumen::testing::LogCapture capture;
  const Page& page = GetParam();
  const std::filesystem::path out = TARLUMEN_APP_PNG_DIR "/settings_wizard";
  std::filesystem::create_directories(out);
  for (const gallery_test::PictureSize& size : gallery_test::kPictureSizes) {
    std::vector<shell::RgbaImage> images;
    for (const Theme theme : {Theme::Dark, Theme::Light, Theme::HighContrast}) {
      for (const Language lang : {Language::En, Language::Ru}) {
        shell::RgbaImage img = render(page, theme, lang, size);
        ASSERT_EQ(img.width, size.width) << page.name;
        if (theme == Theme::Dark && lang == Language::En && size.width == 1280) {  // the first size
          EXPECT_TRUE(shell::write_png((out / (page.name + "_dark_en_1280.png")).string(), img));
        }
        images.push_back(std::move(img));
      }
    }
    const std::string name = page.name + "_" + size.name + ".png";
    EXPECT_TRUE(shell::write_png((out / name).string(), contact_sheet(images, 2)));
    std::cout << "written " << (out / name).string() << "\n";
  }
  EXPECT_EQ(capture.count("window is closing"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Pages, SettingsWizardWindow, ::testing::ValuesIn(pages()),
                         [](const ::testing::TestParamInfo<Page>& info) { return info.param.name; });

// The control drawn around the text `label`, or null.
const ui::ProbedItem* control_with(const ui::LayoutRecord& record, std::string_view label) {
  for (const ui::ProbedItem& t : record.texts) {
    if (t.text != label) continue;
    for (const ui::ProbedItem& c : record.controls) {
      if (c.layer == t.layer && c.rect.contains(t.rect.center())) return &c;
    }
  }
  return nullptr;
}

// The range step's Reset and Done stand whole in the card's first view, without scrolling, in
// the smallest window. From the interface scale 1.25 on the page is compact: the indicator and
// the heading move into the card, whose view is then shorter than its content, so there the
// row is reached by scrolling.
TEST(WizardRangeWindow, ResetAndDoneAreWholeInTheFirstView) {
  ASSERT_TRUE(gallery_test::has_display());
  const std::filesystem::path out = TARLUMEN_APP_PNG_DIR "/settings_wizard";
  std::filesystem::create_directories(out);
  const Page range{"wizard_range", std::nullopt, screens::wizard::WizardStep::Range};
  for (const gallery_test::PictureSize& size : gallery_test::kPictureSizes) {
    if (size.width != 960 || size.ui_scale != 1.0F) continue;
    for (const Theme theme : {Theme::Dark, Theme::Light, Theme::HighContrast}) {
      for (const Language lang : {Language::En, Language::Ru}) {
        const std::string name = std::string("wizard_range_") + std::string(code(theme)) + "_" +
                                 (lang == Language::En ? "en" : "ru") + "_" + size.name;
        SCOPED_TRACE(name);
        ui::LayoutRecord record;
        const shell::RgbaImage img = render(range, theme, lang, size, &record);
        ASSERT_EQ(img.width, size.width);
        if (theme == Theme::Dark) {
          EXPECT_TRUE(shell::write_png((out / (name + ".png")).string(), img));
        }
        for (const Text text : {Text::reset, Text::done}) {
          const ui::ProbedItem* button = control_with(record, tr(lang, text));
          ASSERT_NE(button, nullptr) << tr(lang, text);
          EXPECT_GE(button->rect.min.y, button->clip.min.y) << tr(lang, text);
          EXPECT_LE(button->rect.max.y, button->clip.max.y)
              << tr(lang, text) << " ends " << button->rect.max.y - button->clip.max.y << " px below the card's view";
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarlumen::app
