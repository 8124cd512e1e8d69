// The song parse before the start, on a task-pool thread. A song file names its media by paths
// the reader checked only in writing; here the disk is asked as the library scan asks it, so a
// song whose audio is a link to some other file plays its instrumental or silence instead.
#include <utility>

#include "library/media_path.hpp"
#include "library/task_failure.hpp"
#include "screens/prestart/prestart.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/formats/source.hpp"

namespace tarlumen::app::screens::prestart {
namespace {

constexpr std::string_view kCannotRead = "cannot read the song file";

std::optional<std::filesystem::path> usable(const std::optional<std::filesystem::path>& media,
                                            const std::filesystem::path& folder, std::int64_t song_id,
                                            std::string_view kind) {
  if (!media || library::usable_media_file(*media, folder)) return media;
  log::warn(kPrestartLogTarget, "song media file refused", {{"song", song_id}, {"kind", kind}});
  return std::nullopt;
}

}  // namespace

std::expected<core::Song, core::SongError> without_refused_media(core::Song song, const std::filesystem::path& song_folder, std::int64_t song_id) {
  auto audio = usable(song.audio(), song_folder, song_id, "audio");
  auto instrumental = usable(song.instrumental(), song_folder, song_id, "instrumental");
  auto vocals = usable(song.vocals(), song_folder, song_id, "vocals");
  if (audio == song.audio() && instrumental == song.instrumental() && vocals == song.vocals()) return song;
  // The song is rebuilt from its parts: the model takes its media paths only at creation.
  auto rebuilt = core::Song::create(song.meta(), std::move(audio), song.tracks());
  if (!rebuilt) return std::unexpected(rebuilt.error());
  return std::move(*rebuilt).with_stems(std::move(instrumental), std::move(vocals));
}

workers::Reply<core::Song> load_song_job(const std::filesystem::path& path, std::int64_t song_id) {
  std::optional<std::string> error;
  std::optional<core::Song> song;
  if (auto loaded = formats::source::load_song(path); !loaded) {
    error = loaded.error().message();
  } else if (auto kept = without_refused_media(std::move(*loaded), path.parent_path(), song_id); !kept) {
    error = kept.error().message();
  } else {
    song.emplace(std::move(*kept));
  }
  if (error) {
    log::error(kPrestartLogTarget, "cannot parse the song before the start", {{"song", song_id}, {"error", *error}});
    library::log_task_failure(kCannotRead);
    return std::unexpected(workers::job_error(std::string(kCannotRead)));
  }
  return std::move(*song);
}

}  // namespace tarlumen::app::screens::prestart
