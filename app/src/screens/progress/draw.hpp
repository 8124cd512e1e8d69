// The progress screen's drawing, block by block. Each block reads the screen's prepared texts;
// only the history list writes back its scroll state.
#pragma once

#include <functional>
#include <optional>

#include "app/navigation.hpp"
#include "screens/progress/progress.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::progress {

struct FrameResult {
  Navigation navigation;
  bool retry = false;       // Retry was clicked: reload after the frame's drawing
  bool wants_page = false;  // the laid-out rows reached the end of the loaded list
};

// The whole screen: header, notice or summary, tabs and the current tab.
FrameResult draw_screen(ui::Ui& ui, ProgressScreen& screen, App& app);

// Level, total XP and streak: one row with dividing lines from 560 px, else stacked.
void summary_row(ui::Ui& ui, const ProgressScreen& screen, Language lang, const theme::Palette& palette);
void summary_column(ui::Ui& ui, const ProgressScreen& screen, Language lang);

// A spinner and "Loading…".
void loading_row(ui::Ui& ui, Language lang, const theme::Palette& palette);
// The failure, its meaning and Retry; true when Retry was clicked.
bool error_row(ui::Ui& ui, const workers::WorkerError& error, Language lang, const theme::Palette& palette);

// The History tab; the tab bar's id does not keep the list's keys from scrolling.
// True when the laid-out rows reached the end of the loaded list.
bool history_page(ui::Ui& ui, ProgressScreen& screen, Language lang, const theme::Palette& palette,
                  std::optional<ui::Id> tab_bar);

void achievements_page(ui::Ui& ui, const ProgressScreen& screen, Language lang, const theme::Palette& palette);
void achievement_card(ui::Ui& ui, const AchievementInfo& info, const AchievementCard& card, Language lang,
                      const theme::Palette& palette, float width, float min_inner_height);
// True when "Take the range test" was clicked.
bool range_page(ui::Ui& ui, const ProgressScreen& screen, Language lang, const theme::Palette& palette);
bool range_card(ui::Ui& ui, const ProgressScreen& screen, Language lang, const theme::Palette& palette, float width);

// A frame filled with the card colour, radius 16, the theme's outline, `margin` inside, around
// content `inner_height` high; the body draws into the inner rect.
ui::Rect card_frame(ui::Ui& ui, float width, float inner_height, float margin, const theme::Palette& palette,
                    const std::function<void(ui::Ui&)>& body);

}  // namespace tarlumen::app::screens::progress
