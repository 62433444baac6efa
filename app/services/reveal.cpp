#include "app/services/reveal.h"

#include <gio/gio.h>

#include <cstdlib>
#include <system_error>

#include "app/services/opener.h"

namespace quillory {

namespace {

constexpr int kShowItemsTimeoutMs = 3000;

// Without a session bus address GIO would try to start a bus of its own; the folder opens instead.
bool show_items(const std::filesystem::path& file) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return false;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  bool shown = false;
  if (uri != nullptr) {
    const gchar* uris[] = {uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        kShowItemsTimeoutMs, nullptr, &error);
    shown = reply != nullptr;
    if (reply != nullptr) g_variant_unref(reply);
    g_clear_error(&error);
    g_free(uri);
  }
  g_object_unref(bus);
  return shown;
}

}  // namespace

Status<std::string> reveal_in_file_manager(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  const std::filesystem::path file = ec ? path : absolute;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
    return make_unexpected(std::string("path doesn't exist"));
  }
  if (show_items(file)) return {};
  return open_folder(file.parent_path());
}

}  // namespace quillory
