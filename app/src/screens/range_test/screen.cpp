/*
 * Shows the range capture in a centred, scrolling card under a header and turns clicks into
 * navigation. Entering the screen discards the pitch history gathered before, so the capture
 * starts from what is sung while it shows. Drawing then delegates to RangeCapture and adds a
 * settings button when there is no live input. The just_shown flag links the two steps: entry or
 * reactivation sets it, and the first full draw uses and clears it.
 */
#include "screens/range_test/screen.hpp"

#include <algorithm>
#include <cstdint>

#include "app/app.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/header.hpp"
#include "screens/card.hpp"
#include "tarlumen/core/log.hpp"

namespace tarlumen::app::screens::range_test {

namespace {
constexpr float kColumnWidth = 1040.0F;
}  // namespace

void RangeTestScreen::on_enter(App& app) {
  capture.just_shown = true;
  if (!app.audio) return;
  app.audio->stamp_level_view(app.now());
  app.audio->take_frames(capture.frames);
  const std::size_t stale = capture.frames.size();
  // The old frames are dropped without reaching the tracker; only their number is kept, for the
  // log.
  capture.frames.clear();
  log::debug(kLogTarget, "range test opened", {{"stale_frames", static_cast<std::uint64_t>(stale)}});
}

Navigation RangeTestScreen::ui(ScreenRegion& region, App& app) {
  if (region.ui == nullptr) return Navigation::none();
  ui::Ui& ui = *region.ui;
  const Language lang = app.settings.lang;
  kit::ScreenHeader header;
  header.back_label = tr(lang, Text::back);
  header.title = tr(lang, Text::range_test);
  header.detail_colour = kit::current_palette(ui).text_muted;
  header.status_chip = app.status_chip();
  header.compact = ui.available_width() < 720.0F;
  const kit::ScreenHeaderResult top = kit::screen_header(ui, header);
  ui.add_space(kit::kSpaceL);
  if (top.back_clicked) return Navigation::close();
  bool open_settings = top.audio_settings;
  const ui::Vec2 area = ui.available_size();
  ui.scroll_area("range_test", area, [&](ui::Ui& scroll) {
    const float width = std::min(kColumnWidth, scroll.available_width());
    // Centres the column: 1200 of available width gives a column of 1040 with 80 to its left.
    const float left = std::max(0.0F, (scroll.available_width() - width) / 2.0F);
    const ui::Rect column{{scroll.max_rect().min.x + left, scroll.cursor().y},
                          {scroll.max_rect().min.x + left + width, scroll.max_rect().max.y}};
    ui::Ui inner(scroll.context(), scroll.painter(), column, ui::Layout::top_down(), scroll.make_id("range_column"));
    screens::card(inner, "range_card", card_height_, {}, [&](ui::Ui& body) {
      capture.ui(body, app, true);
      if (!live_input(app)) {
        body.add_space(kit::kSpaceM);
        kit::IconButton button;
        button.label = tr(lang, Text::open_settings);
        button.icon = theme::Icon::settings;
        const ui::Response settings = kit::icon_button(body, button);
        // Limited to the first draw, since asking on every one would keep pulling the focus back
        // to this button.
        if (capture.just_shown) body.request_focus(settings);
        open_settings = open_settings || settings.clicked;
      }
    });
    // The column is a separate Ui, so the scroll area has to be told how much room it took.
    scroll.allocate_rect(inner.min_rect());
  });
  capture.just_shown = false;
  if (open_settings) {
    return Navigation::open(ScreenId::Settings, SettingsSection::Audio);
  }
  return Navigation::none();
}

}  // namespace tarlumen::app::screens::range_test
