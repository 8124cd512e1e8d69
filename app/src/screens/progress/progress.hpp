// The progress screen: the active profile's level, total XP and streak, then three tabs: every
// saved attempt (a paged list that lays out only its visible rows), the ten achievements and
// the vocal range with its measurements. Every text is built once when the data arrives; a
// frame only lays the texts out. The screen never writes storage.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/navigation.hpp"
#include "kit/format.hpp"
#include "theme/choices.hpp"
#include "theme/texts.hpp"
#include "ui/scroll_view.hpp"
#include "workers/db.hpp"
#include "workers/db_jobs.hpp"

namespace tarlumen::app {
class App;
}

namespace tarlumen::app::screens::progress {

inline constexpr std::string_view kProgressLogTarget = "tarlumen_app::screens::progress";

// The names are the log field `tab`.
enum class ProgressTab : std::uint8_t { History = 0, Achievements = 1, Range = 2 };
std::string_view tab_name(ProgressTab tab);

// Where the overview request stands.
struct ProgressLoad {
  struct NoProfile {};  // no active profile when the screen was entered
  struct Loading {
    workers::DbReply<workers::ProgressData> reply;
  };
  struct Loaded {
    workers::ProgressData data;  // `history` grows page by page
  };
  struct Failed {
    workers::WorkerError error;  // Kind::Internal for a closed channel
  };
  std::variant<NoProfile, Loading, Loaded, Failed> value;

  bool is_loading() const { return std::holds_alternative<Loading>(value); }
  workers::ProgressData* data() {
    auto* loaded = std::get_if<Loaded>(&value);
    return loaded != nullptr ? &loaded->data : nullptr;
  }
  const workers::ProgressData* data() const {
    const auto* loaded = std::get_if<Loaded>(&value);
    return loaded != nullptr ? &loaded->data : nullptr;
  }
  const workers::WorkerError* error() const {
    const auto* failed = std::get_if<Failed>(&value);
    return failed != nullptr ? &failed->error : nullptr;
  }
};

struct AchievementCard {
  bool unlocked = false;
  std::string status;  // "locked", or "unlocked 05.03.2026"
};

struct MeasurementRow {
  std::string date;
  std::string range;
  std::string span;
};

class ProgressScreen final : public Screen {
 public:
  // One further history page; none while no page is waiting.
  std::optional<workers::DbReply<std::vector<storage::SessionRow>>> page;
  std::string level_text;
  std::string xp_text;
  std::string streak_text;
  std::vector<kit::HistoryRowTexts> history_rows;  // one per loaded attempt, in their order
  std::string history_footer;                      // History: 50
  std::string achievements_summary;
  std::vector<AchievementCard> card_states;  // ten, in the table's order
  std::string range_text;                    // empty without a saved range
  std::string voice_text;
  std::vector<MeasurementRow> measurement_rows;  // newest first
  ProgressLoad load_state;
  float list_offset = 0.0F;
  float list_view_height = 0.0F;
  ui::ScrollView history_view;  // the list's scroll area, told where to scroll
  bool history_exhausted = false;
  bool just_shown = true;
  // Frames in which the tab bar asks for the focus once more: the toolkit may move the focus
  // to the first control of the window in the frame after a screen first shows.
  std::uint8_t focus_frames = 0;
  ProgressTab tab = ProgressTab::History;

  // Rebuilds the summary and the range texts from the App's profile and sends the overview;
  // without a profile the screen shows its notice.
  void load(App& app);
  // Row texts for the loaded attempts that have none yet, then the footer (only when loaded).
  void extend_history_rows(Language lang);

  Navigation ui(ScreenRegion& region, App& app) override;
  void on_enter(App& app) override {
    just_shown = true;
    load(app);
  }
  void reactivate(App&) override { just_shown = true; }

 private:
  void poll_overview(App& app);
  void poll_page(App& app);
  void take_overview(workers::ProgressData data, App& app);
  void request_page(App& app);
};

// ---- Rules the drawing follows, pure for the tests ------------------------------------------


inline constexpr float kRowHeight = 44.0F;
inline constexpr float kHeaderRowHeight = 32.0F;
inline constexpr std::size_t kColumns = 7;

struct AchievementInfo {
  std::string_view code;
  Text title;
  Text description;
};
// The ten achievements in the order the page shows them.
const std::array<AchievementInfo, 10>& achievement_table();

// "5 days", "1 день", "3 дня".
std::string streak_text(Language lang, std::uint32_t days);
// "12 semitones", "1 полутон", "22 полутона".
std::string span_text(Language lang, std::uint8_t low, std::uint8_t high);
// The voice type of a range: the nearest of the centres 52 bass, 57 baritone, 60 tenor, 65
// alto, 69 mezzo-soprano, 72 soprano to (low + high) / 2; a tie goes to the higher voice.
Text voice_type(std::uint8_t low, std::uint8_t high);
// "Sounds like: tenor — this is only a rough guide".
std::string voice_text(Language lang, std::uint8_t low, std::uint8_t high);
// "Achievements unlocked: 3 of 10"; every stored row counts, at most 10.
std::string achievements_summary(Language lang, std::size_t unlocked_rows);
std::vector<AchievementCard> card_states(Language lang, const std::vector<storage::Achievement>& unlocked);
// Newest first.
std::vector<MeasurementRow> measurement_rows(Language lang, NoteNames names,
                                             const std::vector<storage::RangeMeasurement>& ranges);
// "History: 120".
std::string history_footer(Language lang, std::size_t rows);
kit::HistoryRow history_row(const storage::SessionRow& row);

// The seven column widths of a history row: the shares of the row's inner width (its width
// less 24), mode 0 below 760 px of available width and difficulty 0 below 620, each share
// divided by the sum of those in use.
std::array<float, kColumns> column_widths(float available_width, float row_width);

// Rows laid out for the visible part [top, bottom) of the content: floor(top / 44) up to
// ceil(bottom / 44) + 1, exclusive, at most `rows`.
struct RowRange {
  std::size_t first = 0;
  std::size_t end = 0;
};
RowRange laid_out_rows(float top, float bottom, std::size_t rows);

// This frame's list keys.
struct ScrollKeys {
  int home = 0;
  int end = 0;
  int up = 0;
  int down = 0;
  int page_up = 0;
  int page_down = 0;
};
// The offset the keys ask for, within 0 and rows × 44 − view (at least 0); none when they
// ask for nothing.
std::optional<float> keyboard_scroll_target(const ScrollKeys& keys, float list_offset, float view_height,
                                            std::size_t rows);

// The offset of the next page: the loaded rows, saturated to 32 bits.
std::uint32_t page_offset(std::size_t loaded_rows);

}  // namespace tarlumen::app::screens::progress
