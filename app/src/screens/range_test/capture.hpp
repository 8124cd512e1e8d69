// The live part of the range test: the steady-note tracker fed from the audio service's
// pitch history, the texts it shows (rebuilt only when what they show changes) and its
// widget. The range test screen and the setup wizard each host one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screens/range_test/tracker.hpp"
#include "settings.hpp"
#include "tarlumen/pitch/analyzer.hpp"
#include "tarlumen/storage/profiles.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app {
class App;
}

namespace tarlumen::app::screens::range_test {

inline constexpr const char* kLogTarget = "tarlumen_app::screens::range_test";
inline constexpr std::int32_t kKeysLow = 36;  // the keyboard under the capture
inline constexpr std::int32_t kKeysHigh = 84;

// What the cached texts were built from.
struct SummaryKey {
  std::optional<std::uint8_t> current;
  std::optional<std::uint8_t> lowest;
  std::optional<std::uint8_t> highest;
  std::optional<storage::NoteRange> just_saved;
  std::optional<storage::NoteRange> saved_range;  // the profile's, only with a profile
  NoteNames names = NoteNames::Letters;
  Language lang = Language::Ru;
  friend bool operator==(const SummaryKey&, const SummaryKey&) = default;
};

struct SummaryTexts {
  std::string current;      // note and octave, "—" without a run
  std::string lowest;       // "Lowest note: C3"
  std::string highest;      // "Highest note: G4"
  std::string saved;        // "The range is saved: C3–G4"
  std::string voice;        // "Sounds like: baritone — this is only a rough guide"
  std::string profile;      // "Saved range: C3–G4", empty without a saved range
};

struct RangeCapture {
  SteadyNoteTracker tracker;
  SummaryTexts texts;
  std::optional<SummaryKey> key;  // none: the next summary builds the texts
  std::optional<storage::NoteRange> just_saved;
  bool just_shown = true;
  std::vector<pitch::PitchFrame> frames;  // this frame's pitch history; keeps its room

  // Feeds the tracker from the live input and draws the capture; `large` on the screen.
  void ui(ui::Ui& ui, App& app, bool large);
  // The capture itself, drawn with live input.
  void body(ui::Ui& ui, App& app, bool large);
  // Logs and records a valid range (with a profile, also into the database); false otherwise.
  bool save(App& app);
  // The captured range, when both ends are there and low <= high <= 127.
  std::optional<storage::NoteRange> captured() const;
  bool can_save() const;
  void reset();
};

// Live input: the audio service runs with an analysis thread that is alive.
bool live_input(const App& app);

// Rebuilds the capture's texts when a value they show changed.
void range_summary(RangeCapture& capture, const App& app);

}  // namespace tarlumen::app::screens::range_test
