// The home page from top to bottom: header (greeting or the no-profile chip), notices, stat
// cards, the quick-start card and the two panels, with the breakpoints of their layout.
#include <algorithm>

#include "app/app.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/header.hpp"
#include "kit/widgets/labels.hpp"
#include "screens/main_menu/main_menu.hpp"
#include "platform/time.hpp"
#include "screens/main_menu/card_frame.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::main_menu {

using theme::TextRole;

namespace {

// Shared by both headers, so the content below starts at the same height with and without a
// profile.
constexpr float kHeaderHeight = 44.0F;

}  // namespace

// Needs an active profile, which it dereferences for the name; `body` picks the other header when
// there is none.
void header(ui::Ui& ui, App& app, std::optional<HomeAction>& action, bool compact_chip) {
  const Language lang = app.settings.lang;
  const std::string greeting = std::string(tr(lang, Text::hi)) + ", " + app.active_profile->name + "!";
  kit::ScreenHeader h;
  h.title = greeting;
  h.status_chip = app.status_chip();
  h.compact = compact_chip;
  ui.horizontal(
      [&](ui::Ui& row) {
        row.set_spacing({kit::kSpaceL, 0.0F});
        // Laid out from the right edge inside the row, and a click on the bar is reported as the
        // audio chip's action.
        row.scope(ui::Layout::right_to_left(ui::Align::Center), [&](ui::Ui& bar) {
          if (kit::screen_header_bar(bar, h)) action = HomeAction::of(HomeCode::AudioChip);
        });
      },
      kHeaderHeight);
}

void no_profile_header(ui::Ui& ui, App& app, std::optional<HomeAction>& action, bool compact_chip) {
  const Language lang = app.settings.lang;
  auto chip = app.status_chip();
  ui.horizontal(
      [&](ui::Ui& row) {
        row.set_spacing({kit::kSpaceL, 0.0F});
        const ui::Response profile =
            kit::icon_button(row, {std::nullopt, tr(lang, Text::no_profile), 0.0F, theme::Icon::user, true, false},
                             "profile_chip");
        kit::hover_tooltip(row, profile, tr(lang, Text::profiles));
        if (profile.clicked) action = HomeAction::of(HomeCode::OpenProfiles);
        row.scope(ui::Layout::right_to_left(ui::Align::Center), [&](ui::Ui& bar) {
          // The chip is a callable that may be empty. It draws itself and returns whether it was
          // activated, so it must be tested before the call.
          if (chip && chip(bar, compact_chip)) action = HomeAction::of(HomeCode::AudioChip);
        });
      },
      kHeaderHeight);
}

// Draws one row per notice and returns whether the keyboard focus was given to a button, which
// lets `body` report it to its caller.
bool notices_card(ui::Ui& ui, Language lang, const std::vector<HomeNotice>& notices, bool focus,
                  std::optional<HomeAction>& action) {
  const theme::Palette p = kit::current_palette(ui);
  bool placed = false;
  const CardFrame frame{p.card, theme::Stroke{1.0F, p.border}, 12.0F, kit::kSpaceL, kit::kSpaceS, kit::kSpaceL,
                        kit::kSpaceS, 0.0F, 0.0F};
  card_frame(ui, "notices", frame, [&](ui::Ui& inner) {
    for (const HomeNotice notice : notices) {
      const NoticeInfo info = notice_info(notice);
      // The buttons all use the same id text, so the notice's number gives each row its own id
      // scope. This relies on a notice appearing at most once in the list.
      inner.id_scope(std::to_string(static_cast<int>(notice)), [&](ui::Ui& scoped) {
        scoped.horizontal(
            [&](ui::Ui& row) {
              row.set_spacing({kit::kSpaceS, 0.0F});
              row.scope(ui::Layout::right_to_left(ui::Align::Center), [&](ui::Ui& rtl) {
                rtl.set_spacing({kit::kSpaceS, 0.0F});
                // The button comes first in the right-to-left layout and so keeps its full width;
                // the message gets the rest and is the part that is truncated.
                const ui::Response button = kit::icon_button(
                    rtl, {std::nullopt, tr(lang, info.button), 0.0F, std::nullopt, true, false}, "notice_button");
                // Only the first button with a valid id takes the focus; `placed` stops the later
                // rows from taking it over.
                if (focus && !placed && button.id != 0) {
                  ui::inject_focus(button.id);
                  placed = true;
                }
                if (button.clicked) action = HomeAction::of(HomeCode::Notice, static_cast<std::int64_t>(notice));
                // Back to left-to-right within the remaining space, so that the icon stands before
                // its message.
                rtl.scope(ui::Layout::left_to_right(ui::Align::Center), [&](ui::Ui& left) {
                  left.set_spacing({kit::kSpaceS, 0.0F});
                  kit::icon_glyph(left, theme::Icon::triangle_alert, 18.0F, p.warning);
                  kit::place_label(left, {std::string(tr(lang, info.message)), TextRole::Notice, p.text},
                                   kit::Overflow::Truncate);
                });
              });
            },
            36.0F);
      });
    }
  });
  return placed;
}

// Needs an active profile. Below the breakpoint the cards are stacked, otherwise they share the
// width in three equal columns with lines between them.
void stat_cards(ui::Ui& ui, App& app, const MainMenuScreen& screen) {
  const Language lang = app.settings.lang;
  const theme::Palette p = kit::current_palette(ui);
  const storage::Profile& profile = *app.active_profile;
  const std::int32_t today = platform::time::day_number(platform::time::today());
  const float width = ui.available_width();
  if (width < kStatColumnsFrom) {
    ui.scope(ui::Layout::top_down(), [&](ui::Ui& col) {
      col.set_spacing({kit::kSpaceL, kit::kSpaceL});
      col.id_scope("level", [&](ui::Ui& c) { level_card(c, lang, profile.xp_total, p); });
      col.id_scope("streak", [&](ui::Ui& c) { streak_card(c, lang, profile.streak, today, p); });
      col.id_scope("practice", [&](ui::Ui& c) { practice_card(c, lang, screen.practice_today, p); });
    });
    return;
  }
  constexpr float kGap = 48.0F;
  // Two gaps separate three columns: a width of 1000 gives (1000 - 96) / 3, about 301.3 each. The
  // max avoids a negative width.
  const float column_width = std::max((width - 2.0F * kGap) / 3.0F, 0.0F);
  // The response is kept because the separators need the height of the finished row, which follows
  // the tallest card.
  const ui::Response row = ui.scope(ui::Layout::left_to_right(), [&](ui::Ui& r) {
    r.set_spacing({kGap, 0.0F});
    fixed_column(r, column_width, "level", [&](ui::Ui& c) { level_card(c, lang, profile.xp_total, p); });
    fixed_column(r, column_width, "streak", [&](ui::Ui& c) { streak_card(c, lang, profile.streak, today, p); });
    fixed_column(r, column_width, "practice", [&](ui::Ui& c) { practice_card(c, lang, screen.practice_today, p); });
  });
  for (int i = 1; i <= 2; ++i) {
    // Steps over i columns with their gaps, then back half a gap to its middle. With columns of
    // 301.3 the first gap runs from 301.3 to 349.3 and its line stands at 325.3.
    const float x = row.rect.min.x + static_cast<float>(i) * (column_width + kGap) - kGap / 2.0F;
    ui.painter().line({x, row.rect.min.y + 4.0F}, {x, row.rect.max.y - 4.0F}, {1.0F, p.border_strong});
  }
}

// Lays out the page and passes the focus request to at most one of its parts. Returns whether some
// widget took the focus.
bool body(ui::Ui& ui, App& app, MainMenuScreen& screen, const std::vector<HomeNotice>& notices, bool focus,
          std::optional<HomeAction>& action) {
  const Language lang = app.settings.lang;
  const float width = ui.available_width();
  const bool compact_chip = width < kFullChipFrom;
  // No automatic vertical spacing, so the explicit add_space calls alone set the distance between
  // the sections.
  ui.set_spacing({kit::kSpaceL, 0.0F});
  if (app.active_profile) {
    header(ui, app, action, compact_chip);
  } else {
    no_profile_header(ui, app, action, compact_chip);
  }
  ui.add_space(kit::kSpaceL);

  // Focus order: the quick-start button, else the first notice, else "Add folder".
  const bool quick_ready = screen.quick_start && screen.quick_start->exercise() != nullptr;
  // A count of 0 means an empty library only once the songs are loaded; before that it would send
  // the focus to the songs panel too early.
  const bool songs_empty = app.library.songs.is_loaded() && screen.song_count == 0;
  bool placed = false;
  if (!notices.empty()) {
    // The `|=` always evaluates its right side, so the card is drawn whatever `placed` holds. A
    // short-circuiting `placed || ...` would drop sections from the page.
    placed |= notices_card(ui, lang, notices, focus && !quick_ready, action);
  }
  if (app.active_profile) {
    stat_cards(ui, app, screen);
    ui.add_space(kit::kSpaceXl);
  }
  if (screen.quick_start) {
    placed |= quick_start_card(ui, app, screen, focus && quick_ready, action);
    ui.add_space(kit::kSpaceXl);
  }
  // Last in the focus order, so all earlier candidates must be absent. With no quick start and two
  // notices this is false, and the first notice's button gets the focus.
  const bool focus_songs = focus && !quick_ready && notices.empty() && songs_empty;
  // The exercises panel is told which kind the quick-start card covers, or nothing when there is
  // no such card.
  const std::optional<core::ExerciseKind> quick_kind =
      screen.quick_start ? std::optional(screen.quick_start->inputs.params.kind) : std::nullopt;
  if (width < kPanelColumnsFrom) {
    placed |= songs_panel(ui, app, screen, focus_songs, action);
    ui.add_space(kit::kSpaceXl);
    exercises_panel(ui, lang, quick_kind, action);
  } else {
    // The 24 is held back for the gap between the panels, so a width of 1000 gives two columns of
    // 488.
    const float half = std::max((width - 24.0F) / 2.0F, 0.0F);
    ui.scope(ui::Layout::left_to_right(), [&](ui::Ui& row) {
      row.set_spacing({kit::kSpaceXl, 0.0F});
      fixed_column(row, half, "songs", [&](ui::Ui& c) { placed |= songs_panel(c, app, screen, focus_songs, action); });
      fixed_column(row, half, "exercises", [&](ui::Ui& c) { exercises_panel(c, lang, quick_kind, action); });
    });
  }
  ui.add_space(kit::kSpaceXl);
  return placed;
}

}  // namespace tarlumen::app::screens::main_menu
