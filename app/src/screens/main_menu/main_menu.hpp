// The home screen: the greeting of the active profile, its level, streak and practice of the
// day, notices that point at missing setup, the quick start of one exercise, the newest songs
// and the other exercises. Every click becomes one home action, which the screen turns into
// one navigation (or starts the quick start itself). The screen reads the App and writes no
// storage; it asks the database thread for today's practice and the library for its songs.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/navigation.hpp"
#include "app/settings_section.hpp"
#include "kit/format.hpp"
#include "tarlumen/core/exercise.hpp"
#include "tarlumen/core/song.hpp"
#include "tarlumen/goals/xp.hpp"
#include "tarlumen/storage/library.hpp"
#include "tarlumen/storage/profiles.hpp"
#include "theme/choices.hpp"
#include "theme/palette.hpp"
#include "theme/texts.hpp"
#include "ui/geometry.hpp"
#include "workers/db.hpp"
#include "workers/request_state.hpp"

namespace tarlumen::app {
class App;
namespace ui {
class Ui;
}
}  // namespace tarlumen::app

namespace tarlumen::app::screens::main_menu {

inline constexpr std::string_view kLogTarget = "tarlumen_app::screens::main_menu";

// Widths (points) at which the layout changes.
inline constexpr float kStatColumnsFrom = 560.0F;  // stat cards in three columns; decoration shown
inline constexpr float kPanelColumnsFrom = 760.0F;
inline constexpr float kFullChipFrom = 720.0F;
inline constexpr std::size_t kSongRows = 3;
inline constexpr double kDailyGoalSeconds = 600.0;
inline constexpr std::uint32_t kDailyGoalMinutes = 10;

enum class HomeNotice : std::uint8_t { NoMicrophone = 0, LatencyNotMeasured = 1, RangeNotMeasured = 2 };

struct NoticeInfo {
  Text message;
  Text button;
  ScreenId target;
  std::optional<SettingsSection> section;
};
NoticeInfo notice_info(HomeNotice notice);

// One frame's click. Codes 0 to 11 open the ScreenId of that number with the argument.
enum class HomeCode : std::uint8_t {
  OpenLibrary = 2,
  OpenPreStart = 3,
  OpenExercises = 6,
  OpenProfiles = 11,
  Notice = 12,       // argument: the HomeNotice
  AudioChip = 13,
  QuickStart = 14,
  ExerciseRow = 15,  // argument: exercise_kind_index
  AddFolder = 16,
};

struct HomeAction {
  std::uint8_t code = 0;
  std::int64_t argument = 0;
  static HomeAction of(HomeCode c, std::int64_t argument = 0) { return {static_cast<std::uint8_t>(c), argument}; }
  bool operator==(const HomeAction&) const = default;
};

// The exercise kinds in panel order (hold, major, minor, siren) and back.
inline constexpr std::size_t kExerciseKinds = 4;
core::ExerciseKind exercise_kind_at(std::size_t index);
std::size_t exercise_kind_index(core::ExerciseKind kind);
Text exercise_name(core::ExerciseKind kind);  // texts 206 to 209

// ---- Quick start and song rows ------------------------------------------------------------

// What the quick start was built from; equal inputs reuse the cache.
struct QuickStartInputs {
  core::ExerciseParams params;
  core::Difficulty difficulty = core::Difficulty::Medium;
  std::optional<storage::NoteRange> range;  // none: no saved range (or no profile)
  Language lang = Language::Ru;
};
bool same_inputs(const QuickStartInputs& a, const QuickStartInputs& b);

struct NotGenerated {};  // no saved range

struct QuickStartCache {
  std::string summary;
  std::variant<core::ExerciseSong, core::ExerciseError, NotGenerated> outcome;
  QuickStartInputs inputs;

  const core::ExerciseSong* exercise() const { return std::get_if<core::ExerciseSong>(&outcome); }
};

// The warning under the summary when nothing could be generated; none when it was.
std::optional<Text> quick_start_warning(const QuickStartCache& cache);

// The inputs the quick start takes from the App now (kind, parameters, difficulty, range, language).
QuickStartInputs quick_start_inputs(const App& app);
// Rebuilds `cache` unless it was built from the same inputs; true when it rebuilt.
bool quick_start(std::optional<QuickStartCache>& cache, const App& app);

struct SongPreviewRow {
  std::string duration;  // m:ss, or "—" without a finite duration
  std::string label;     // "Open song: <title>"
  std::size_t index = 0;  // in the App's loaded song list
  std::int64_t song_id = 0;
};
SongPreviewRow song_preview_row(Language lang, const storage::SongRow& song, std::size_t index);
std::string all_link_text(Language lang, std::uint64_t count);  // All 12 →

// ---- Stat cards ----------------------------------------------------------------------------

std::string level_title(Language lang, std::uint32_t level);      // Level 5
std::string xp_line(Language lang, const goals::LevelProgress& level);  // 0 / 1118 XP
float level_fraction(const goals::LevelProgress& level);          // min(1, xp / next), 1 when next is 0
std::string streak_title(Language lang, std::uint32_t days);      // Streak 3 days
// The freeze line shows while no freeze was used in this week.
bool freeze_available(const storage::StreakState& streak, std::int32_t today);
std::string practice_line(Language lang, std::uint64_t minutes);  // 9 of 10 min

// ---- Notices -------------------------------------------------------------------------------

struct MicrophoneState {
  bool usable = false;
  bool latency_held_back = false;
};
MicrophoneState microphone_state(const App& app);
std::vector<HomeNotice> notices_for(const App& app);

// ---- The screen ----------------------------------------------------------------------------

// The cached decoration of the quick-start card.
struct QuickStartArt {
  struct Wave {
    std::vector<ui::Vec2> points;
  };
  std::vector<ui::Vec2> dots;
  std::vector<Wave> waves;
  std::array<ui::Rect, 4> blocks{};
  theme::Colour dot_colour;
  theme::Colour wave_colour;
  theme::Colour block_colour;
  ui::Rect card;
  float text_right = 0.0F;     // the card's text ends here: no block starts left of it
  std::optional<Theme> theme;  // none: never built
  std::uint64_t builds = 0;
};
void build_quick_start_art(QuickStartArt& art, ui::Rect card, float text_right, Theme theme,
                           const theme::Palette& palette, theme::Colour card_fill);

class MainMenuScreen final : public Screen {
 public:
  Navigation ui(ScreenRegion& region, App& app) override;
  void on_enter(App& app) override;
  void reactivate(App&) override { just_shown = true; }

  // Steps 1 to 4 and 7 of the frame without drawing, for the tests and the hidden frames.
  void refresh(App& app);
  Navigation navigation_for(App& app, HomeAction action);

  workers::RequestState<double> practice_today;
  std::vector<SongPreviewRow> song_rows;
  std::string all_songs_text;
  struct SongsKey {
    std::uint64_t generation = 0;
    std::uint64_t count = 0;
    std::optional<Language> lang;  // none forces a rebuild
    bool operator==(const SongsKey&) const = default;
  } songs_key;
  std::uint64_t song_count = 0;
  std::uint64_t song_rebuilds = 0;
  QuickStartArt quick_start_art;
  std::optional<QuickStartCache> quick_start;
  std::vector<HomeNotice> notices;
  bool just_shown = true;
};

// ---- Drawing -------------------------------------------------------------------------------

// The page; writes the chosen action into `action`; true when it placed the focus.
bool body(ui::Ui& ui, App& app, MainMenuScreen& screen, const std::vector<HomeNotice>& notices, bool focus,
          std::optional<HomeAction>& action);
void header(ui::Ui& ui, App& app, std::optional<HomeAction>& action, bool compact_chip);
void no_profile_header(ui::Ui& ui, App& app, std::optional<HomeAction>& action, bool compact_chip);
bool notices_card(ui::Ui& ui, Language lang, const std::vector<HomeNotice>& notices, bool focus,
                  std::optional<HomeAction>& action);
void stat_cards(ui::Ui& ui, App& app, const MainMenuScreen& screen);
void level_card(ui::Ui& ui, Language lang, std::uint64_t xp_total, const theme::Palette& palette);
void streak_card(ui::Ui& ui, Language lang, const storage::StreakState& streak, std::int32_t today,
                 const theme::Palette& palette);
void freeze_row(ui::Ui& ui, Language lang, const theme::Palette& palette);
void practice_card(ui::Ui& ui, Language lang, const workers::RequestState<double>& practice,
                   const theme::Palette& palette);
bool quick_start_card(ui::Ui& ui, App& app, MainMenuScreen& screen, bool focus, std::optional<HomeAction>& action);
bool songs_panel(ui::Ui& ui, App& app, const MainMenuScreen& screen, bool focus, std::optional<HomeAction>& action);
void exercises_panel(ui::Ui& ui, Language lang, std::optional<core::ExerciseKind> quick_kind,
                     std::optional<HomeAction>& action);

}  // namespace tarlumen::app::screens::main_menu
