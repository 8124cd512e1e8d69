// The progress screen's life: loading the summary and the overview on each entry, taking the
// overview and the history pages as they come, and building every text once from them.
#include <utility>

#include "app/app.hpp"
#include "platform/time.hpp"
#include "screens/progress/draw.hpp"
#include "screens/progress/progress.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/goals/streak.hpp"
#include "tarlumen/goals/xp.hpp"

namespace tarlumen::app::screens::progress {

// Drives the screen's data through one cycle: an entry or a retry clears everything, takes the
// summary straight from the active profile and requests the overview, whose reply fills the other
// texts. Further history pages are then requested one at a time and appended. Each frame polls
// both replies before drawing and acts on the drawing's wishes afterwards. The history rows and
// their texts share indexes, so they are cleared and extended together.
void ProgressScreen::load(App& app) {
  // Drops a page still on its way, so rows requested for the previous data cannot be appended to
  // the new list.
  page.reset();
  history_exhausted = false;
  level_text.clear();
  xp_text.clear();
  streak_text.clear();
  history_rows.clear();
  history_footer.clear();
  achievements_summary.clear();
  card_states.clear();
  range_text.clear();
  voice_text.clear();
  measurement_rows.clear();
  list_offset = 0.0F;
  history_view.scroll_to = 0.0F;  // new data starts at the top
  if (!app.active_profile) {
    load_state.value = ProgressLoad::NoProfile{};
    return;
  }
  const storage::Profile& profile = *app.active_profile;
  const Language lang = app.settings.lang;
  const std::int32_t today = platform::time::day_number(platform::time::today());
  level_text = std::to_string(goals::level_for_xp(profile.xp_total).level);
  xp_text = std::to_string(profile.xp_total);
  // The free functions need the namespace because members of the same name hide them here.
  streak_text = progress::streak_text(lang, goals::streak_alive_days(profile.streak, today));
  if (profile.range) {
    range_text = kit::note_range_text(app.settings.note_names, profile.range->low, profile.range->high);
    voice_text = progress::voice_text(lang, profile.range->low, profile.range->high);
  }
  load_state.value = ProgressLoad::NoProfile{};  // drops a pending overview first
  load_state.value = ProgressLoad::Loading{app.db.request(workers::progress_job(profile.id))};
}

void ProgressScreen::extend_history_rows(Language lang) {
  const workers::ProgressData* data = load_state.data();
  if (data == nullptr) return;
  history_rows.reserve(data->history.size());
  // Starts at the first row without a text, so earlier rows are not built again. This relies on
  // history only growing at its end and on load clearing history_rows.
  for (std::size_t i = history_rows.size(); i < data->history.size(); ++i) {
    history_rows.push_back(kit::history_row_texts(lang, progress::history_row(data->history[i])));
  }
  history_footer = progress::history_footer(lang, history_rows.size());
}

void ProgressScreen::take_overview(workers::ProgressData data, App& app) {
  const Language lang = app.settings.lang;
  // An overview with less than a full page of history is already the whole history, so no further
  // page will be requested.
  history_exhausted = history_exhausted || data.history.size() < workers::kHistoryPage;
  log::debug(kProgressLogTarget, "progress loaded",
             {{"sessions", data.history.size()}, {"achievements", data.achievements.size()}, {"ranges", data.ranges.size()}});
  achievements_summary = progress::achievements_summary(lang, data.achievements.size());
  card_states = progress::card_states(lang, data.achievements);
  measurement_rows = progress::measurement_rows(lang, app.settings.note_names, data.ranges);
  // The texts above read `data`, so it may be moved only now; extend_history_rows reads it back
  // from load_state and has to follow.
  load_state.value = ProgressLoad::Loaded{std::move(data)};
  extend_history_rows(lang);
}

void ProgressScreen::poll_overview(App& app) {
  auto* loading = std::get_if<ProgressLoad::Loading>(&load_state.value);
  if (loading == nullptr) return;
  auto reply = loading->reply.poll();
  // An empty poll means the answer is still pending; a present one holds either the data or an
  // error.
  if (!reply) return;
  if (*reply) {
    // The reply is a local value, so it survives when take_overview replaces the Loading state
    // that `loading` points into.
    take_overview(std::move(**reply), app);
  } else {
    load_state.value = ProgressLoad::Failed{std::move(reply->error())};
  }
}

void ProgressScreen::poll_page(App& app) {
  if (!page) return;
  auto reply = page->poll();
  if (!reply) return;
  // Cleared for success and failure alike: the footer stops showing the loading text and
  // request_page may ask again.
  page.reset();
  if (!*reply) {
    // A failure ends paging until the next load; otherwise a list standing at its end would repeat
    // the request frame after frame.
    history_exhausted = true;
    app.host().request_repaint();
    log::debug(kProgressLogTarget, "history page failed", {{"error", workers::reply_text(reply->error())}});
    return;
  }
  std::vector<storage::SessionRow>& rows = **reply;
  // A history that ends exactly on a full page takes one more request, whose empty answer sets the
  // flag.
  if (rows.size() < workers::kHistoryPage) history_exhausted = true;
  workers::ProgressData* data = load_state.data();
  if (data == nullptr) return;  // a page that outlived its overview
  data->history.insert(data->history.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  extend_history_rows(app.settings.lang);
}

void ProgressScreen::request_page(App& app) {
  // Allows one page at a time and none before the overview is there, so two requests can never
  // share an offset.
  if (history_exhausted || page || !app.active_profile || load_state.data() == nullptr) return;
  // The count of loaded rows is the position of the next one: with 120 rows loaded the page starts
  // at offset 120.
  const std::uint32_t offset = progress::page_offset(load_state.data()->history.size());
  log::debug(kProgressLogTarget, "history page requested", {{"offset", offset}});
  page.emplace(app.db.request(workers::history_page_job(app.active_profile->id, offset)));
}

Navigation ProgressScreen::ui(ScreenRegion& region, App& app) {
  // Polled even when there is no region to draw into, so replies are still taken then.
  poll_overview(app);
  poll_page(app);
  if (region.ui == nullptr) return Navigation::none();
  const progress::FrameResult result = progress::draw_screen(*region.ui, *this, app);
  if (result.wants_page) request_page(app);
  // Comes after the page request on purpose of order: load resets `page`, so a retry in the same
  // frame discards it.
  if (result.retry) load(app);
  return result.navigation;
}

}  // namespace tarlumen::app::screens::progress
