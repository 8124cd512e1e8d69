// The audio status chip of every screen header: the microphone state at a glance, and a popup
// with the state in words, the input device and a way to the audio settings.
#pragma once

#include <string>
#include <string_view>

#include "shell/mic_chip.hpp"
#include "theme/icons.hpp"
#include "theme/texts.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::shell {

// How a microphone state is shown: text id, dot colour role and glyph.
struct MicStatusLook {
  Text text_id;
  theme::Colour dot;
  std::string_view glyph;  // UTF-8 of the icon-family code point
};
MicStatusLook mic_status_look(MicStatus status, const theme::Palette& palette);

// The chip's width: 84 compact, else 92 + the label's width.
float audio_chip_width(bool compact, float label_width);

// The chip for `chip`'s state, and its popup while open.
MicChipResult audio_status_chip(ui::Ui& ui, const MicChip& chip, bool compact);

// The popup's contents.
MicChipResult mic_status_panel(ui::Ui& ui, const MicChip& chip);

// UTF-8 text of an icon.
std::string glyph(theme::Icon icon);

}  // namespace tarlumen::app::shell
