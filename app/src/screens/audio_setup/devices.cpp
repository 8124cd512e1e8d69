/*
 * Lists the audio devices on a task pool and lets the user choose an input and an output. The
 * listing's state lives in a DeviceTaskSlot: a refresh makes it pending, and each drawn frame
 * polls it until it holds the lists or an error. The picker draws from that state and gathers a
 * choice from each combo. A choice goes to the settings at the end of the frame, followed by an
 * audio restart that is undone if audio does not start.
 */
#include "screens/audio_setup/devices.hpp"

#include <algorithm>

#include "app/app.hpp"
#include "kit/current_palette.hpp"
#include "kit/metrics.hpp"
#include "kit/widgets/buttons.hpp"
#include "kit/widgets/chips.hpp"
#include "kit/widgets/choice_list.hpp"
#include "kit/widgets/labels.hpp"
#include "kit/widgets/setting_rows.hpp"
#include "kit/widgets/spinner.hpp"
#include "library/task_failure.hpp"
#include "tarlumen/core/log.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::audio_setup {

namespace {

namespace dev = tarlumen::audio::device;

constexpr float kComboMaxWidth = 420.0F;

// An empty lister means the real device query.
std::expected<std::vector<tarlumen::audio::device::DeviceInfo>, tarlumen::audio::AudioError> list_one(
    const DeviceLister& lister, dev::Direction direction) {
  return lister ? lister(direction) : dev::list_devices(direction);
}

}  // namespace

// Both errors share one text. With no default in the switch, a compiler can warn when a new error
// is added without a case.
Text device_list_error_text(DeviceListError error) {
  switch (error) {
    case DeviceListError::Unreadable:
    case DeviceListError::Internal:
      break;
  }
  return Text::device_list_unreadable;
}

// The two directions are not equal: without outputs the whole listing fails, while failed inputs
// are logged and leave an empty list, so an output can still be chosen.
ListResult list_devices(const DeviceLister& lister) {
  auto outputs = list_one(lister, dev::Direction::Output);
  if (!outputs) {
    log::warn(kAudioSetupLogTarget, "cannot list output devices", {{"error", outputs.error().message()}});
    return std::unexpected(DeviceListError::Unreadable);
  }
  DeviceLists lists;
  lists.outputs = std::move(*outputs);
  if (auto inputs = list_one(lister, dev::Direction::Input)) {
    lists.inputs = std::move(*inputs);
  } else {
    log::warn(kAudioSetupLogTarget, "cannot list input devices", {{"error", inputs.error().message()}});
  }
  log::debug(kAudioSetupLogTarget, "audio devices listed",
             {{"inputs", lists.inputs.size()}, {"outputs", lists.outputs.size()}});
  return lists;
}

// The task owns its lister, so it does not depend on the slot while it runs on the pool.
std::function<ListResult()> list_devices_task(DeviceLister lister) {
  return [lister = std::move(lister)] {
    ListResult result = list_devices(lister);
    if (!result) library::log_task_failure(error_words(result.error()));
    return result;
  };
}

// The lister is copied, not moved, so the slot keeps it for the next refresh. Whatever the slot
// held before, lists or an error, is replaced at once.
void start_listing(DeviceTaskSlot& slot, workers::TaskPool& pool) {
  slot.value = DeviceTaskSlot::Pending{pool.spawn(list_devices_task(slot.lister))};
}

// Does not wait: with no reply yet the slot stays pending. The reply has layers: first whether
// there is one, then whether the task itself delivered (else Internal), then whether the listing
// succeeded.
void poll_listing(DeviceTaskSlot& slot) {
  auto* pending = std::get_if<DeviceTaskSlot::Pending>(&slot.value);
  if (pending == nullptr) return;
  auto reply = pending->handle.poll();
  if (!reply) return;
  if (!*reply) {
    slot.value = DeviceTaskSlot::Failed{DeviceListError::Internal};
  } else if (!**reply) {
    slot.value = DeviceTaskSlot::Failed{(*reply)->error()};
  } else {
    // Assigning to slot.value destroys the Pending that the pointer refers to, so pending must not
    // be used after any of these assignments.
    slot.value = std::move(***reply);
  }
}

std::vector<std::string> combo_options(Language lang, const std::vector<tarlumen::audio::device::DeviceInfo>& devices) {
  std::vector<std::string> options;
  options.reserve(devices.size() + 1);
  // The system default takes entry 0, which puts device i at entry i + 1. combo_selection and
  // device_combo rely on this shift.
  options.emplace_back(tr(lang, Text::system_default));
  for (const auto& d : devices) options.push_back(d.name);
  return options;
}

// Matches by id, not by the shown name. The result 0 means either that no device is set or that
// the set one is not listed; device_combo tells the two apart.
std::size_t combo_selection(const std::vector<tarlumen::audio::device::DeviceInfo>& devices,
                            const std::optional<std::string>& current) {
  if (!current) return 0;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].id == *current) return i + 1;
  }
  return 0;
}

// The result has two levels: an empty outer optional means nothing was picked this frame, and a
// filled one holding an empty optional means the system default was picked.
DeviceChoice device_combo(ui::Ui& ui, App& app, std::string_view id, Text label,
                          const std::vector<tarlumen::audio::device::DeviceInfo>& devices,
                          const std::optional<std::string>& current) {
  const Language lang = app.settings.lang;
  const std::vector<std::string> options = combo_options(lang, devices);
  const std::size_t selected = combo_selection(devices, current);
  // A name that is no longer listed shows the default, but nothing in the list is marked.
  const bool listed = !current || selected != 0;
  std::optional<std::size_t> picked;
  const auto combo = [&](ui::Ui& cell) {
    // With a saved device that is gone, selected is 0 and listed is false: the closed combo reads
    // as the default while no entry is marked.
    kit::ChoiceList list{id, options[selected], options, listed ? std::optional(selected) : std::nullopt,
                         std::min(cell.available_width(), kComboMaxWidth)};
    picked = kit::choice_list(cell, list);
  };
  const bool compact = kit::setting_row_compact(ui.available_width());
  if (compact) {
    kit::place_label(ui, {std::string(tr(lang, label)), theme::TextRole::Body, std::nullopt});
    combo(ui);
  } else {
    ui.horizontal([&](ui::Ui& row) {
      kit::setting_label_cell(row, false, tr(lang, label), ui::Sense::Hover);
      combo(row);
    }, kit::kControlHeight);
  }
  ui.add_space(kit::kSpaceS);
  if (!picked) return std::nullopt;
  // Entry 0 has no device behind it, so it must be handled before the subtraction below. Entry 3
  // stands for devices[2].
  if (*picked == 0) return std::optional<std::string>();
  return std::optional<std::string>(devices[*picked - 1].id);
}

// Meant to be called for each frame. It polls before anything else, so a finished listing is taken
// in even when audio is not wanted and the rest is skipped.
void device_picker(DeviceTaskSlot& slot, ui::Ui& ui, App& app) {
  poll_listing(slot);
  const theme::Palette p = kit::current_palette(ui);
  const Language lang = app.settings.lang;
  if (!app.audio_status.wanted) {
    kit::icon_label(ui, theme::Icon::triangle_alert, tr(lang, Text::audio_not_running), p.warning);
    return;
  }
  DeviceChoice input;
  DeviceChoice output;
  // A slot where no listing has started shows the same spinner as a pending one; in this function
  // only the refresh button starts a listing.
  if (std::holds_alternative<std::monostate>(slot.value) || slot.pending()) {
    ui.horizontal([&](ui::Ui& row) {
      kit::spinner(row, 20.0F);
      kit::place_label(row, {std::string(tr(lang, Text::looking_for_devices)), theme::TextRole::Body,
                             std::nullopt});
    });
  } else if (const auto* lists = std::get_if<DeviceLists>(&slot.value)) {
    input = device_combo(ui, app, "input_device", Text::input_device, lists->inputs, app.settings.input_device);
    output = device_combo(ui, app, "output_device", Text::output_device, lists->outputs, app.settings.output_device);
    // The list is also empty when the inputs could not be read, so this notice covers both cases.
    if (lists->inputs.empty()) kit::icon_label(ui, theme::Icon::mic_off, tr(lang, Text::no_microphone_continue_without), p.warning);
  } else if (const auto* failed = std::get_if<DeviceTaskSlot::Failed>(&slot.value)) {
    kit::icon_label(ui, theme::Icon::triangle_alert, tr(lang, device_list_error_text(failed->error)), p.error);
  }
  ui.add_space(kit::kSpaceS);
  // Only a pending listing disables the button, so it can be used again after a failure.
  ui.disabled(slot.pending(), [&](ui::Ui& cell) {
    kit::IconButton refresh;
    refresh.label = tr(lang, Text::refresh_list);
    refresh.icon = theme::Icon::refresh;
    refresh.secondary = true;
    if (kit::icon_button(cell, refresh, "refresh_devices").clicked) start_listing(slot, app.pool);
  });
  ui.add_space(kit::kSpaceS);
  if (app.audio) {
    const std::optional<std::string> in = app.audio->input_device_label();
    std::string line(tr(lang, Text::in_use_now));
    line += ": ";
    // A dash stands in when the running audio has no input.
    line += in ? *in : std::string("\u2014");
    line += " \u00b7 ";
    line += app.audio->output_device_label();
    kit::muted_label(ui, line);
  } else {
    kit::icon_label(ui, theme::Icon::triangle_alert, tr(lang, Text::audio_not_running), p.warning);
  }
  // Applied after the drawing, because it may restart the audio that the line above reads. A side
  // that was not picked keeps its saved setting.
  if (input || output) {
    apply_devices(app, input ? *input : app.settings.input_device, output ? *output : app.settings.output_device);
  }
}

// Returns true when the devices are in the settings, also when nothing had to change, and false
// when the previous ones were put back.
bool apply_devices(App& app, std::optional<std::string> input, std::optional<std::string> output) {
  const std::optional<std::string> previous_input = app.settings.input_device;
  const std::optional<std::string> previous_output = app.settings.output_device;
  // Picking the current device again must not interrupt the audio with a restart.
  if (input == previous_input && output == previous_output) return true;
  app.settings.input_device = std::move(input);
  app.settings.output_device = std::move(output);
  app.restart_audio();
  // Missing audio is a failure only when audio is wanted; otherwise the new choice is kept and
  // saved.
  if (app.audio_status.wanted && !app.audio) {
    log::warn(kAudioSetupLogTarget, "audio did not start with the chosen devices, restoring the previous ones");
    app.settings.input_device = previous_input;
    app.settings.output_device = previous_output;
    // The second restart is needed because the first one ran with the rejected devices. This path
    // does not save the settings.
    app.restart_audio();
    return false;
  }
  log::info(kAudioSetupLogTarget, "audio devices changed",
            {{"custom_input", app.settings.input_device.has_value()},
             {"custom_output", app.settings.output_device.has_value()}});
  // Saved only after the restart has been judged, so a pair that failed to start is not written by
  // this call.
  app.save_settings();
  return true;
}

}  // namespace tarlumen::app::screens::audio_setup
