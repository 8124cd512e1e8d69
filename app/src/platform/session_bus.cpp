/*
 * Picks a D-Bus session address from the environment and the file system, and writes it back to
 * the environment for later D-Bus clients. The choice itself changes nothing, and takes its
 * lookups as parameters; the settling step supplies the real ones and does the one write.
 */
#include "platform/session_bus.hpp"

#include <stdlib.h>

#include <system_error>

namespace tarlumen::app::platform {
namespace {

// A D-Bus address value: bytes outside [-0-9A-Za-z_/.\\*] are written as %hh.
std::string escaped(std::string_view value) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : value) {
    // Unsigned, so that a byte above 0x7F shifts to a table index from 0 to 15. A space (0x20)
    // becomes "%20".
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '-' ||
                       c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> session_bus_address(const paths::EnvLookup& env,
                                               bool (*is_socket)(const std::filesystem::path&)) {
  // An empty variable counts as missing.
  if (const auto given = env("DBUS_SESSION_BUS_ADDRESS"); given && !given->empty()) return std::nullopt;
  if (const auto runtime = env("XDG_RUNTIME_DIR"); runtime && !runtime->empty() && runtime->front() == '/') {
    const std::filesystem::path bus = std::filesystem::path(*runtime) / "bus";
    if (is_socket(bus)) return "unix:path=" + escaped(bus.string());
  }
  return std::string(kNoSessionBus);
}

std::optional<std::string> settle_session_bus() {
  const auto socket = [](const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_socket(p, ec);
  };
  auto address = session_bus_address(paths::process_env, socket);
  // The 1 permits overwriting, needed when the variable exists but is empty.
  if (address) ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
  return address;
}

}  // namespace tarlumen::app::platform
