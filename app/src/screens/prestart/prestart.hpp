// The pre-start screen between the library and the game: it loads the song's row, the active
// profile's best scores and every profile's records, has the song file parsed on the task pool,
// lets the user pick the difficulty and the octave rule, and starts the attempt: the session is
// built, its audio loaded and handed to the App, and the game screen opens on top of this one.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/error_text.hpp"
#include "app/navigation.hpp"
#include "tarlumen/core/song.hpp"
#include "theme/choices.hpp"
#include "workers/db_jobs.hpp"
#include "workers/request_state.hpp"

namespace tarlumen::app::screens::prestart {

inline constexpr const char* kPrestartLogTarget = "tarlumen_app::screens::prestart";

// "easy" and "hard" as written; any other text (capitals included) is medium.
core::Difficulty default_difficulty(std::string_view setting);

// The octave rule in force: the screen's choice, else the profile's setting, else on for easy
// and medium and off for hard.
bool octave_rule(std::optional<bool> choice, std::optional<bool> setting, core::Difficulty difficulty);

// "Easy", "Medium", "Hard": the difficulty as the log writes it.
std::string_view difficulty_log_name(core::Difficulty difficulty);



// The task-pool job: the song file read and checked, with every media path that the library
// would refuse (a link, or a path leading out of the song's folder) dropped. ERROR "cannot
// parse the song before the start" and the reply "cannot read the song file" on failure.
workers::Reply<core::Song> load_song_job(const std::filesystem::path& path, std::int64_t song_id);

// The song with its refused audio, instrumental and vocals paths taken out (unchanged when
// every path is usable).
std::expected<core::Song, core::SongError> without_refused_media(core::Song song, const std::filesystem::path& song_folder, std::int64_t song_id);


// What the drawing asked for in a frame; the later one in this order wins.
enum class PrestartRequest : std::uint8_t { None = 0, AudioSettings = 1, Back = 2, RangeTest = 3, Start = 4 };

// Keeps the later of two requests of the same frame.
constexpr PrestartRequest later_request(PrestartRequest kept, PrestartRequest made) {
  return static_cast<std::uint8_t>(made) > static_cast<std::uint8_t>(kept) ? made : kept;
}

class PrestartScreen final : public Screen {
 public:
  PrestartScreen(std::int64_t song_id_in, core::Difficulty difficulty_in)
      : song_id(song_id_in), difficulty(difficulty_in) {}

  Navigation ui(ScreenRegion& region, App& app) override;
  void on_enter(App& app) override;
  bool on_escape() override { return false; }
  void reactivate(App&) override { focus_start = true; }

  // Steps 1-3 of a frame: both requests polled, the parse sent once the row is there.
  void poll_requests(App& app);
  // The frame's request as navigation (the start runs here).
  Navigation apply(PrestartRequest request, App& app);
  // Builds, loads and hands over the attempt; true when the game screen is to open.
  bool start(App& app);

  bool ignore_octave(const App& app) const;
  bool can_start(const App& app) const;
  // The profile's best score at the chosen difficulty; none without a profile or data.
  bool shows_best(const App& app) const;

  // The two controls; each logs its change.
  void difficulty_selector(ui::Ui& ui, Language lang);
  void octave_toggle(ui::Ui& ui, const App& app);

  std::int64_t song_id = 0;
  workers::RequestState<workers::PrestartData> data;
  workers::RequestState<core::Song> song;
  core::Difficulty difficulty = core::Difficulty::Medium;
  std::optional<bool> octave_choice;
  bool focus_start = true;
};

// What create_screen makes for pre_start.
std::unique_ptr<Screen> make_prestart_screen(std::int64_t song_id, const App& app);

}  // namespace tarlumen::app::screens::prestart
