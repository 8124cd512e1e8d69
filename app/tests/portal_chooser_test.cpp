// The desktop portal's chooser against a fake portal on a private session bus: a bus without
// a portal is "not available"; what OpenFile is asked (the folder flag, the one named filter);
// how its Response comes back (a path, a cancel, a name that is not UTF-8).
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pickers.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::app::platform {
namespace {

// A dbus-daemon of our own for the test's lifetime, without service files, so that nothing is
// started on demand; empty address when none can be started.
class PrivateBus {
 public:
  // Starts the daemon with a pipe as its standard output and takes the first line it prints as the
  // address. If the pipe, the fork or the exec fails, the address stays empty and the test can
  // skip.
  PrivateBus() {
    const std::string config = dir_.write("bus.conf",
                                          "<busconfig><type>session</type><listen>unix:tmpdir=" + dir_.path().string() +
                                              "</listen><auth>EXTERNAL</auth><policy context='default'>"
                                              "<allow send_destination='*' eavesdrop='true'/><allow eavesdrop='true'/>"
                                              "<allow own='*'/></policy></busconfig>")
                                   .string();
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> args{"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"};
    // The pointers lead into the strings of `args`, which must stay unchanged until execvp. The
    // list is built before the fork, so the child has no memory to allocate, and it ends with the
    // null that execvp needs.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // The daemon ends with the test, also when the test dies; it keeps none of the test's output.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // Standard output is descriptor 1, the one named in --print-address=1.
      dup2(fds[1], STDOUT_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
      }
      close(fds[0]);
      close(fds[1]);
      execvp(argv[0], argv.data());
      // _exit leaves at once, without running the test program's exit handlers or flushing its
      // copied buffers a second time.
      _exit(127);
    }
    // The parent gives up its write end. Otherwise the read below would never see the end of the
    // pipe when the daemon fails to start.
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return;
    }
    // Read byte by byte up to the line break, because the daemon keeps running and the end of the
    // pipe may not come.
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(fds[0]);
  }
  ~PrivateBus() {
    // The check matters: kill with -1 would signal every process the user may reach. waitpid then
    // collects the child, so no zombie stays behind.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }

 private:
  // The daemon's socket lives in this folder. The destructor's body stops the daemon before the
  // members, and with them the folder, are destroyed.
  tarlumen::testing::TempDir dir_;
  pid_t pid_ = -1;
  std::string address_;
};

constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.portal.FileChooser'>"
    "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "</interface></node>";

// What the fake portal was asked and what it answers next.
struct PortalLog {
  // Guards the fields below: the portal's thread records the question while the test's thread sets
  // the answer and reads the record.
  std::mutex mutex;
  int calls = 0;
  bool directory = false;
  std::optional<std::string> filter_name;
  std::vector<std::string> patterns;
  guint32 answer_code = 0;
  std::string answer_uri;
};

// Runs on the portal's thread for each OpenFile call: it works out the request path, notes the
// options, returns the path, and then sends the prepared answer as a Response signal on that path.
void on_open_file(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*, const gchar*,
                  GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  auto* log = static_cast<PortalLog*>(data);
  GVariant* options = g_variant_get_child_value(params, 2);
  const gchar* token = "t";
  g_variant_lookup(options, "handle_token", "&s", &token);
  // The path is built from the caller's bus name and token: sender ":1.42" with token "abc"
  // becomes ".../request/1_42/abc". `token` may point into `options`, so the string is made before
  // those are released.
  std::string unique = sender + 1;  // without the leading ':'
  for (char& c : unique) c = c == '.' ? '_' : c;
  const std::string request = "/org/freedesktop/portal/desktop/request/" + unique + "/" + token;
  guint32 code = 0;
  std::string uri;
  {
    const std::lock_guard lock(log->mutex);
    ++log->calls;
    gboolean directory = FALSE;
    // The lookup is false when the key is absent, so a missing flag counts as false.
    log->directory = g_variant_lookup(options, "directory", "b", &directory) && directory;
    // Cleared on each call, so the record describes the latest question; only `calls` adds up.
    log->filter_name.reset();
    log->patterns.clear();
    if (GVariant* filters = g_variant_lookup_value(options, "filters", G_VARIANT_TYPE("a(sa(us))"))) {
      GVariantIter* list = nullptr;
      const gchar* name = nullptr;
      GVariantIter outer;
      g_variant_iter_init(&outer, filters);
      // The & formats borrow text from `filters`, so it is copied into strings before the unref.
      // `list` is a new iterator for each filter and is freed in each round.
      while (g_variant_iter_next(&outer, "(&sa(us))", &name, &list)) {
        log->filter_name = name;
        guint32 kind = 0;
        const gchar* pattern = nullptr;
        while (g_variant_iter_next(list, "(u&s)", &kind, &pattern)) log->patterns.emplace_back(pattern);
        g_variant_iter_free(list);
      }
      g_variant_unref(filters);
    }
    // The answer is copied out under the lock, so the bus calls below run without holding it.
    code = log->answer_code;
    uri = log->answer_uri;
  }
  g_variant_unref(options);
  // The reply goes out before the signal on the same connection, so the caller knows the request
  // path before its Response arrives.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));

  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  // An empty uri leaves the key out altogether, as in the cancel case.
  if (!uri.empty()) {
    const gchar* uris[] = {uri.c_str(), nullptr};
    g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, 1));
  }
  g_dbus_connection_emit_signal(connection, sender, request.c_str(), "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(ua{sv})", code, &results), nullptr);
}

// The portal's FileChooser on the bus, served from a thread of its own.
class FakePortal {
 public:
  // Returns once the thread has either taken the portal's name or failed, so serving() is settled
  // as soon as the object exists.
  explicit FakePortal(const std::string& address) {
    std::mutex ready_mutex;
    // Held from before the thread starts until the wait releases it, so `started` cannot be set
    // between the check and the wait and the wake-up cannot be missed.
    std::unique_lock ready(ready_mutex);
    std::condition_variable ready_cv;
    bool started = false;
    thread_ = std::thread([&, address] {
      GMainContext* context = g_main_context_new();
      // GLib delivers method calls to the context that was the thread's default at registration,
      // so this one must be in place before the object is registered.
      g_main_context_push_thread_default(context);
      loop_ = g_main_loop_new(context, FALSE);
      GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      guint object = 0;
      if (connection != nullptr) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        const GDBusInterfaceVTable vtable{on_open_file, nullptr, nullptr, {}};
        object = g_dbus_connection_register_object(connection, "/org/freedesktop/portal/desktop", node->interfaces[0],
                                                   &vtable, &log, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        // The name is requested after the object is registered, so a client that finds the name
        // also finds the object.
        GVariant* owned = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0U), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        serving_ = owned != nullptr;
        if (owned != nullptr) g_variant_unref(owned);
      }
      {
        const std::lock_guard lock(ready_mutex);
        started = true;
      }
      ready_cv.notify_one();
      if (serving_) g_main_loop_run(loop_);
      if (object != 0) g_dbus_connection_unregister_object(connection, object);
      if (connection != nullptr) g_object_unref(connection);
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    ready_cv.wait(ready, [&] { return started; });
  }
  // Without the name the thread never entered its loop and ends by itself, so joining is enough.
  ~FakePortal() {
    if (serving_) g_main_loop_quit(loop_);
    thread_.join();
  }
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;

  bool serving() const { return serving_; }
  void answer(guint32 code, std::string uri) {
    const std::lock_guard lock(log.mutex);
    log.answer_code = code;
    log.answer_uri = std::move(uri);
  }

  PortalLog log;

 private:
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  bool serving_ = false;
};

// Points the session bus at another address and back.
class SessionBusAddress {
 public:
  explicit SessionBusAddress(const std::string& address) {
    // An optional keeps "not set" apart from "set but empty", and the destructor restores
    // whichever it was.
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = old;
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }
  ~SessionBusAddress() {
    if (saved_) {
      setenv("DBUS_SESSION_BUS_ADDRESS", saved_->c_str(), 1);
    } else {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }
  SessionBusAddress(const SessionBusAddress&) = delete;
  SessionBusAddress& operator=(const SessionBusAddress&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST(PortalChooser, AsksForFoldersOrOneNamedFilterAndReadsTheResponse) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "GLib's bus threads are not instrumented, so the thread checker reports inside them";
#endif
  const PrivateBus bus;
  if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon to run a private session bus";
  // Declared after the bus, so the variable is restored before the daemon is stopped.
  const SessionBusAddress session(bus.address());
  const std::vector<std::string> ext{"mid", "midi"};
  EXPECT_EQ(portal_choose(true, {}).kind, PickKind::NotAvailable) << "a bus without a portal";
  EXPECT_EQ(portal_choose(false, ext).kind, PickKind::NotAvailable);

  FakePortal portal(bus.address());
  ASSERT_TRUE(portal.serving());

  // The uri is percent-encoded and the result is not: %20 comes back as a space.
  portal.answer(0, "file:///home/me/My%20Songs");
  PickResult r = portal_choose(true, {});
  EXPECT_EQ(r.kind, PickKind::Chosen);
  EXPECT_EQ(r.path, "/home/me/My Songs");
  {
    const std::lock_guard lock(portal.log.mutex);
    EXPECT_TRUE(portal.log.directory);
    EXPECT_FALSE(portal.log.filter_name.has_value());
  }

  portal.answer(0, "file:///x/Song.mid");
  r = portal_choose(false, ext);
  EXPECT_EQ(r.kind, PickKind::Chosen);
  EXPECT_EQ(r.path, "/x/Song.mid");
  {
    const std::lock_guard lock(portal.log.mutex);
    EXPECT_FALSE(portal.log.directory);
    EXPECT_EQ(portal.log.filter_name, "mid, midi");
    EXPECT_EQ(portal.log.patterns, (std::vector<std::string>{"*.mid", "*.midi"}));
  }

  // The user closed the chooser; a name that is not UTF-8 counts as no choice.
  portal.answer(1, "");
  EXPECT_EQ(portal_choose(false, ext).kind, PickKind::Cancelled);
  // %FF decodes to a single byte that is not valid UTF-8, so even answer code 0 gives no path.
  portal.answer(0, "file:///x/%FF.mid");
  EXPECT_EQ(portal_choose(false, ext).kind, PickKind::Cancelled);
  const std::lock_guard lock(portal.log.mutex);
  // Four calls since the portal came up; the two made before it existed reached nobody.
  EXPECT_EQ(portal.log.calls, 4);
}

}  // namespace
}  // namespace tarlumen::app::platform
