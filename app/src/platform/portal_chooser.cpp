// The desktop's file chooser through its portal on the session bus, waited for on a main
// context of our own so the frame blocks as a native dialog would. Files go through libportal;
// folders need the portal's `directory` option, which libportal 0.6 cannot set, so that call
// is one OpenFile sent over GDBus followed by the Response signal of its request object.
#include <gio/gio.h>
#include <libportal/portal.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/pickers.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::app::platform {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

struct Wait {
  std::string request_path;  // as the portal names it (the expected path before the reply)
  std::string expected_path;
  bool done = false;
  PickResult result = PickResult::cancelled();
};

// The first chosen file of a portal's results; a cancel without one.
PickResult chosen_file(GVariant* results) {
  PickResult result = PickResult::cancelled();
  const gchar** uris = nullptr;
  if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris != nullptr && uris[0] != nullptr) {
    gchar* file = g_filename_from_uri(uris[0], nullptr, nullptr);
    if (file != nullptr) {
      const std::string chosen(file);
      // A name the interface cannot show or store as text counts as no choice.
      if (!chosen.empty() && text::is_valid_utf8(chosen)) result = PickResult::chosen(chosen);
      g_free(file);
    }
  }
  g_free(uris);
  return result;
}

void on_response(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar*, GVariant* params,
                 gpointer data) {
  auto* wait = static_cast<Wait*>(data);
  if (path == nullptr || (wait->request_path != path && wait->expected_path != path)) return;
  wait->done = true;
  guint32 code = 2;
  GVariant* results = nullptr;
  g_variant_get(params, "(u@a{sv})", &code, &results);
  if (code == 0 && results != nullptr) wait->result = chosen_file(results);
  if (results != nullptr) g_variant_unref(results);
}

// The one filter, named by its extensions, in the portal's a(sa(us)) form.
GVariant* filters_variant(std::span<const std::string> extensions) {
  GVariantBuilder patterns;
  g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
  for (const std::string& e : extensions) g_variant_builder_add(&patterns, "(us)", 0U, ("*." + e).c_str());
  GVariantBuilder filters;
  g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
  g_variant_builder_add(&filters, "(sa(us))", filter_name(extensions).c_str(), &patterns);
  return g_variant_builder_end(&filters);
}

struct FileWait {
  bool done = false;
  PickResult result = PickResult::not_available();
};

void on_file_chosen(GObject* portal, GAsyncResult* async, gpointer data) {
  auto* wait = static_cast<FileWait*>(data);
  wait->done = true;
  GError* error = nullptr;
  GVariant* results = xdp_portal_open_file_finish(XDP_PORTAL(portal), async, &error);
  if (results != nullptr) {
    wait->result = chosen_file(results);
    g_variant_unref(results);
  } else if (error != nullptr && error->domain == G_IO_ERROR &&
             (error->code == G_IO_ERROR_CANCELLED || error->code == G_IO_ERROR_FAILED)) {
    // The portal answered: the user closed the chooser, or it showed an error of its own.
    wait->result = PickResult::cancelled();
  }
  // Any other error is the bus's: no portal answers there.
  g_clear_error(&error);
}

PickResult portal_open_file(std::span<const std::string> extensions) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  XdpPortal* portal = xdp_portal_new();
  FileWait wait;
  xdp_portal_open_file(portal, nullptr, "", extensions.empty() ? nullptr : filters_variant(extensions), nullptr,
                       nullptr, XDP_OPEN_FILE_FLAG_NONE, nullptr, on_file_chosen, &wait);
  while (!wait.done) g_main_context_iteration(context, TRUE);
  g_object_unref(portal);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return wait.result;
}

PickResult portal_open_folder(GDBusConnection* bus) {
  static std::atomic<unsigned> counter{0};
  const std::string token = "tarlumen" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  std::string sender = g_dbus_connection_get_unique_name(bus) != nullptr ? g_dbus_connection_get_unique_name(bus) + 1 : "";
  for (char& c : sender) c = c == '.' ? '_' : c;
  Wait wait;
  wait.expected_path = std::string(kPortalPath) + "/request/" + sender + "/" + token;

  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  const guint subscription =
      g_dbus_connection_signal_subscribe(bus, kPortal, "org.freedesktop.portal.Request", "Response", nullptr, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_response, &wait, nullptr);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(TRUE));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, kPortal, kPortalPath, "org.freedesktop.portal.FileChooser", "OpenFile",
                                                g_variant_new("(ssa{sv})", "", "", &options), G_VARIANT_TYPE("(o)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  PickResult result = PickResult::not_available();
  if (reply != nullptr) {
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    wait.request_path = path != nullptr ? path : "";
    while (!wait.done) g_main_context_iteration(context, TRUE);
    result = wait.result;
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  g_dbus_connection_signal_unsubscribe(bus, subscription);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return result;
}

}  // namespace

PickResult portal_choose(bool directory, std::span<const std::string> extensions) {
  // Without a session bus there is no portal to ask.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return PickResult::not_available();
  PickResult result = directory ? portal_open_folder(bus) : portal_open_file(extensions);
  g_object_unref(bus);
  return result;
}

}  // namespace tarlumen::app::platform
