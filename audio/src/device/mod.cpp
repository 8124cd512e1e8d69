// Device listing and the names of directions, sample formats and buffer sizes.
#include <algorithm>

#include "tarlumen/audio/device/device.hpp"
#include "tarlumen/core/log.hpp"

namespace tarlumen::audio::device {
namespace {
// Turns what an AudioHost reports into a sorted list of DeviceInfo entries, and gives names and
// byte sizes to the formats used with it. list_devices looks up the default endpoint once, then
// passes each device through device_info, which returns either a complete entry or an error. A
// device with an error is logged and left out, while a failed enumeration fails the whole call.
// Nothing is cached, so each call asks the host again.
constexpr std::string_view log_target = "tarlumen_audio::device";
}

std::string_view direction_name(Direction direction) {
  return direction == Direction::Output ? "output" : "input";
}

std::string_view sample_format_name(SampleFormat format) {
  // There is no default label, so compilers can warn when an enumerator is added without a name.
  // Other and values outside the enum reach the return below.
  switch (format) {
    case SampleFormat::I8: return "i8";
    case SampleFormat::I16: return "i16";
    case SampleFormat::I24: return "i24";
    case SampleFormat::I32: return "i32";
    case SampleFormat::I64: return "i64";
    case SampleFormat::U8: return "u8";
    case SampleFormat::U16: return "u16";
    case SampleFormat::U24: return "u24";
    case SampleFormat::U32: return "u32";
    case SampleFormat::U64: return "u64";
    case SampleFormat::F32: return "f32";
    case SampleFormat::F64: return "f64";
    case SampleFormat::Other: break;
  }
  return "other";
}

// Bytes per single sample of one channel, with 24-bit formats counted as three packed bytes. Other
// gives 0, so a buffer sized from it is empty.
std::size_t sample_format_bytes(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8:
    case SampleFormat::U8: return 1;
    case SampleFormat::I16:
    case SampleFormat::U16: return 2;
    case SampleFormat::I24:
    case SampleFormat::U24: return 3;
    case SampleFormat::I32:
    case SampleFormat::U32:
    case SampleFormat::F32: return 4;
    case SampleFormat::I64:
    case SampleFormat::U64:
    case SampleFormat::F64: return 8;
    case SampleFormat::Other: break;
  }
  return 0;
}

std::string BufferSize::text() const {
  // A fixed size of 480 frames reads "Fixed(480)".
  return fixed ? "Fixed(" + std::to_string(*fixed) + ")" : std::string("Default");
}

std::optional<std::string> default_endpoint(AudioHost& host, Direction direction, DeviceHandle* device_out) {
  DeviceHandle device = host.default_device(direction);
  if (!device) return std::nullopt;
  auto id = device->endpoint_id();
  // Stored before the id is checked, so a caller still gets the device when only its identifier is
  // unavailable. Without a default device, *device_out is left untouched.
  if (device_out != nullptr) *device_out = device;
  if (!id) return std::nullopt;
  return *id;
}

std::expected<std::pair<DeviceInfo, DeviceConfig>, AudioError> device_info(AudioHost& host, const HostDevice& device,
                                                                          Direction direction,
                                                                          const std::optional<std::string>& default_id) {
  auto id = device.endpoint_id();
  if (!id) return std::unexpected(AudioError::stream(id.error()));
  auto name = device.friendly_name();
  if (!name) return std::unexpected(AudioError::stream(name.error()));
  // Checked before the configuration is queried, so a device of the wrong direction is reported as
  // such and not as a configuration error.
  if (!device.serves(direction)) {
    return std::unexpected(AudioError::stream(direction == Direction::Output ? "Device does not support output"
                                                                             : "Device does not support input"));
  }
  auto config = device.default_config(direction);
  if (!config) return std::unexpected(AudioError::stream(config.error()));
  DeviceInfo info;
  // The host name keeps ids from different hosts apart: host "fake" and endpoint "spk1" give
  // "fake:spk1".
  info.id = std::string(host.name()) + ":" + *id;
  info.name = *name;
  info.sample_rate = config->sample_rate;
  info.channels = config->channels;
  // Compares the raw endpoint ids, since default_id carries no host prefix. Without a default id
  // no entry is marked.
  info.is_default = default_id.has_value() && *default_id == *id;
  return std::pair{std::move(info), *config};
}

std::expected<std::vector<DeviceInfo>, AudioError> list_devices(AudioHost& host, Direction direction) {
  // A missing or unreadable default is not an error here; the list then simply has no entry marked
  // as default.
  const std::optional<std::string> default_id = default_endpoint(host, direction);
  auto devices = host.devices(direction);
  if (!devices) return std::unexpected(AudioError::stream(devices.error()));
  std::vector<DeviceInfo> out;
  for (const DeviceHandle& d : *devices) {
    if (!d) continue;
    auto info = device_info(host, *d, direction, default_id);
    if (!info) {
      // One device that cannot be described must not hide the others, so its error goes to the log
      // and the loop moves on.
      log::debug(log_target, "audio device skipped",
                 {{"direction", direction_name(direction)}, {"error", info.error().message()}});
      continue;
    }
    out.push_back(std::move(info->first));
  }
  // std::string compares bytes as unsigned char, a prefix first.
  std::stable_sort(out.begin(), out.end(), [](const DeviceInfo& a, const DeviceInfo& b) {
    // The default device comes first whatever its name, the rest follow by name: with "Beta" as
    // default, the order is Beta, Alpha, alpha. Devices with equal names keep the host's order,
    // because the sort is stable.
    if (a.is_default != b.is_default) return a.is_default;
    return a.name < b.name;
  });
  log::debug(log_target, "audio devices listed", {{"direction", direction_name(direction)}, {"count", out.size()}});
  return out;
}

}  // namespace tarlumen::audio::device
