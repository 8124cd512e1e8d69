// Accessibility information that widgets register for their areas (role, name, state, value).
// There is no screen-reader bridge on this platform yet: the records go to a sink, which is
// a no-op unless a recorder is installed (tests read what the widgets registered).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/geometry.hpp"

namespace tarlumen::app::kit {

enum class Role : std::uint8_t { Button, Switch, RadioGroup, Label, Link, Meter, Image, ProgressIndicator, TextInput, Slider };

struct AccessInfo {
  Role role = Role::Label;
  std::string label;
  bool enabled = true;
  std::optional<bool> selected;
  std::optional<double> value;
  std::string tooltip;  // the hover tooltip text, when the widget has one
  ui::Rect rect;
  bool value_changed = false;  // the value-changed output event of this frame
};

class AccessSink {
 public:
  virtual ~AccessSink() = default;
  virtual void record(AccessInfo info) = 0;
};

// Main thread only. Registering without a sink does nothing.
void register_access(AccessInfo info);

// Keeps every registration while alive (and restores the previous sink afterwards).
class AccessRecorder final : public AccessSink {
 public:
  AccessRecorder();
  ~AccessRecorder() override;
  AccessRecorder(const AccessRecorder&) = delete;
  AccessRecorder& operator=(const AccessRecorder&) = delete;

  void record(AccessInfo info) override { records.push_back(std::move(info)); }
  // The last record with this label, or none.
  const AccessInfo* find(std::string_view label) const;
  void clear() { records.clear(); }

  std::vector<AccessInfo> records;

 private:
  AccessSink* previous_;
};

}  // namespace tarlumen::app::kit
