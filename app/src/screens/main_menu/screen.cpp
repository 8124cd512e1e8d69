// The home screen's life: what entering does (quick start, songs, today's practice), what each
// frame refreshes (replies, caches, notices), and the home action turned into a navigation.
#include <algorithm>
#include <utility>

#include "app/app.hpp"
#include "platform/time.hpp"
#include "screens/exercises/start.hpp"
#include "screens/library/search.hpp"
#include "screens/main_menu/main_menu.hpp"
#include "tarlumen/core/log.hpp"
#include "ui/ui.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app::screens::main_menu {

namespace {

// Keeps the home screen's cached state and turns what the user picks into a navigation. Entry
// resets the quick start and asks for today's practice; each frame then polls that request,
// refreshes the caches and notices, and only afterwards draws the body, which reads them from the
// screen. The preview rows are rebuilt when the library generation, song count or language differs
// from the stored key. Drawing yields at most one action, which navigation_for translates once the
// scroll area is done.
void rebuild_song_rows(MainMenuScreen& s, const App& app) {
  const std::vector<storage::SongRow>* songs = app.library.songs.value();
  const std::uint64_t count = songs != nullptr ? songs->size() : 0;
  const MainMenuScreen::SongsKey key{app.library.generation, count, app.settings.lang};
  if (s.songs_key == key) return;
  s.songs_key = key;
  s.song_count = count;
  ++s.song_rebuilds;
  s.all_songs_text = all_link_text(app.settings.lang, count);
  s.song_rows.clear();
  // The key is already stored and the old rows are gone, so an absent or empty library shows no
  // rows and is not rebuilt on the next frame.
  if (songs == nullptr || songs->empty()) return;
  // Newest first; only the first rows are needed, but the order is the library's own rule.
  const std::vector<std::size_t> order =
      screens::library::search_songs(*songs, {}, screens::library::LibrarySort::DateAdded);
  for (std::size_t i = 0; i < order.size() && s.song_rows.size() < kSongRows; ++i) {
    // The row gets the song's position in the library's own list, not its place in the preview:
    // with an order of 4, 0, 2 the first row carries 4.
    s.song_rows.push_back(song_preview_row(app.settings.lang, (*songs)[order[i]], order[i]));
  }
}

}  // namespace

void MainMenuScreen::on_enter(App& app) {
  just_shown = true;
  quick_start.reset();
  // The qualifier is needed because the member quick_start hides the free function of the same
  // name.
  main_menu::quick_start(quick_start, app);
  if (app.library.songs.is_idle()) app.library.request_songs(app.db, app.active_profile_id());
  if (app.active_profile) {
    const std::int32_t day = platform::time::day_number(platform::time::today());
    practice_today.reset();
    // The day is fixed at entry; refresh only polls this request and does not ask for another day.
    practice_today.start(app.db.request(workers::practice_today_job(app.active_profile->id, day)));
  } else {
    practice_today.reset();
  }
  const auto* songs = app.library.songs.value();
  const std::string code = quick_start ? std::string(quick_start->inputs.params.kind.code()) : std::string();
  log::debug(kLogTarget, "home screen opened",
             {{"songs", static_cast<std::uint64_t>(songs != nullptr ? songs->size() : 0)}, {"quick_start", code}});
}

void MainMenuScreen::refresh(App& app) {
  if (practice_today.is_waiting()) practice_today.poll();
  main_menu::quick_start(quick_start, app);
  rebuild_song_rows(*this, app);
  notices = notices_for(app);
}

Navigation MainMenuScreen::ui(ScreenRegion& region, App& app) {
  refresh(app);
  std::optional<HomeAction> action;
  if (region.ui != nullptr) {
    ui::Ui& area = *region.ui;
    bool placed = false;
    area.scroll_area("main_menu_body", area.available_size(), [&](ui::Ui& scroll) {
      placed = body(scroll, app, *this, notices, just_shown, action);
    });
    // The flag stays set until a frame reports the body as placed, so a frame without a Ui does
    // not use it up.
    if (placed) just_shown = false;
  }
  return action ? navigation_for(app, *action) : Navigation::none();
}

Navigation MainMenuScreen::navigation_for(App& app, HomeAction action) {
  // Screen ids and home codes share one number range: codes up to Profiles are read as screens, so
  // a HomeCode must lie above it to reach the switch.
  if (action.code <= static_cast<std::uint8_t>(ScreenId::Profiles)) {
    const auto id = static_cast<ScreenId>(action.code);
    return id == ScreenId::PreStart ? Navigation::open(id, SongId{action.argument}) : Navigation::open(id);
  }
  switch (static_cast<HomeCode>(action.code)) {
    case HomeCode::Notice: {
      const auto notice = static_cast<HomeNotice>(std::clamp<std::int64_t>(action.argument, 0, 2));
      const NoticeInfo info = notice_info(notice);
      return info.section ? Navigation::open(info.target, *info.section) : Navigation::open(info.target);
    }
    case HomeCode::AudioChip:
      return Navigation::open(ScreenId::Settings, SettingsSection::Audio);
    case HomeCode::QuickStart: {
      if (!quick_start || quick_start->exercise() == nullptr) return Navigation::none();
      // Copies: the start rewrites the exercise memory, which the cache's inputs come from.
      const core::ExerciseSong exercise = *quick_start->exercise();
      const QuickStartInputs inputs = quick_start->inputs;
      return exercises::start_exercise(app, exercise, inputs.params, inputs.difficulty, "quick_start");
    }
    case HomeCode::ExerciseRow:
      // Clamping comes before the unsigned cast, which would turn -1 into a huge index; -1 gives
      // row 0 and 9 gives row 3.
      return Navigation::open(ScreenId::Exercises,
                              exercise_kind_at(static_cast<std::size_t>(std::clamp<std::int64_t>(action.argument, 0, 3))));
    case HomeCode::AddFolder:
      return Navigation::open(ScreenId::Library, LibraryDialog::Folders);
    default: break;
  }
  return Navigation::none();
}

}  // namespace tarlumen::app::screens::main_menu
