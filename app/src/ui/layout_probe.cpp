// The probe's record lives on the UI thread only.
#include "ui/layout_probe.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace tarlumen::app::ui {
namespace {

// Holders are named by index because the record's vector may reallocate as it grows, which would
// break pointers.
struct OpenHolder {
  int index;
  std::uintptr_t layer;
};

LayoutRecord* g_record = nullptr;
std::vector<OpenHolder> g_open;

// The root window is used so that an item in a child window still matches a holder opened in its
// parent. Without a toolkit window both sides get 0 and match as well.
std::uintptr_t current_layer() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (g == nullptr || g->CurrentWindow == nullptr) return 0;
  return reinterpret_cast<std::uintptr_t>(g->CurrentWindow->RootWindow);
}

// The innermost open holder of the current toolkit window, else that window as one.
void place(ProbedItem& item) {
  item.layer = current_layer();
  // Walks from the innermost holder outwards and goes on after the first match, since the scroller
  // may lie further out. With a dialog (0), a scroll area (1) and a plain card (2) open, an item
  // gets holder 2 and scroller 1.
  for (auto it = g_open.rbegin(); it != g_open.rend(); ++it) {
    if (it->layer != item.layer) continue;
    if (item.holder < 0) item.holder = it->index;
    if (item.scroller < 0 && g_record->holders[static_cast<std::size_t>(it->index)].scrolls != Scrolls::No) {
      item.scroller = it->index;
    }
  }
  if (item.holder >= 0) return;
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (g == nullptr || g->CurrentWindow == nullptr) return;
  const ImGuiWindow* w = g->CurrentWindow->RootWindow;
  const float z = g_record->zoom;
  item.holder = static_cast<int>(g_record->holders.size());
  g_record->holders.push_back({{{w->Pos.x / z, w->Pos.y / z}, {(w->Pos.x + w->Size.x) / z, (w->Pos.y + w->Size.y) / z}},
                               std::string("window ") + w->Name,
                               Scrolls::No});
}

}  // namespace

LayoutProbe::LayoutProbe(LayoutRecord& record) {
  record.clear();
  g_record = &record;
  g_open.clear();
}

LayoutProbe::~LayoutProbe() {
  g_record = nullptr;
  g_open.clear();
}

bool probing() { return g_record != nullptr; }

ProbeHolder::ProbeHolder(Rect rect, std::string_view name, Scrolls scrolls) {
  // With no probe on, index_ stays -1, so the destructor and set_rect do nothing even if a probe
  // starts before this scope ends.
  if (g_record == nullptr) return;
  index_ = static_cast<int>(g_record->holders.size());
  g_record->holders.push_back({rect, std::string(name), scrolls});
  g_open.push_back({index_, current_layer()});
}

ProbeHolder::~ProbeHolder() {
  if (g_record == nullptr || index_ < 0) return;
  // Popped only when this holder is on top, because a LayoutProbe begun inside the scope empties
  // the stack. The entry in the record stays.
  if (!g_open.empty() && g_open.back().index == index_) g_open.pop_back();
}

void ProbeHolder::set_rect(Rect rect) {
  if (g_record != nullptr && index_ >= 0) g_record->holders[static_cast<std::size_t>(index_)].rect = rect;
}

namespace {

void note_zoom(float zoom) {
  // Must run before place(), which divides the window's pixels by this zoom.
  g_record->zoom = zoom;
  const ImVec2 d = ImGui::GetIO().DisplaySize;
  g_record->screen = {d.x / zoom, d.y / zoom};
}

}  // namespace

void probe_text(Rect rect, Rect clip, std::string_view text, float zoom) {
  if (g_record == nullptr) return;
  note_zoom(zoom);
  ProbedItem item{rect, clip, -1, -1, 0, std::string(text)};
  place(item);
  g_record->texts.push_back(std::move(item));
}

void probe_control(Rect rect, Rect clip, float zoom) {
  if (g_record == nullptr) return;
  note_zoom(zoom);
  ProbedItem item{rect, clip, -1, -1, 0, {}};
  place(item);
  g_record->controls.push_back(std::move(item));
}

}  // namespace tarlumen::app::ui
