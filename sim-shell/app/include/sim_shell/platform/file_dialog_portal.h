#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim_shell/platform/file_dialog.h"

// libdbus's message type.
struct DBusMessage;

// The file chooser of the XDG desktop portal (org.freedesktop.portal.FileChooser) on the
// session bus: the desktop's own dialog, also from inside a sandbox.
namespace sim_shell::platform::file_dialog {

inline constexpr std::string_view kPortalBusName = "org.freedesktop.portal.Desktop";
inline constexpr std::string_view kPortalObjectPath = "/org/freedesktop/portal/desktop";
inline constexpr std::string_view kFileChooserInterface = "org.freedesktop.portal.FileChooser";
inline constexpr std::string_view kRequestInterface = "org.freedesktop.portal.Request";

// The object path a request will have: the caller's unique bus name without its ':' and
// with '.' turned into '_', then the handle token. Knowing it before the call lets the
// Response signal be subscribed to before it can be sent.
std::string portal_request_path(std::string_view unique_name, std::string_view handle_token);

// A local path from a "file://" URI ("file:///a%20b" or "file://localhost/a%20b" gives
// "/a b"); nothing for other schemes, other hosts or a malformed escape.
std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri);

// One filter as the portal takes it: a name and glob patterns ("*.json").
struct PortalFilter {
  std::string name;
  std::vector<std::string> globs;
  friend bool operator==(const PortalFilter&, const PortalFilter&) = default;
};

// The options the OpenFile or SaveFile call carries, before marshalling.
struct PortalOptions {
  std::string handle_token;
  std::vector<PortalFilter> filters;
  std::optional<std::string> current_name;  // SaveFile only
  friend bool operator==(const PortalOptions&, const PortalOptions&) = default;
};

PortalOptions portal_options(DialogKind kind, const DialogRequest& request, std::string handle_token);

// The OpenFile or SaveFile method call, marshalled and ready to send. Kept apart from the
// bus so the message can be read back without one.
using PortalMessage = std::unique_ptr<DBusMessage, void (*)(DBusMessage*)>;
PortalMessage build_portal_call(DialogKind kind, const PortalOptions& options);

// Shows the dialog through the portal at the session bus named by
// DBUS_SESSION_BUS_ADDRESS (never an auto-started bus). Unavailable when that variable is
// unset, the portal has no owner, or anything on the bus fails.
BackendResult show_portal_dialog(DialogKind kind, const DialogRequest& request, const EnvLookup& env);

}  // namespace sim_shell::platform::file_dialog
