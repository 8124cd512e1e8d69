// The screen header and the audio status chip drawn headless: chip sizes and status looks,
// where the title goes and how it gives way to the detail.
#include <gtest/gtest.h>

#include "app/mic_chip.hpp"
#include "app_fixture.hpp"
#include "bare_header.hpp"
#include "kit/format.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/header.hpp"
#include "kit/widgets/meters.hpp"
#include "shell/status_chip.hpp"
#include "tarlumen/app_testing/fake_audio_port.hpp"
#include "tarlumen/core/text.hpp"
#include "theme/palette.hpp"
#include "theme/texts.hpp"
#include "ui_headless.hpp"

namespace tarlumen::app {
namespace {

using testing::AppHarness;
using testing::HeadlessUi;
using ui::ShapeKind;

// Returns the first match in paint order, compared by the whole text, or null when nothing was
// drawn with it. The pointer leads into painter.shapes, which the next frame records anew, so read
// it before drawing again.
const ui::Shape* text_shape(const ui::RecordingPainter& painter, std::string_view text) {
  for (const auto& s : painter.shapes) {
    if (s.kind == ShapeKind::Text && s.text == text) return &s;
  }
  return nullptr;
}

TEST(AudioStatusChip, SizeAndLookByStatus) {
  AppHarness h;
  h.start();
  HeadlessUi headless;
  const theme::Palette p = theme::Palette::for_theme(Theme::Dark);
  struct Case {
    MicStatus status;
    Text text;
    theme::Colour dot;
    theme::Icon glyph;
  };
  // No single mark tells the five statuses apart: Ready and Starting share the microphone,
  // NoDevice and Off the crossed one, Off and Starting the muted dot. The pair of dot and glyph is
  // different in each row.
  const Case cases[] = {{MicStatus::Ready, Text::microphone_ready, p.success, theme::Icon::mic},
                        {MicStatus::NoDevice, Text::no_microphone, p.warning, theme::Icon::mic_off},
                        {MicStatus::Error, Text::audio_not_working, p.error, theme::Icon::triangle_alert},
                        {MicStatus::Off, Text::audio_off, p.text_muted, theme::Icon::mic_off},
                        {MicStatus::Starting, Text::audio_starting, p.text_muted, theme::Icon::mic}};
  for (const auto& c : cases) {
    SCOPED_TRACE(mic_status_name(c.status));
    // The status is set directly on the App, so the chip is tested without an audio service behind
    // it.
    h.app->audio_status.mic = c.status;
    for (const bool compact : {true, false}) {
      ui::Rect chip;
      // A new recorder for each frame, in place before the chip is drawn; one that lived across
      // the loop would break the count of one record below.
      kit::AccessRecorder access;
      headless.frame([&](ui::Ui& ui) {
        audio_status_chip(ui, *h.app, compact);
        chip = ui.min_rect();
      });
      const std::string_view label = tr(Language::Ru, c.text);
      // The recording painter gives a code point 8 px here. Bytes would be the wrong count, since
      // a Russian letter takes two of them in UTF-8.
      const float label_width = static_cast<float>(text::code_point_count(label)) * 8.0F;
      // The compact width is fixed, while the full one grows with the label: 10 code points give
      // 92 + 80 = 172 px.
      EXPECT_FLOAT_EQ(chip.width(), compact ? 84.0F : 92.0F + label_width);
      EXPECT_FLOAT_EQ(chip.height(), 36.0F);
      const auto dots = headless.painter.of_kind(ShapeKind::CircleFilled);
      // Has to stop the test on failure, because dots[0] is read next.
      ASSERT_EQ(dots.size(), 1u);
      EXPECT_EQ(dots[0].colour, c.dot);
      EXPECT_FLOAT_EQ(dots[0].centre.x, chip.min.x + 16.0F);
      EXPECT_FLOAT_EQ(dots[0].radius, 4.0F);
      EXPECT_NE(text_shape(headless.painter, shell::glyph(c.glyph)), nullptr);
      EXPECT_EQ(text_shape(headless.painter, label) != nullptr, !compact);
      const auto* chevron = text_shape(headless.painter, shell::glyph(theme::Icon::chevron_down));
      ASSERT_NE(chevron, nullptr);
      // Both offsets put the chevron's centre 21 px from the right edge: 84 - 63 when compact, and
      // 92 - 71 with the label width cancelling out when full.
      EXPECT_FLOAT_EQ(chevron->rect.center().x, chip.min.x + (compact ? 63.0F : 71.0F + label_width));
      // A button named by the status text, which is its tooltip when compact.
      ASSERT_EQ(access.records.size(), 1u);
      EXPECT_EQ(access.records[0].role, kit::Role::Button);
      EXPECT_EQ(access.records[0].label, label);
      EXPECT_TRUE(access.records[0].enabled);
      EXPECT_EQ(access.records[0].tooltip, compact ? label : "");
      // The accessible area is the chip's full rectangle, not just the glyph or the label.
      EXPECT_EQ(access.records[0].rect, chip);
    }
  }
}

TEST(ScreenHeader, TitlePlacementAndTheDetailKeepsItsWidth) {
  AppHarness h;
  h.start();
  HeadlessUi headless;
  const theme::Palette p = theme::Palette::for_theme(Theme::Dark);
  // The row's 600 px width is the base of the sums below: the detail must exceed it and the chip
  // ends at its right edge.
  const ui::Rect row{{0, 0}, {600, 300}};

  // No back button: the title starts at the row's left edge.
  kit::ScreenHeader plain;
  plain.title = "Songs";
  headless.frame([&](ui::Ui& ui) { kit::screen_header(ui, plain); }, row);
  const auto* title = text_shape(headless.painter, "Songs");
  ASSERT_NE(title, nullptr);
  EXPECT_FLOAT_EQ(title->rect.min.x, 0.0F);
  EXPECT_EQ(title->family, theme::Family::Bold);
  EXPECT_FLOAT_EQ(title->size, 32.0F);

  // A detail wider than the row: no title, the detail whole.
  kit::ScreenHeader wide = plain;
  const std::string detail(60, 'x');  // 60 x 11 px
  wide.detail = detail;
  wide.detail_colour = p.text_muted;
  headless.frame([&](ui::Ui& ui) { kit::screen_header(ui, wide); }, row);
  EXPECT_EQ(text_shape(headless.painter, "Songs"), nullptr);
  const auto* shown = text_shape(headless.painter, detail);
  ASSERT_NE(shown, nullptr);
  // The full 660 px, 60 more than the row has: the detail is neither shortened nor squeezed.
  EXPECT_FLOAT_EQ(shown->rect.width(), 660.0F);
  EXPECT_EQ(shown->colour, p.text_muted);

  // A long title beside the chip is cut with an ellipsis before the chip's spacing.
  kit::ScreenHeader long_title;
  // At 16 px per code point the uncut title would need 1280 px, more than twice the row.
  const std::string name(80, 'T');
  long_title.title = name;
  long_title.compact = true;
  long_title.back_label = "Back";
  // The chip comes in as a callback and gets the header's own compact flag. It holds the harness
  // by reference, so the harness must outlive the header.
  long_title.status_chip = [&h](ui::Ui& ui, bool compact) { return audio_status_chip(ui, *h.app, compact); };
  headless.frame([&](ui::Ui& ui) { kit::screen_header(ui, long_title); }, row);
  const ui::Shape* cut = nullptr;
  for (const auto& s : headless.painter.shapes) {
    // The cut text is not known in advance, so the title is found by its Bold family instead of by
    // text_shape. The last match wins, which relies on the title being the one Bold text in the
    // header.
    if (s.kind == ShapeKind::Text && s.family == theme::Family::Bold) cut = &s;
  }
  ASSERT_NE(cut, nullptr);
  EXPECT_TRUE(cut->text.ends_with("…"));
  // 84 px is the compact chip's width, so the chip starts at 516 and the title must end by 500.
  // With its start at 52 or later that leaves at most 448 px, or 28 code points with the ellipsis
  // counted.
  const float chip_left = 600.0F - 84.0F;
  EXPECT_LE(cut->rect.max.x, chip_left - 16.0F);
  EXPECT_GE(cut->rect.min.x, 36.0F + 16.0F);  // after the back button
}

// A running audio service as the chip's popup reads it.
std::shared_ptr<testing::FakeAudioState> meter_audio() {
  auto state = testing::named_audio_state();
  state->output = "out";
  state->noise_gate = -42.0F;
  // The second number is the level in dBFS; the panel test looks for the text of -30 beside the
  // meter.
  state->level = {0.5F, -30.0F};
  return state;
}

TEST(MicStatusPanel, MeterWhileTheInputRunsElseTheHint) {
  AppHarness h;
  h.start();
  h.app->settings.lang = Language::En;
  HeadlessUi headless;
  const theme::Palette p = theme::Palette::for_theme(Theme::Dark);
  // The test and the fake port share this state. That lets the test read back what the panel
  // reported and later stop the analysis under a port that stays in place.
  const auto audio = meter_audio();
  h.app->audio = std::make_unique<testing::FakeAudioPort>(audio);
  // Meter segments are recognised by their height of exactly 10 px, so another filled rectangle of
  // that height in the panel would be counted too. The painter is held by reference, and each call
  // counts the latest frame.
  const auto segments = [&] {
    std::size_t n = 0;
    for (const auto& s : headless.painter.shapes) {
      if (s.kind == ShapeKind::RectFilled && s.rect.height() == 10.0F) ++n;
    }
    return n;
  };
  const ui::Rect area{{0, 0}, {300, 400}};
  headless.frame([&](ui::Ui& ui) { mic_status_panel(ui, *h.app, MicStatus::Ready); }, area);
  // Drawing the meter leaves one stamp in the shared state. The list keeps growing over frames, so
  // the same count after the second frame means that frame added none.
  EXPECT_EQ(audio->level_views.size(), 1u);
  ASSERT_NE(text_shape(headless.painter, "USB Microphone"), nullptr);
  EXPECT_FLOAT_EQ(text_shape(headless.painter, "USB Microphone")->rect.min.y -
                      text_shape(headless.painter, tr(Language::En, Text::microphone_ready))->rect.max.y,
                  8.0F);
  EXPECT_NE(text_shape(headless.painter, kit::dbfs_text(-30.0F)), nullptr) << "the level beside the meter";
  // All segments are counted whatever their colour, so the number does not depend on the level.
  EXPECT_EQ(segments(), static_cast<std::size_t>(kit::kMeterSegments));
  EXPECT_EQ(headless.painter.of_kind(ShapeKind::ConvexFilled).size(), 1u) << "the noise-gate marker";
  const auto* button = text_shape(headless.painter, "Audio settings");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->family, theme::Family::Semibold);
  EXPECT_NE(text_shape(headless.painter, shell::glyph(theme::Icon::settings)), nullptr);
  bool outlined = false;
  for (const auto& s : headless.painter.of_kind(ShapeKind::RectStroke)) {
    // Height and border colour have to match on the same stroke; another outline may share one of
    // the two.
    outlined = outlined || (s.rect.height() == 36.0F && s.stroke.colour == p.border_strong);
  }
  EXPECT_TRUE(outlined) << "a secondary button 36 px high";

  // The analysis thread has ended: no device line, no meter, no stamp; the hint instead.
  audio->analysis_running = false;
  headless.frame([&](ui::Ui& ui) { mic_status_panel(ui, *h.app, MicStatus::NoDevice); }, area);
  EXPECT_EQ(audio->level_views.size(), 1u);
  EXPECT_EQ(segments(), 0u);
  EXPECT_EQ(text_shape(headless.painter, "USB Microphone"), nullptr);
  const auto* hint = text_shape(headless.painter, tr(Language::En, Text::no_microphone_check_settings));
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->size, 16.0F) << "the body style";
  // The item spacing of 8 px between every two items; 12 px more before the button.
  const auto* status = text_shape(headless.painter, tr(Language::En, Text::no_microphone));
  ASSERT_NE(status, nullptr);
  EXPECT_FLOAT_EQ(hint->rect.min.y - status->rect.max.y, 8.0F);
  // The rectangle is copied out because of_kind returns a temporary list. If several strokes were
  // 36 px high, the last would be used.
  std::optional<ui::Rect> button_rect;
  for (const auto& shape : headless.painter.of_kind(ShapeKind::RectStroke)) {
    if (shape.rect.height() == 36.0F) button_rect = shape.rect;
  }
  ASSERT_TRUE(button_rect.has_value());
  // 8 px of item spacing plus the extra 12.
  EXPECT_FLOAT_EQ(button_rect->min.y - hint->rect.max.y, 20.0F);
}

TEST(ScreenHeader, BackButtonIsTheKitSquareButton) {
  AppHarness h;
  h.start();
  HeadlessUi headless;
  kit::ScreenHeader header;
  header.title = "Tuner";
  header.back_label = "Back";
  headless.frame([&](ui::Ui& ui) { kit::screen_header(ui, header); }, {{0, 0}, {600, 300}});
  const auto* chevron = text_shape(headless.painter, shell::glyph(theme::Icon::chevron_left));
  ASSERT_NE(chevron, nullptr);
  EXPECT_FLOAT_EQ(chevron->size, 18.0F);
  bool square = false;
  for (const auto& s : headless.painter.of_kind(ShapeKind::RectStroke)) {
    square = square || (s.rect.width() == 36.0F && s.rect.height() == 36.0F);
  }
  EXPECT_TRUE(square);
  const auto* title = text_shape(headless.painter, "Tuner");
  ASSERT_NE(title, nullptr);
  // The title starts after the 36 px button and a 16 px gap, at 52 instead of the row's edge.
  EXPECT_FLOAT_EQ(title->rect.min.x, 36.0F + 16.0F);
}

// Screens draw the host's chip except on the profiles and settings screens;
// the chip's request opens the settings on the audio section.
TEST(ScreenHeader, TheChipsRequestOpensTheAudioSection) {
  AppHarness h;
  h.start();
  HeadlessUi headless;
  Navigation nav;
  // The host counts the chips it is asked to draw, and the count runs on over the frames: still 0
  // after the settings screen, 1 after the tuner.
  headless.frame([&](ui::Ui& ui) { nav = testing::draw_bare_header(ui, *h.app, ScreenId::Settings); });
  EXPECT_EQ(h.host->status_chips, 0);
  EXPECT_EQ(nav, Navigation::none());
  headless.frame([&](ui::Ui& ui) { nav = testing::draw_bare_header(ui, *h.app, ScreenId::Tuner); });
  EXPECT_EQ(h.host->status_chips, 1);
  EXPECT_EQ(nav, Navigation::none());
  // From here the fake host's chip answers with a request. The same tuner header returned no
  // navigation a frame earlier, so the result comes from the chip.
  h.host->chip_asks_settings = true;
  headless.frame([&](ui::Ui& ui) { nav = testing::draw_bare_header(ui, *h.app, ScreenId::Tuner); });
  EXPECT_EQ(nav, Navigation::open(ScreenId::Settings, SettingsSection::Audio));
}

TEST(ScreenHeader, EllipsisFit) {
  ui::RecordingPainter painter;  // 16 px per code point at size 32
  // Six code points take exactly 96 px: a text as wide as the room is left whole.
  EXPECT_EQ(kit::fit_with_ellipsis(painter, {theme::Family::Bold, 32.0F}, "abcdef", 96.0F), "abcdef");
  // Seven would take 112 px. The ellipsis needs 16 of the 96, which leaves 80 px for five letters.
  EXPECT_EQ(kit::fit_with_ellipsis(painter, {theme::Family::Bold, 32.0F}, "abcdefg", 96.0F), "abcde…");
  // 8 px cannot hold even the ellipsis, so the result is empty and not a lone mark that overflows.
  EXPECT_EQ(kit::fit_with_ellipsis(painter, {theme::Family::Bold, 32.0F}, "abc", 8.0F), "");
}

}  // namespace
}  // namespace tarlumen::app

namespace tarlumen::app {
namespace {

TEST(AudioStatusChip, AClickTogglesThePopup) {
  testing::AppHarness h;
  h.start();
  testing::HeadlessUi headless;
  bool open = false;
  // Draws one frame with the pointer resting on the compact chip, halfway down its 36 px height,
  // and the button up or down. A click therefore takes two calls, down and then up.
  const auto frame = [&](bool down) {
    headless.mouse(20.0F, 18.0F, down);
    headless.frame([&](ui::Ui& ui) {
      audio_status_chip(ui, *h.app, true);
      // Asked inside the frame, right after the chip is drawn: ImGui derives a popup's id from the
      // current window's id stack, so the same name elsewhere could mean another popup.
      open = ImGui::IsPopupOpen("audio-status-popup");
    });
  };
  frame(false);
  EXPECT_FALSE(open);
  frame(true);
  frame(false);
  EXPECT_TRUE(open);
  frame(false);
  EXPECT_TRUE(open);  // stays open without input
  // ImGui itself closes a popup on a press outside it, so the release of this same click must not
  // open it again. The extra idle frame lets the close take effect before the state is read.
  frame(true);
  frame(false);
  frame(false);
  EXPECT_FALSE(open);
  frame(true);
  frame(false);
  EXPECT_TRUE(open);  // and opens again
}

}  // namespace
}  // namespace tarlumen::app
