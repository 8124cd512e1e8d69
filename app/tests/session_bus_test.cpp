// The session bus address fixed at start: one already given stays, else the user bus when its
// socket exists, else an address that connects nowhere, so no client launches a bus.
#include "platform/session_bus.hpp"

#include <gtest/gtest.h>

#include <map>

namespace tarlumen::app::platform {
namespace {

bool sockets(const std::filesystem::path& p) { return p == "/run/user/1000/bus" || p == "/tmp/run dir/bus"; }

TEST(SessionBus, GivenThenUserBusThenNone) {
  using Env = std::map<std::string, std::string>;
  const std::string none(kNoSessionBus);
  struct Case {
    const char* why;
    Env env;
    std::optional<std::string> set;
  } cases[] = {
      {"an address in the environment stays", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/x"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}, std::nullopt},
      {"the user bus", {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, "unix:path=/run/user/1000/bus"},
      {"an empty address counts as none", {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}, "unix:path=/run/user/1000/bus"},
      {"escaped as an address value", {{"XDG_RUNTIME_DIR", "/tmp/run dir"}}, "unix:path=/tmp/run%20dir/bus"},
      {"no socket there", {{"XDG_RUNTIME_DIR", "/run/user/2000"}}, none},
      {"a relative runtime folder is not used", {{"XDG_RUNTIME_DIR", "run/user/1000"}}, none},
      {"nothing at all", {}, none},
  };
  for (const Case& c : cases) {
    const platform::paths::EnvLookup env = [&](const char* name) -> std::optional<std::string> {
      const auto found = c.env.find(name);
      return found == c.env.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    EXPECT_EQ(session_bus_address(env, sockets), c.set) << c.why;
  }
}

}  // namespace
}  // namespace tarlumen::app::platform
