// A screen body that is only the shared header with the screen's name, for tests of the header
// and of what the host draws around a screen: the chip's audio-settings request opens the
// settings screen on its audio section, as every real screen does.
#pragma once

#include "app/app.hpp"
#include "app/navigation.hpp"
#include "kit/current_palette.hpp"
#include "kit/widgets/header.hpp"

namespace tarlumen::app::testing {

inline Navigation draw_bare_header(ui::Ui& ui, App& app, ScreenId id) {
  kit::ScreenHeader header;
  header.title = screen_name(id);
  header.detail_colour = kit::current_palette(ui).text_muted;
  if (id != ScreenId::Profiles && id != ScreenId::Settings) header.status_chip = app.status_chip();
  header.compact = ui.available_width() < 720.0F;
  const kit::ScreenHeaderResult result = kit::screen_header(ui, header);
  ui.add_space(16.0F);
  if (result.audio_settings) {
    return Navigation::open(ScreenId::Settings, SettingsSection::Audio);
  }
  return Navigation::none();
}

}  // namespace tarlumen::app::testing
