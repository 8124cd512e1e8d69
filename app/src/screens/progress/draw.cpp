// The progress screen's frame: the shared header, the notice without a profile, the summary,
// the tab bar and the current tab (or the loading and error rows).
#include "screens/progress/draw.hpp"

#include <algorithm>
#include <array>

#include "app/app.hpp"
#include "app/error_text.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "ui/layout_probe.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/header.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "kit/widgets/spinner.hpp"
#include "tarlumen/core/log.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::progress {

using theme::Palette;
using theme::TextRole;

namespace {

constexpr float kSummaryRowWidth = 560.0F;
constexpr float kSummaryGap = 48.0F;
constexpr float kTabBarMinWidth = 520.0F;

// `value` points into the ProgressScreen's own strings, so an item is good just while that screen
// lives; the array is built anew for a frame's drawing.
struct SummaryItem {
  theme::Icon glyph;
  Text caption;
  const std::string* value;
};

std::array<SummaryItem, 3> summary_items(const ProgressScreen& screen) {
  return {{{theme::Icon::award, Text::level, &screen.level_text},
           {theme::Icon::star, Text::total_xp, &screen.xp_text},
           {theme::Icon::flame, Text::streak, &screen.streak_text}}};
}

// The tab bar; records the change of tab. Returns its response.
ui::Response tab_bar(ui::Ui& ui, ProgressScreen& screen, Language lang) {
  std::uint8_t value = static_cast<std::uint8_t>(screen.tab);
  const kit::SegmentedToggle toggle{tr(lang, Text::progress),
                                    value,
                                    {{{static_cast<std::uint8_t>(ProgressTab::History), tr(lang, Text::history)},
                                      {static_cast<std::uint8_t>(ProgressTab::Achievements), tr(lang, Text::achievements)},
                                      {static_cast<std::uint8_t>(ProgressTab::Range), tr(lang, Text::vocal_range_tab)}}},
                                    kTabBarMinWidth};
  const ui::Response r = toggle.show(ui);
  // The flag is used up once and arms two focus requests: the count goes 2, 1, 0. A frame in which
  // the bar has no id does not count. Without an active profile the bar is not drawn, so the flag
  // waits until it is.
  if (std::exchange(screen.just_shown, false)) screen.focus_frames = 2;
  if (screen.focus_frames > 0 && r.id != 0) {
    --screen.focus_frames;
    ui::inject_focus(r.id);
  }
  const auto chosen = static_cast<ProgressTab>(value);
  if (chosen != screen.tab) {
    log::debug(kProgressLogTarget, "progress tab changed", {{"tab", tab_name(chosen)}});
    // Set before draw_screen switches on the tab, so the new page is drawn in this same frame.
    screen.tab = chosen;
  }
  return r;
}

}  // namespace

// `inner_height` is the room left for the body: with 100 inside, a margin of 16 and an outline,
// the card is 100 + 2 * (16 + 1) = 134 high. A negative width or inner height counts as zero.
ui::Rect card_frame(ui::Ui& ui, float width, float inner_height, float margin, const Palette& palette,
                    const std::function<void(ui::Ui&)>& body) {
  const kit::Look look = kit::look(ui);
  const float edge = look.inactive_outline.width > 0.0F ? 1.0F : 0.0F;
  const float height = std::max(inner_height, 0.0F) + 2.0F * (margin + edge);
  const ui::Response area = ui.allocate_exact_size({std::max(width, 0.0F), height});
  const ui::Rect r = area.rect;
  // Just the painting is skipped off screen. The space is reserved above and the body runs below
  // regardless, so the layout does not depend on what is visible.
  if (ui::rect_visible(ui, r)) {
    ui.painter().rect_filled(r, 16.0F, palette.card);
    ui.painter().rect_stroke(r, 16.0F, look.inactive_outline, ui::StrokeKind::Inside);
  }
  const float in = margin + edge;
  // On a card narrower than its two insets the right edge would pass the left: at width 20 with
  // insets of 17 it would lie at 3, so it is held at 17 and the inner width is 0.
  const ui::Rect inner{{r.min.x + in, r.min.y + in}, {std::max(r.max.x - in, r.min.x + in), r.max.y - in}};
  ui::Ui content(ui.context(), ui.painter(), inner, ui::Layout::top_down(), area.id != 0 ? area.id : ui.make_id("#card"));
  const ui::ProbeHolder holder(r, "card");
  body(content);
  return r;
}

void summary_row(ui::Ui& ui, const ProgressScreen& screen, Language lang, const Palette& palette) {
  // The rects are collected while the items are laid out, since the dividers need them and the
  // finished row's height.
  std::array<ui::Rect, 3> items{};
  const ui::Response row = ui.horizontal(
      [&](ui::Ui& r) {
        r.set_spacing({kSummaryGap, 0.0F});
        const auto all = summary_items(screen);
        for (std::size_t i = 0; i < all.size(); ++i) {
          items[i] = r.scope(ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& cell) {
                        kit::badge_row(cell, all[i].glyph, tr(lang, all[i].caption), *all[i].value);
                      }).rect;
        }
      },
      52.0F);
  // Starts at 1 because a divider stands to the left of its item: three items, two lines.
  for (std::size_t i = 1; i < items.size(); ++i) {
    // The middle of the gap: an item at 200 gives 200 - 24 + 0.5 = 176.5, so the 1 px line fills
    // the column from 176 to 177.
    const float x = items[i].min.x - kSummaryGap / 2.0F + 0.5F;  // on a pixel column
    ui.painter().line({x, row.rect.min.y + 4.0F}, {x, row.rect.max.y - 4.0F}, {1.0F, palette.border_strong});
  }
}

void summary_column(ui::Ui& ui, const ProgressScreen& screen, Language lang) {
  ui.scope(ui::Layout::top_down(), [&](ui::Ui& col) {
    col.set_spacing({col.spacing().x, kit::kSpaceM});
    for (const SummaryItem& item : summary_items(screen)) kit::badge_row(col, item.glyph, tr(lang, item.caption), *item.value);
  });
}

void loading_row(ui::Ui& ui, Language lang, const Palette& palette) {
  ui.horizontal([&](ui::Ui& row) {
    row.set_spacing({kit::kSpaceS, 0.0F});
    kit::spinner(row, 18.0F);
    kit::place_label(row, {std::string(tr(lang, Text::loading)), TextRole::Body, palette.text_muted});
  });
}

bool error_row(ui::Ui& ui, const workers::WorkerError& error, Language lang, const Palette& palette) {
  bool retry = false;
  ui.scope(ui::Layout::top_down(), [&](ui::Ui& col) {
    col.set_spacing({col.spacing().x, kit::kSpaceXs});
    kit::icon_label(col, theme::Icon::triangle_alert, tr(lang, Text::could_not_load_data), palette.error);
    kit::place_label(col, {std::string(tr(lang, error_text_key(error))), TextRole::Body, palette.text_muted},
                     kit::Overflow::Wrap);
    col.add_space(kit::kSpaceS);
    retry = kit::icon_button(col, {std::nullopt, tr(lang, Text::retry), 0.0F, theme::Icon::rotate_ccw, true, false}).clicked;
  });
  return retry;
}

// The header is drawn in any case, the summary, tabs and page just with an active profile. Clicks
// are gathered in the result; this function does not reload or navigate itself.
FrameResult draw_screen(ui::Ui& ui, ProgressScreen& screen, App& app) {
  const Language lang = app.settings.lang;
  const Palette palette = kit::current_palette(ui);
  FrameResult result;

  kit::ScreenHeader header;
  header.title = tr(lang, Text::progress);
  header.detail_colour = palette.text_muted;
  header.status_chip = app.status_chip();
  header.compact = ui.available_width() < 720.0F;
  const bool audio_settings = kit::screen_header(ui, header).audio_settings;
  ui.add_space(kit::kSpaceL);

  if (!app.active_profile) {
    kit::empty_state(ui, theme::Icon::user, tr(lang, Text::progress_needs_profile), std::nullopt);
  } else {
    const ui::Vec2 spacing = ui.spacing();
    // Zero vertical spacing leaves the gaps around the summary and the tab bar to the add_space
    // calls alone. The old value is put back before the page is drawn.
    ui.set_spacing({spacing.x, 0.0F});
    if (ui.available_width() >= kSummaryRowWidth) {
      summary_row(ui, screen, lang, palette);
    } else {
      summary_column(ui, screen, lang);
    }
    ui.add_space(kit::kSpaceL);
    const ui::Response tabs = tab_bar(ui, screen, lang);
    ui.add_space(kit::kSpaceM);
    ui.set_spacing(spacing);

    // The error is tested before the data, so it wins if both are there; with neither, the loading
    // row is shown.
    if (const workers::WorkerError* error = screen.load_state.error(); error != nullptr) {
      result.retry = error_row(ui, *error, lang, palette);
    } else if (screen.load_state.data() == nullptr) {
      loading_row(ui, lang, palette);
    } else {
      switch (screen.tab) {
        case ProgressTab::History:
          // An id of 0 means the bar has none, which is passed on as nullopt.
          result.wants_page = history_page(ui, screen, lang, palette, tabs.id != 0 ? std::optional(tabs.id) : std::nullopt);
          break;
        case ProgressTab::Achievements: achievements_page(ui, screen, lang, palette); break;
        case ProgressTab::Range:
          if (range_page(ui, screen, lang, palette)) result.navigation = Navigation::open(ScreenId::RangeTest);
          break;
      }
    }
  }

  // Comes after the page, so the header's click wins over a range test opened in the same frame;
  // it also works without a profile.
  if (audio_settings) {
    result.navigation = Navigation::open(ScreenId::Settings, SettingsSection::Audio);
  }
  return result;
}

}  // namespace tarlumen::app::screens::progress
