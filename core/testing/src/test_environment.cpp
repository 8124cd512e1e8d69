// Set in every test binary before main, while the process has one thread: no test starts a
// session bus (libdbus inside SDL and GLib would fork dbus-launch from a worker thread) or a
// sound server (libpulse's autospawn). A fork of a multithreaded process can hang in the
// child before its exec, leaving a stuck test process behind. What the caller set stays.
#include <stdlib.h>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", TARLUMEN_NO_SESSION_BUS, 0);
    ::setenv("PULSE_CLIENTCONFIG", TARLUMEN_PULSE_CLIENT_CONF, 0);
  }
};

const TestEnvironment kTestEnvironment;

}  // namespace
