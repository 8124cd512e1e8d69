// The audio device picker: the device lists read on a task-pool thread into the host's task
// slot, one choice list per direction with "System default" first, and applying a changed
// choice by restarting the audio with it (the previous devices come back when it fails).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarlumen/audio/device/device.hpp"
#include "theme/texts.hpp"
#include "workers/pool.hpp"

namespace tarlumen::app {
class App;
namespace ui {
class Ui;
}
}  // namespace tarlumen::app

namespace tarlumen::app::screens::audio_setup {

inline constexpr const char* kAudioSetupLogTarget = "tarlumen_app::screens::audio_setup";

struct DeviceLists {
  std::vector<tarlumen::audio::device::DeviceInfo> inputs;
  std::vector<tarlumen::audio::device::DeviceInfo> outputs;
};

// Why there are no lists: the outputs cannot be listed, or the task never answered.
enum class DeviceListError : std::uint8_t { Unreadable, Internal };

// The words of a failure in the logs ("task failed" error).
constexpr std::string_view error_words(DeviceListError error) {
  return error == DeviceListError::Unreadable ? "cannot list audio devices" : "internal error";
}

// The picker's line for a listing that failed.
Text device_list_error_text(DeviceListError error);

using ListResult = std::expected<DeviceLists, DeviceListError>;
// The audio layer's listing of one direction; tests put their own in.
using DeviceLister = std::function<std::expected<std::vector<tarlumen::audio::device::DeviceInfo>, tarlumen::audio::AudioError>(
    tarlumen::audio::device::Direction)>;

// The host's slot for the listing: nothing started, the task's handle while it runs, then its
// lists or its error. Once answered it polls no more.
struct DeviceTaskSlot {
  struct Pending {
    workers::TaskHandle<ListResult> handle;
  };
  struct Failed {
    DeviceListError error;
  };
  std::variant<std::monostate, Pending, DeviceLists, Failed> value;
  DeviceLister lister;  // empty: the audio layer's own listing

  bool pending() const { return std::holds_alternative<Pending>(value); }
};

// Both directions; the outputs are required, a failed input listing gives no inputs.
ListResult list_devices(const DeviceLister& lister = {});
// The task-pool job: list_devices, a failure logged as "task failed".
std::function<ListResult()> list_devices_task(DeviceLister lister = {});
// Starts a listing into the slot (replacing what it held).
void start_listing(DeviceTaskSlot& slot, workers::TaskPool& pool);
// Takes the task's reply when it has come; a job that ended without one is "internal error".
void poll_listing(DeviceTaskSlot& slot);

// The choice of this frame, if the user picked one: none is the system default.
using DeviceChoice = std::optional<std::optional<std::string>>;
DeviceChoice device_combo(ui::Ui& ui, App& app, std::string_view id, Text label,
                          const std::vector<tarlumen::audio::device::DeviceInfo>& devices,
                          const std::optional<std::string>& current);
// The option list's texts: "System default", then each device's display text; and the index
// that the setting selects (0 for none or a name that is not listed).
std::vector<std::string> combo_options(Language lang, const std::vector<tarlumen::audio::device::DeviceInfo>& devices);
std::size_t combo_selection(const std::vector<tarlumen::audio::device::DeviceInfo>& devices,
                            const std::optional<std::string>& current);

// Polls the slot, draws the picker and applies a changed choice at the end of the frame.
void device_picker(DeviceTaskSlot& slot, ui::Ui& ui, App& app);

// True when nothing had to change or the new devices started; false when the previous ones
// had to be restored.
bool apply_devices(App& app, std::optional<std::string> input, std::optional<std::string> output);

}  // namespace tarlumen::app::screens::audio_setup
