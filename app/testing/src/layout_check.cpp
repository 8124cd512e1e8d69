/*
 * Turns the record of one drawn frame into fault lines in three passes: texts against window, clip
 * and holder, then controls against holder and window, then pairs of texts against each other. The
 * first pass also collects the texts that are visible and not moving, and the last pass compares
 * just those. An edge may stick out by up to kSlack before it counts, and a text or control yields
 * at most one line from its own pass.
 */
#include "tarlumen/app_testing/layout_check.hpp"

#include <algorithm>
#include <cstdio>

namespace tarlumen::app::ui {
namespace {

// Half a pixel at most is rounding (text positions are snapped to whole pixels).
constexpr float kSlack = 1.0F;

// Rectangles that don't meet give an inverted result, which empty() catches: x from 0 to 10
// against 20 to 30 yields 20 to 10, a width of -10.
ui::Rect overlap(const ui::Rect& a, const ui::Rect& b) {
  return {{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)}, {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
}

bool empty(const ui::Rect& r, float slack = 0.0F) { return r.width() <= slack || r.height() <= slack; }

std::string show(const ui::Rect& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.0f,%.0f)-(%.0f,%.0f)", r.min.x, r.min.y, r.max.x, r.max.y);
  return buf;
}

struct Cut {
  bool left, right, top, bottom;
  bool any() const { return left || right || top || bottom; }
};

// An item ending at 101.0 in a bound ending at 100 still passes; at 101.5 its right side counts as
// cut.
Cut cut_by(const ui::Rect& item, const ui::Rect& bound) {
  return {item.min.x < bound.min.x - kSlack, item.max.x > bound.max.x + kSlack, item.min.y < bound.min.y - kSlack,
          item.max.y > bound.max.y + kSlack};
}

// Inside a scrolling area, content runs past its top and bottom edges on purpose.
Cut allow_scroll(Cut c, const ui::LayoutRecord& record, int scroller) {
  // A negative index means no scroll area, so the cut stands as it is; any other must be a valid
  // holder index, as it is used unchecked below.
  if (scroller < 0) return c;
  c.top = c.bottom = false;
  if (record.holders[static_cast<std::size_t>(scroller)].scrolls == ui::Scrolls::Freely) c.left = c.right = false;
  return c;
}

const ui::ProbedHolder* holder_of(const ui::LayoutRecord& record, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= record.holders.size()) return nullptr;
  return &record.holders[static_cast<std::size_t>(index)];
}

// The texts drawn inside a control, to name it.
std::string control_text(const ui::LayoutRecord& record, const ui::ProbedItem& control) {
  std::string out;
  for (const ui::ProbedItem& t : record.texts) {
    if (t.layer != control.layer || empty(overlap(t.rect, control.rect), 0.5F)) continue;
    if (!out.empty()) out += " / ";
    out += t.text;
    // Checked after appending, so the last text can take the name past 80 characters.
    if (out.size() > 80) break;
  }
  return out.empty() ? "(no text)" : "\"" + out + "\"";
}

}  // namespace

std::vector<std::string> layout_faults(const ui::LayoutRecord& record) {
  std::vector<std::string> out;
  const ui::Rect screen{{0.0F, 0.0F}, record.screen};
  std::vector<const ui::ProbedItem*> shown;
  for (const ui::ProbedItem& t : record.texts) {
    const ui::Rect seen = overlap(t.rect, t.clip);
    // Scrolled out of view, a text is still checked against the card it belongs to.
    const bool scrolled_out = t.scroller >= 0 && empty(seen);
    // Content moving through a view (the note lane's names) passes under what is drawn over it.
    const bool moving = t.scroller >= 0 && record.holders[static_cast<std::size_t>(t.scroller)].scrolls == ui::Scrolls::Freely;
    if (!empty(seen) && !moving) shown.push_back(&t);
    const Cut by_clip = scrolled_out ? Cut{} : allow_scroll(cut_by(t.rect, t.clip), record, t.scroller);
    const Cut by_window = scrolled_out ? Cut{} : allow_scroll(cut_by(t.rect, screen), record, t.scroller);
    // A card lying inside a scroll area doesn't scroll itself, so -1 keeps all four of its edges
    // checked; only a holder that scrolls lets its content past.
    const ui::ProbedHolder* h = holder_of(record, t.holder);
    const Cut by_holder = h != nullptr ? allow_scroll(cut_by(t.rect, h->rect), record,
                                                      h->scrolls == ui::Scrolls::No ? -1 : t.holder)
                                       : Cut{};
    if (by_window.any()) {
      out.push_back("text \"" + t.text + "\" at " + show(t.rect) + " leaves the window " + show(screen));
    } else if (by_clip.any()) {
      out.push_back("text \"" + t.text + "\" at " + show(t.rect) + " is cut by its clip " + show(t.clip));
    } else if (by_holder.any()) {
      out.push_back("text \"" + t.text + "\" at " + show(t.rect) + " leaves its holder " + h->name + " " +
                    show(h->rect));
    }
  }
  for (const ui::ProbedItem& c : record.controls) {
    const ui::ProbedHolder* h = holder_of(record, c.holder);
    // A control without a holder is skipped altogether, the window check included.
    if (h == nullptr) continue;
    const Cut cut = allow_scroll(cut_by(c.rect, h->rect), record, h->scrolls == ui::Scrolls::No ? -1 : c.holder);
    if (cut.any()) {
      out.push_back("control " + control_text(record, c) + " at " + show(c.rect) + " leaves its holder " + h->name +
                    " " + show(h->rect));
    } else if (allow_scroll(cut_by(c.rect, screen), record, c.scroller).any()) {
      out.push_back("control " + control_text(record, c) + " at " + show(c.rect) + " leaves the window " + show(screen));
    }
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const ui::ProbedItem& a = *shown[i];
      const ui::ProbedItem& b = *shown[j];
      if (a.layer != b.layer) continue;
      if (a.rect == b.rect && a.text == b.text) continue;  // one text drawn twice (a glow, a shadow)
      // Clipped before comparing, so parts that a clip hides can't collide.
      const ui::Rect both = overlap(overlap(a.rect, a.clip), overlap(b.rect, b.clip));
      // An overlap one pixel high passes however wide it is, so lines that just touch give no
      // fault.
      if (empty(both, kSlack)) continue;
      out.push_back("texts \"" + a.text + "\" at " + show(a.rect) + " and \"" + b.text + "\" at " + show(b.rect) +
                    " overlap");
    }
  }
  return out;
}

}  // namespace tarlumen::app::ui
