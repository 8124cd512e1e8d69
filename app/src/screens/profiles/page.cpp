// The profiles page: the header, then the list (spinner, error line or the rows in a card with
// "New profile…"), the name form of Create and Rename, or the delete dialog.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/app.hpp"
#include "app/error_text.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/access.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/header.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/spinner.hpp"
#include "kit/widgets/text_field.hpp"
#include "screens/main_menu/card_frame.hpp"
#include "screens/profiles/profiles.hpp"
#include "theme/texts.hpp"
#include "ui/toolkit.hpp"

namespace tarlumen::app::screens::profiles {

namespace {

using theme::TextRole;

// Height of the page's region from which it stands still and only the profile list scrolls; below
// it the page scrolls as a whole.
constexpr float kTallFrom = 400.0F;

// The card colour; in high contrast (where cards are the background) with the theme's outline.
main_menu::CardFrame page_card(const kit::Look& look) {
  main_menu::CardFrame frame{look.palette.card, std::nullopt, kit::kCardRadius, kit::kCardPadding, kit::kCardPadding,
                                 kit::kCardPadding, kit::kCardPadding, 0.0F, kit::kSpaceS};
  if (look.high_contrast()) frame.outline = look.inactive_outline;
  return frame;
}

void error_line(ui::Ui& ui, std::string_view text, const theme::Palette& p) {
  ui.horizontal(
      [&](ui::Ui& row) {
        row.set_spacing({kit::kSpaceS, 0.0F});
        kit::icon_glyph(row, theme::Icon::triangle_alert, 18.0F, p.error);
        kit::place_label(row, {std::string(text), TextRole::Notice, p.error}, kit::Overflow::Truncate);
      },
      24.0F);
}

// Gives the focus once per request. A response without an id leaves the request pending, so a
// later widget or frame can still take it.
void take_focus(ProfilesScreen& screen, const ui::Response& r) {
  if (!screen.focus_pending || r.id == 0) return;
  ui::inject_focus(r.id);
  screen.focus_pending = false;
}

// False both while there is no list and when the list is empty.
bool has_rows(const ProfilesScreen& s) { return s.rows() != nullptr && !s.rows()->empty(); }

}  // namespace

// The whole row is one focusable button, and the text and the two small buttons are laid over it
// in a second region. Clicks are only written to the caller's action; nothing is changed in the
// store here.
void profile_row(ui::Ui& ui, App& app, ProfilesScreen& screen, const storage::Profile& profile, std::string_view line,
                 bool focus_first, std::optional<ProfileAction>& action) {
  const Language lang = app.settings.lang;
  const kit::Look lk = kit::look(ui);
  const theme::Palette& p = lk.palette;
  const bool active = app.active_profile && app.active_profile->id == profile.id;
  // The widgets in each row have the same names, so the profile's id keeps them apart. Unlike the
  // index or the name, it stays the same when rows move or a profile is renamed, and focus stays
  // with its row.
  ui.id_scope(std::to_string(profile.id), [&](ui::Ui& scoped) {
    scoped.disabled(screen.action_pending(), [&](ui::Ui& d) {
      const ui::Response r = d.allocate_exact_size({d.available_width(), kRowHeight}, ui::Sense::Focus, "row");
      if (focus_first) take_focus(screen, r);
      // The fill stays while the pointer rests on one of the row's buttons.
      if (r.hovered || (d.enabled() && kit::pointer_over(d, r.rect))) d.painter().rect_filled(r.rect, kit::kControlRadius, p.raised);
      const float y = r.rect.max.y - 0.5F;
      d.painter().line({r.rect.min.x + 12.0F, y}, {r.rect.max.x - 12.0F, y}, {1.0F, p.border});
      if (kit::shows_focus(d, r)) kit::paint_focus_ring(d.painter(), r.rect, 12.0F, lk.selection_outline);
      kit::register_access({kit::Role::Button, profile.name, d.enabled(), std::nullopt, std::nullopt, {}, r.rect});

      // Built by hand over the row's rectangle and filled from the right: delete, then rename,
      // then the text in what remains. It is created from the context, so the disabled state has
      // to be passed on explicitly below.
      ui::Ui content(d.context(), d.painter(), {{r.rect.min.x + 15.0F, r.rect.min.y}, {r.rect.max.x - 15.0F, r.rect.max.y}},
                     ui::Layout::right_to_left(ui::Align::Center), d.make_id("content"));
      content.set_spacing({kit::kSpaceS, 0.0F});
      bool rename = false;
      bool remove = false;
      content.disabled(!d.enabled(), [&](ui::Ui& c) {
        c.disabled(active, [&](ui::Ui& del) {
          const ui::Response b = kit::icon_square_button(del, theme::Icon::trash, tr(lang, Text::delete_profile));
          // The active profile cannot be chosen for deletion. Its button is disabled, the click is
          // ignored as well, and the tooltip still appears to tell why.
          remove = b.clicked && !active;
          if (active) kit::hover_text_even_disabled(del, b, tr(lang, Text::active_profile_not_deletable));
        });
        rename = kit::icon_square_button(c, theme::Icon::pencil, tr(lang, Text::rename)).clicked;
        // 88 px of the row are kept for the side margins and the buttons, so a row of 600 px
        // leaves at most 512 for the text. The space really left may be smaller, and a very narrow
        // row gives zero rather than a negative width.
        const float text_w = std::max(std::min(r.rect.width() - 88.0F, c.available_width()), 0.0F);
        c.scope_sized({text_w, kRowHeight}, ui::Layout::top_down(), [&](ui::Ui& col) {
          col.set_spacing({kit::kSpaceS, kit::kSpace2xs});
          const float title_h = col.painter().row_height(TextRole::ItemTitle);
          const float body_h = col.painter().row_height(TextRole::Secondary);
          // Centres the two text lines in the row: the height they leave over is halved and put
          // above the first, and never drops below zero with large fonts.
          col.add_space(std::max((kRowHeight - title_h - body_h - 2.0F) / 2.0F, 0.0F));
          col.horizontal(
              [&](ui::Ui& top) {
                top.set_spacing({kit::kSpaceS, 0.0F});
                if (active) kit::chip(top, tr(lang, Text::active), kit::ChipStyle::Strong);
                kit::place_label(top, {profile.name, TextRole::ItemTitle, p.text}, kit::Overflow::Truncate);
              },
              title_h);
          kit::place_label(col, {std::string(line), TextRole::Secondary, p.text_muted}, kit::Overflow::Truncate);
        });
      });
      // The row lies under its buttons, so three clicks are boiled down to one choice here. A row
      // therefore produces at most one action in a frame.
      switch (row_choice(rename, remove, r.clicked)) {
        case RowChoice::Rename: set_action(action, ProfileAction{ProfileAction::Rename{profile.name, profile.id}}); break;
        case RowChoice::Delete: set_action(action, ProfileAction{ProfileAction::AskDelete{profile.id}}); break;
        case RowChoice::Select: set_action(action, ProfileAction{ProfileAction::Select{profile.id}}); break;
        case RowChoice::None: break;
      }
    });
  });
}

// Used for both Create and Rename. The text belongs to the open dialog and is edited in place, so
// it survives from frame to frame. Enter and the button lead to the same Confirm action under the
// same condition.
void name_form(ui::Ui& ui, App& app, ProfilesScreen& screen, std::string& text, bool create,
               std::optional<ProfileAction>& action) {
  const Language lang = app.settings.lang;
  const theme::Palette p = kit::current_palette(ui);
  // Without any profile the form is the only thing to do on the page, so it shows a hint above and
  // leaves out Cancel, as there would be no list to return to.
  const bool rows = has_rows(screen);
  if (!rows) {
    kit::place_label(ui, {std::string(tr(lang, Text::no_profiles_yet)), TextRole::Body, p.text_muted},
                     kit::Overflow::Wrap);
    ui.add_space(kit::kSpaceM);
  }
  main_menu::card_frame(ui, "name_form", page_card(kit::look(ui)), [&](ui::Ui& card) {
    kit::place_label(card, {std::string(tr(lang, Text::profile_name)), TextRole::Secondary, p.text_muted});
    const bool focus = screen.focus_pending;
    // The serial is part of the field's id, so a form with a new serial gets a new field instead
    // of the cursor and selection kept under the old id.
    const std::string field_id = "profile_name#" + std::to_string(screen.form_serial);
    const kit::TextFieldResponse field = kit::text_field(
        card, {field_id, tr(lang, Text::profile_name), kNameMaxCodePoints, 36.0F, focus}, text);
    if (focus) screen.focus_pending = false;
    // Checked after the field is drawn, so that a character typed in this frame already counts for
    // both Enter and the button.
    const bool valid = name_is_valid(text);
    const bool can_confirm = valid && !screen.action_pending();
    if (field.enter) {
      if (can_confirm) {
        set_action(action, ProfileAction{ProfileAction::Confirm{}});
      } else {
        screen.focus_pending = true;  // Enter leaves the field: take it back
      }
    }
    // A negative number means there is no error; otherwise it is the number of the text to show.
    if (screen.error_text >= 0) error_line(card, tr(lang, static_cast<Text>(screen.error_text)), p);
    card.add_space(kit::kSpaceM);
    card.scope(ui::Layout::left_to_right(), [&](ui::Ui& row) {
      row.set_spacing({kit::kSpaceS, 0.0F});
      row.disabled(!can_confirm, [&](ui::Ui& d) {
        const ui::Response confirm = kit::icon_button(
            d, {std::string_view("Enter"), tr(lang, create ? Text::create : Text::save), 0.0F, std::nullopt, false, false},
            "confirm");
        if (confirm.clicked && can_confirm) set_action(action, ProfileAction{ProfileAction::Confirm{}});
      });
      if (rows) {
        const ui::Response cancel =
            kit::icon_button(row, {std::nullopt, tr(lang, Text::cancel), 0.0F, std::nullopt, true, false}, "cancel");
        if (cancel.clicked) set_action(action, ProfileAction{ProfileAction::Cancel{}});
      }
    });
  });
}

void delete_dialog(ui::Ui& ui, App& app, ProfilesScreen& screen, std::int64_t id, std::optional<ProfileAction>& action) {
  const Language lang = app.settings.lang;
  const theme::Palette p = kit::current_palette(ui);
  std::string name;
  // The name is looked up by id in each frame. If the list is not there or no longer has the
  // profile, the title is empty but the dialog can still be cancelled.
  if (const auto* list = screen.rows(); list != nullptr) {
    for (const storage::Profile& profile : *list) {
      if (profile.id == id) name = profile.name;
    }
  }
  main_menu::card_frame(ui, "delete_dialog", page_card(kit::look(ui)), [&](ui::Ui& card) {
    kit::section_title(card, kit::one_line(name));
    kit::place_label(card, {std::string(tr(lang, Text::delete_profile_question)), TextRole::Body, p.text},
                     kit::Overflow::Wrap);
    card.add_space(kit::kSpaceM);
    card.scope(ui::Layout::left_to_right(), [&](ui::Ui& row) {
      row.set_spacing({kit::kSpaceS, 0.0F});
      const ui::Response cancel =
          kit::icon_button(row, {std::nullopt, tr(lang, Text::cancel), 0.0F, std::nullopt, true, false}, "cancel");
      // The first focus goes to Cancel, so a key pressed right after the dialog opens does not
      // land on the delete button. Cancel also stays enabled while an action is running, which the
      // delete button does not.
      take_focus(screen, cancel);
      if (cancel.clicked) set_action(action, ProfileAction{ProfileAction::Cancel{}});
      row.disabled(screen.action_pending(), [&](ui::Ui& d) {
        const ui::Response del = kit::icon_button(
            d, {std::nullopt, tr(lang, Text::delete_profile), 0.0F, theme::Icon::trash, true, false}, "delete");
        if (del.clicked && !screen.action_pending()) set_action(action, ProfileAction{ProfileAction::Confirm{}});
      });
    });
  });
}

void list_page(ui::Ui& ui, App& app, ProfilesScreen& screen, std::optional<ProfileAction>& action) {
  const Language lang = app.settings.lang;
  const theme::Palette p = kit::current_palette(ui);
  const float window_h = ui.max_rect().height();
  const bool tall = window_h >= kTallFrom;
  // The page is kept as a function because it is drawn in two ways at the end: directly in a tall
  // window, or inside a scroll area in a low one.
  auto page = [&](ui::Ui& area) {
    // The top margin is 6 % of the height, so 800 px give 48. A low window leaves it out to save
    // room.
    if (tall) area.add_space(kit::round_to_32nd(0.06F * area.available_size().y));
    const float avail = area.available_width();
    const float width = std::min(avail, kColumnMaxWidth);
    area.scope(ui::Layout::left_to_right(), [&](ui::Ui& row) {
      // Half of the width left over goes to the left, which centres the column; a window narrower
      // than the column gives no margin.
      row.add_space(std::max((avail - width) / 2.0F, 0.0F));
      main_menu::fixed_column(row, width, "profiles_page", [&](ui::Ui& col) {
        col.set_spacing({kit::kSpaceL, 0.0F});
        kit::ScreenHeader header;
        // Back is offered only from the list and only with an active profile. Dialogs are left
        // with their own buttons, and without a profile the user has to choose or create one
        // first.
        if (screen.dialog.is_none() && app.active_profile) header.back_label = tr(lang, Text::back);
        header.title = tr(lang, Text::profiles);
        if (kit::screen_header(col, header).back_clicked) set_action(action, ProfileAction{ProfileAction::Back{}});
        col.add_space(kit::kSpaceL);

        // From here on exactly one state is drawn, and each branch leaves the column when it is
        // done. An open dialog comes before the list's own state, so a reload does not hide a name
        // being typed.
        if (auto* create = std::get_if<ProfilesDialog::Create>(&screen.dialog.value)) {
          name_form(col, app, screen, create->text, true, action);
          return;
        }
        if (auto* rename = std::get_if<ProfilesDialog::Rename>(&screen.dialog.value)) {
          name_form(col, app, screen, rename->text, false, action);
          return;
        }
        if (const auto* del = std::get_if<ProfilesDialog::ConfirmDelete>(&screen.dialog.value)) {
          delete_dialog(col, app, screen, del->id, action);
          return;
        }
        // Idle counts as loading too, which covers the frames before the list has been requested.
        if (screen.profiles.is_idle() || screen.profiles.is_waiting()) {
          kit::spinner(col, 32.0F);
          return;
        }
        if (const workers::WorkerError* error = screen.profiles.error()) {
          error_line(col, tr(lang, error_text_key(*error)), p);
          return;
        }
        // The list can be dereferenced here because the idle, waiting and failed states have all
        // returned above.
        const std::vector<storage::Profile>& rows = *screen.rows();
        kit::place_label(col, {std::string(tr(lang, Text::choose_or_create_profile)), TextRole::Body,
                               p.text_muted});
        col.add_space(kit::kSpaceM);
        main_menu::card_frame(col, "profile_list", page_card(kit::look(ui)), [&](ui::Ui& card) {
          // In a tall window 108 px are kept for what stands below the rows, but the list gets at
          // least 72: with 508 px left it may grow to 400. In a low window there is no limit,
          // since the page itself scrolls and a second scroll area inside it would get in the way.
          const float max_h = tall ? std::max(col.available_size().y - 108.0F, 72.0F)
                                   : std::numeric_limits<float>::infinity();
          // A short list makes the card only as high as its rows plus 8 px for the space above and
          // below them; a longer one stops at the limit and scrolls.
          const float list_h = std::min(max_h, 8.0F + kRowHeight * static_cast<float>(rows.size()));
          card.scroll_area("profile_rows", {card.available_width(), list_h}, [&](ui::Ui& list) {
            list.set_spacing({kit::kSpaceS, 0.0F});
            list.add_space(kit::kSpaceXs);
            for (std::size_t i = 0; i < rows.size(); ++i) {
              // The second lines are kept in a list of their own, matched by index. A row without
              // one yet is drawn with an empty line instead of reading past the end.
              const std::string_view line = i < screen.lines.size() ? std::string_view(screen.lines[i]) : "";
              profile_row(list, app, screen, rows[i], line, i == 0, action);
            }
            list.add_space(kit::kSpaceXs);
          });
        });
        col.add_space(kit::kSpaceM);
        col.disabled(screen.action_pending(), [&](ui::Ui& d) {
          d.scope(ui::Layout::left_to_right(), [&](ui::Ui& r) {
            const ui::Response b = kit::icon_button(
                r, {std::nullopt, tr(lang, Text::new_profile), 0.0F, theme::Icon::plus, true, false}, "new_profile");
            if (b.clicked && !screen.action_pending()) set_action(action, ProfileAction{ProfileAction::NewProfile{}});
          });
        });
      });
    });
  };
  if (tall) {
    page(ui);
  } else {
    ui.scroll_area("profiles_scroll", ui.available_size(), page);
  }
}

}  // namespace tarlumen::app::screens::profiles
