// The completion of a successful import on the main thread: the songs folder posted as a root,
// the scan restarted, the notification.
#include "screens/midi_import/completion.hpp"

#include <cstdint>
#include <ctime>

#include "app/app.hpp"
#include "library/roots.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "theme/texts.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app::screens::midi_import {

void finish_import(App& app) {
  const auto& songs = app.paths.songs;
  const bool utf8 = text::is_valid_utf8(songs.native());
  if (!utf8) log::warn(kLogTarget, "the songs directory path is not UTF-8, it cannot be scanned");
  const auto root = utf8 ? library::root_path_text(songs) : std::nullopt;
  if (root) {
    const auto added_at = static_cast<std::int64_t>(std::time(nullptr));
    app.pending_replies.push_back(app.db.request(workers::add_library_root_job(*root, added_at)));
  }
  app.restart_library_scan();
  if (root) {
    app.host().toast(ToastLevel::Info, tr(app.settings.lang, Text::song_added));
  } else {
    app.host().toast(ToastLevel::Error, tr(app.settings.lang, Text::library_not_updated));
  }
}

}  // namespace tarlumen::app::screens::midi_import
