// While a probe is on (pictures in tests), the frame keeps what it laid out: every text run and
// every control with the clip rectangle in force, and the holder around it (panel, card, dialog,
// scroll area, else its toolkit window). Off, each hook costs one pointer test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/geometry.hpp"

namespace tarlumen::app::ui {

// How content may run past a holder's edges: not at all, past its top and bottom (a scroll
// area) or past every edge (a view that moves its content through, like the note lane).
enum class Scrolls : std::uint8_t { No, Vertically, Freely };

// A panel, card, dialog or scroll area that items must stay inside.
struct ProbedHolder {
  Rect rect;
  std::string name;
  Scrolls scrolls = Scrolls::No;
};

struct ProbedItem {
  Rect rect;                // logical px
  Rect clip;                // the clip rectangle in force, logical px
  int holder = -1;          // index into LayoutRecord::holders
  int scroller = -1;        // the innermost scrolling holder around it, if any
  std::uintptr_t layer = 0; // the top-level toolkit window it is drawn in
  std::string text;         // a text run's text; empty for controls
};

struct LayoutRecord {
  Vec2 screen;  // the window in logical px
  float zoom = 1.0F;
  std::vector<ProbedHolder> holders;
  std::vector<ProbedItem> texts;
  std::vector<ProbedItem> controls;
  void clear() { *this = {}; }
};

// Records into `record` while alive (one at a time).
class LayoutProbe {
 public:
  explicit LayoutProbe(LayoutRecord& record);
  ~LayoutProbe();
  LayoutProbe(const LayoutProbe&) = delete;
  LayoutProbe& operator=(const LayoutProbe&) = delete;
};

bool probing();

// Marks a holder from here to the end of the scope. Its rect may be set later (cards whose
// height follows their content).
class ProbeHolder {
 public:
  ProbeHolder(Rect rect, std::string_view name, Scrolls scrolls = Scrolls::No);
  ~ProbeHolder();
  ProbeHolder(const ProbeHolder&) = delete;
  ProbeHolder& operator=(const ProbeHolder&) = delete;
  void set_rect(Rect rect);

 private:
  int index_ = -1;
};

// Hooks of the painter and the layout layer: `rect` and `clip` in logical px at `zoom`.
void probe_text(Rect rect, Rect clip, std::string_view text, float zoom);
void probe_control(Rect rect, Rect clip, float zoom);

}  // namespace tarlumen::app::ui
