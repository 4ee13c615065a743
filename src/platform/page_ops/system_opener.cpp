// The system's opener: GIO's default handler for an address, and the desktop's file manager
// service (org.freedesktop.FileManager1.ShowItems) for a file, with the file's folder opened by
// its default handler where no such service answers.
#include <gio/gio.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/page_operations.h"

namespace kavri::platform {
namespace {

// One request's state, handed as user data from callback to callback. Each path must end in
// finish_with exactly once, which frees it and answers the caller.
struct Pending {
  SystemOpener::Done done;
  std::string target;  // the address, or the file's path
};

// Takes ownership of both pending and error. The text copies the message before the error is
// freed, as in "Cannot open /tmp/a.db: " and the reason.
void finish_with(Pending* pending, GError* error, std::string_view what) {
  std::unique_ptr<Pending> owned(pending);
  if (error == nullptr) {
    owned->done(Status{});
    return;
  }
  std::string text = std::string(what) + " " + owned->target + ": " + error->message;
  g_error_free(error);
  owned->done(make_error(std::move(text)));
}

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  g_app_info_launch_default_for_uri_finish(result, &error);
  finish_with(static_cast<Pending*>(data), error, "Cannot open");
}

void launch(const std::string& uri, Pending* pending) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, on_launched, pending);
}

void open_folder_of(Pending* pending) {
  GFile* file = g_file_new_for_path(pending->target.c_str());
  GFile* parent = g_file_get_parent(file);
  char* uri = g_file_get_uri(parent != nullptr ? parent : file);
  launch(uri, pending);
  g_free(uri);
  if (parent != nullptr) g_object_unref(parent);
  g_object_unref(file);
}

// A failed ShowItems call is not reported: its error is dropped, the folder is tried, and the
// caller hears only how that went.
void on_shown(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    finish_with(pending, nullptr, "");
    return;
  }
  g_error_free(error);
  open_folder_of(pending);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    g_error_free(error);
    open_folder_of(pending);
    return;
  }
  // The conversion gives null for a path that is not absolute, and the request then falls back to
  // the folder.
  char* uri = g_filename_to_uri(pending->target.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    g_object_unref(bus);
    open_folder_of(pending);
    return;
  }
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", uri);
  g_free(uri);
  // The arguments are an array with the one file URI and an empty startup id. No reply within 5000
  // ms counts as a failure, so on_shown then opens the folder. The running call keeps its own
  // reference to the bus, so ours can go right after.
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, on_shown, pending);
  g_object_unref(bus);
}

class GioOpener final : public SystemOpener {
 public:
  void open_address(const std::string& address, Done done) override {
    launch(address, new Pending{std::move(done), address});
  }

  // The steps run from on_bus to on_shown to finish_with, with open_folder_of as the way out of
  // either callback.
  void reveal(const std::string& path, Done done) override {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new Pending{std::move(done), path});
  }
};

}  // namespace

std::unique_ptr<SystemOpener> make_system_opener() { return std::make_unique<GioOpener>(); }

}  // namespace kavri::platform
