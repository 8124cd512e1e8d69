// Device listing: the devices of one direction with their default configurations, default
// device first, then by name.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarlumen/audio/device/host.hpp"
#include "tarlumen/audio/error.hpp"

namespace tarlumen::audio::device {

std::expected<std::vector<DeviceInfo>, AudioError> list_devices(AudioHost& host, Direction direction);
inline std::expected<std::vector<DeviceInfo>, AudioError> list_devices(Direction direction) {
  return list_devices(default_host(), direction);
}

// One device for a direction; `default_id` is the default device's endpoint identifier.
std::expected<std::pair<DeviceInfo, DeviceConfig>, AudioError> device_info(AudioHost& host, const HostDevice& device,
                                                                          Direction direction,
                                                                          const std::optional<std::string>& default_id);

// The default device of a direction and its endpoint identifier, when both can be had.
std::optional<std::string> default_endpoint(AudioHost& host, Direction direction, DeviceHandle* device_out = nullptr);

}  // namespace tarlumen::audio::device
