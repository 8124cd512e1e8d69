// The accessibility sink in use.
#include "kit/widgets/access.hpp"

namespace tarlumen::app::kit {

namespace {
// Receives registrations while a recorder is alive. Recorders nest by saving the sink they
// replace, so they must be destroyed in reverse order of creation.
AccessSink* g_sink = nullptr;
}

void register_access(AccessInfo info) {
  if (g_sink != nullptr) g_sink->record(std::move(info));
}

AccessRecorder::AccessRecorder() : previous_(g_sink) { g_sink = this; }

AccessRecorder::~AccessRecorder() { g_sink = previous_; }

const AccessInfo* AccessRecorder::find(std::string_view label) const {
  // Searches from the newest record back. The pointer leads into records, so a later registration
  // or clear can invalidate it.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (it->label == label) return &*it;
  }
  return nullptr;
}

}  // namespace tarlumen::app::kit
