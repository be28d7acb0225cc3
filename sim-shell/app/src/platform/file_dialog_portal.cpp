/*
 * Shows an open or save dialog through the desktop portal over D-Bus and blocks until it is
 * answered. show_portal_dialog connects to the session bus, subscribes to the Response signal of a
 * request path worked out in advance, sends the message from build_portal_call, then reads
 * messages until that signal arrives. response_result takes the first URI from it and
 * path_from_file_uri turns that into a path. The same handle token goes into the predicted path
 * and the call's options, so the two can match. Setup failures give Unavailable; a Response
 * without a usable file gives Cancelled.
 */
#include "sim_shell/platform/file_dialog_portal.h"

#include <dbus/dbus.h>

#include <cstdint>
#include <mutex>
#include <random>

namespace sim_shell::platform::file_dialog {
namespace {

// Response codes of org.freedesktop.portal.Request.Response.
constexpr uint32_t kResponseSuccess = 0;

BackendResult unavailable() { return BackendResult{BackendResult::Outcome::Unavailable, {}}; }
BackendResult cancelled() { return BackendResult{BackendResult::Outcome::Cancelled, {}}; }

// Returns -1 for a character that is not a hex digit, so callers must test the sign before
// combining digits. Both cases are accepted: 'f' and 'F' give 15.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A token unique to this call; the portal docs ask for one that is not guessable.
std::string new_handle_token() {
  // Drawing a number changes the generator's state, so threads take turns; the formatting below
  // works on a local copy and needs no lock.
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  uint64_t value = 0;
  {
    const std::lock_guard lock(mutex);
    value = generator();
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token = "kelvari_";
  // Emits the highest four bits first and keeps leading zeros, so the suffix is 16 digits long:
  // 0x1F becomes fourteen zeros followed by "1f". Letters, digits and underscores are all valid in
  // a D-Bus object path element, where the token ends up.
  for (int shift = 60; shift >= 0; shift -= 4) token += kDigits[(value >> shift) & 0xF];
  return token;
}

void init_dbus_threads() {
  static std::once_flag once;
  std::call_once(once, [] { dbus_threads_init_default(); });
}

// libdbus objects released on every path.
struct ErrorGuard {
  // libdbus wants an error to be initialised and unset when it is passed in. show_portal_dialog
  // returns as soon as it is set, so one guard can serve its whole sequence of calls.
  DBusError error;
  ErrorGuard() { dbus_error_init(&error); }
  ~ErrorGuard() { dbus_error_free(&error); }
  bool set() const { return dbus_error_is_set(&error) != 0; }
};

struct ConnectionGuard {
  DBusConnection* connection = nullptr;
  ~ConnectionGuard() {
    if (connection == nullptr) return;
    // libdbus requires a private connection to be closed before its last reference is dropped; the
    // unref alone is not enough.
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};

struct MessageGuard {
  DBusMessage* message = nullptr;
  ~MessageGuard() {
    if (message != nullptr) dbus_message_unref(message);
  }
};

bool append_string(DBusMessageIter* iter, const std::string& text) {
  const char* value = text.c_str();
  // libdbus takes the address of the char pointer, not the pointer itself, and copies the text
  // into the message. A false result means it ran out of memory.
  return dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &value) != 0;
}

// One "{sv}" entry of the options dictionary whose value is a string.
bool append_string_option(DBusMessageIter* dict, const char* key, const std::string& value) {
  DBusMessageIter entry;
  DBusMessageIter variant;
  // Containers close in the reverse of the order they opened, and a parent iterator may not be
  // used while its child is open. The signature is null for a dict entry because its contents
  // define it, while a variant must name its type.
  return dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
         dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
         dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant) && append_string(&variant, value) &&
         dbus_message_iter_close_container(&entry, &variant) && dbus_message_iter_close_container(dict, &entry);
}

// The "filters" entry: a(sa(us)), each pattern tagged 0 (a glob).
bool append_filters_option(DBusMessageIter* dict, const std::vector<PortalFilter>& filters) {
  const char* key = "filters";
  DBusMessageIter entry;
  DBusMessageIter variant;
  DBusMessageIter list;
  // From the outside in: dict entry, variant, array of filters, then for each filter a struct with
  // its name and an array of patterns. A filter "Board" with the glob "*.json" is written as
  // ("Board", [(0, "*.json")]).
  if (!dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) ||
      !dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) ||
      !dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant) ||
      !dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &list)) {
    return false;
  }
  for (const PortalFilter& filter : filters) {
    DBusMessageIter filter_struct;
    DBusMessageIter patterns;
    if (!dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &filter_struct) ||
        !append_string(&filter_struct, filter.name) ||
        !dbus_message_iter_open_container(&filter_struct, DBUS_TYPE_ARRAY, "(us)", &patterns)) {
      return false;
    }
    for (const std::string& glob : filter.globs) {
      DBusMessageIter pattern;
      // The append reads exactly 32 bits through the address it is given, so the variable needs
      // this width.
      const dbus_uint32_t glob_kind = 0;
      if (!dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern) ||
          !dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &glob_kind) || !append_string(&pattern, glob) ||
          !dbus_message_iter_close_container(&patterns, &pattern)) {
        return false;
      }
    }
    if (!dbus_message_iter_close_container(&filter_struct, &patterns) ||
        !dbus_message_iter_close_container(&list, &filter_struct)) {
      return false;
    }
  }
  return dbus_message_iter_close_container(&variant, &list) && dbus_message_iter_close_container(&entry, &variant) &&
         dbus_message_iter_close_container(dict, &entry);
}

// The first of the "uris" in a Response's results dictionary a{sv}.
std::optional<std::string> first_uri(DBusMessageIter* results) {
  if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return std::nullopt;
  DBusMessageIter entries;
  dbus_message_iter_recurse(results, &entries);
  // Past the last entry the iterator reports an invalid type, which ends the loop; an empty
  // dictionary never enters it.
  while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter entry;
    dbus_message_iter_recurse(&entries, &entry);
    const char* key = nullptr;
    if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) {
      dbus_message_iter_get_basic(&entry, &key);
      if (std::string_view(key) == "uris" && dbus_message_iter_next(&entry) &&
          dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_VARIANT) {
        DBusMessageIter variant;
        DBusMessageIter uris;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) return std::nullopt;
        dbus_message_iter_recurse(&variant, &uris);
        // An empty array also lands here, since its iterator has no string to report.
        if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) return std::nullopt;
        const char* uri = nullptr;
        dbus_message_iter_get_basic(&uris, &uri);
        // The text belongs to the signal message, so it is copied out before the caller releases
        // that message.
        return std::string(uri);
      }
    }
    dbus_message_iter_next(&entries);
  }
  return std::nullopt;
}

// The outcome a Response signal carries.
BackendResult response_result(DBusMessage* signal) {
  DBusMessageIter args;
  // The arguments are a response code followed by the results dictionary. A malformed signal
  // counts as Cancelled rather than Unavailable, because a Response did arrive for the request.
  if (!dbus_message_iter_init(signal, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32) {
    return cancelled();
  }
  dbus_uint32_t response = 0;
  dbus_message_iter_get_basic(&args, &response);
  // 1 is a cancel by the user, 2 an interaction ended some other way: both cancel.
  if (response != kResponseSuccess || !dbus_message_iter_next(&args)) return cancelled();
  const std::optional<std::string> uri = first_uri(&args);
  if (!uri) return cancelled();
  std::optional<std::filesystem::path> path = path_from_file_uri(*uri);
  if (!path) return cancelled();
  return BackendResult{BackendResult::Outcome::Chosen, std::move(*path)};
}

std::string response_match_rule(const std::string& request_path) {
  // The path limits the subscription to one request, so the answers to other dialogs do not match
  // it. An object path cannot contain a quote, so nothing needs escaping.
  return "type='signal',interface='" + std::string(kRequestInterface) + "',member='Response',path='" + request_path +
         "'";
}

}  // namespace

std::string portal_request_path(std::string_view unique_name, std::string_view handle_token) {
  std::string sender(unique_name);
  // A unique name such as ":1.42" becomes "1_42", because neither the colon nor the dot may appear
  // in an object path. The portal derives its path the same way.
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalObjectPath) + "/request/" + sender + "/" + std::string(handle_token);
}

std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  // A URI shorter than the scheme simply compares unequal, as substr clamps its length.
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  const size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  uri.remove_prefix(slash);
  // A query or fragment is not part of a file's name.
  if (uri.find_first_of("?#") != std::string_view::npos) return std::nullopt;

  std::string path;
  path.reserve(uri.size());
  for (size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    // Both digits must exist: in "/a%4" the percent sign is at 2 and the size is 4, so the URI is
    // refused, while "/a%41" has size 5 and gives "/aA".
    if (i + 2 >= uri.size()) return std::nullopt;
    const int high = hex_value(uri[i + 1]);
    const int low = hex_value(uri[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char decoded = static_cast<char>(high * 16 + low);
    // A NUL cannot be part of a path.
    if (decoded == '\0') return std::nullopt;
    path += decoded;
    // Together with the loop's own step this passes the whole escape. Decoded text is not looked
    // at again, so "%2541" gives "%41".
    i += 2;
  }
  return std::filesystem::path(path);
}

PortalOptions portal_options(DialogKind kind, const DialogRequest& request, std::string handle_token) {
  PortalOptions options;
  options.handle_token = std::move(handle_token);
  for (const FileFilter& filter : request.filters) {
    PortalFilter portal_filter{filter.name, {}};
    // Extensions are expected without their dot: "json" becomes "*.json".
    for (const std::string& extension : filter.extensions) portal_filter.globs.push_back("*." + extension);
    options.filters.push_back(std::move(portal_filter));
  }
  // For an open dialog the name stays unset, and build_portal_call then leaves its key out.
  if (kind == DialogKind::Save) options.current_name = request.initial_name;
  return options;
}

PortalMessage build_portal_call(DialogKind kind, const PortalOptions& options) {
  const std::string bus_name(kPortalBusName);
  const std::string object_path(kPortalObjectPath);
  const std::string interface(kFileChooserInterface);
  PortalMessage message(dbus_message_new_method_call(bus_name.c_str(), object_path.c_str(), interface.c_str(),
                                                     kind == DialogKind::Save ? "SaveFile" : "OpenFile"),
                        dbus_message_unref);
  if (!message) return PortalMessage(nullptr, dbus_message_unref);

  DBusMessageIter args;
  DBusMessageIter dict;
  dbus_message_iter_init_append(message.get(), &args);
  // No parent window and the portal's default title.
  bool built = append_string(&args, "") && append_string(&args, "") &&
               dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict) &&
               append_string_option(&dict, "handle_token", options.handle_token);
  // Each step runs only if the ones before it succeeded. A half-built message is released on
  // return and never sent.
  if (built && !options.filters.empty()) built = append_filters_option(&dict, options.filters);
  if (built && options.current_name) built = append_string_option(&dict, "current_name", *options.current_name);
  if (built) built = dbus_message_iter_close_container(&args, &dict) != 0;
  if (!built) return PortalMessage(nullptr, dbus_message_unref);
  return message;
}

// Blocks the calling thread until the request is answered or the connection is lost, so it does
// not belong on a thread that must keep handling events.
BackendResult show_portal_dialog(DialogKind kind, const DialogRequest& request, const EnvLookup& env) {
  const std::optional<std::string> address = env("DBUS_SESSION_BUS_ADDRESS");
  if (!address || address->empty()) return unavailable();
  init_dbus_threads();

  // A private connection: this thread owns it alone and closes it when done.
  ErrorGuard error;
  ConnectionGuard bus;
  bus.connection = dbus_connection_open_private(address->c_str(), &error.error);
  if (bus.connection == nullptr || error.set()) return unavailable();
  // With this on, libdbus would end the whole process when the bus goes away; here the wait below
  // just returns Unavailable.
  dbus_connection_set_exit_on_disconnect(bus.connection, FALSE);
  // Registering is what gives the connection its unique name, which the request path needs.
  if (!dbus_bus_register(bus.connection, &error.error) || error.set()) return unavailable();

  const std::string bus_name(kPortalBusName);
  if (!dbus_bus_name_has_owner(bus.connection, bus_name.c_str(), &error.error) || error.set()) return unavailable();

  const char* unique_name = dbus_bus_get_unique_name(bus.connection);
  if (unique_name == nullptr) return unavailable();
  const PortalOptions options = portal_options(kind, request, new_handle_token());
  std::string request_path = portal_request_path(unique_name, options.handle_token);
  // Subscribed before the call is sent, or a quick Response could be missed. Passing an error
  // makes libdbus wait for the bus to confirm the rule.
  dbus_bus_add_match(bus.connection, response_match_rule(request_path).c_str(), &error.error);
  if (error.set()) return unavailable();

  PortalMessage call = build_portal_call(kind, options);
  if (!call) return unavailable();
  MessageGuard reply;
  // This reply only carries the request's handle, so the default timeout does not limit how long
  // the user may take.
  reply.message =
      dbus_connection_send_with_reply_and_block(bus.connection, call.get(), DBUS_TIMEOUT_USE_DEFAULT, &error.error);
  if (reply.message == nullptr || error.set()) return unavailable();
  const char* handle = nullptr;
  if (!dbus_message_get_args(reply.message, &error.error, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID) ||
      error.set()) {
    return unavailable();
  }
  // Older portals choose their own path: follow it.
  if (request_path != handle) {
    request_path = handle;
    dbus_bus_add_match(bus.connection, response_match_rule(request_path).c_str(), &error.error);
    if (error.set()) return unavailable();
  }

  // The dialog stays open as long as the user likes: wait without a time limit.
  const std::string request_interface(kRequestInterface);
  for (;;) {
    MessageGuard incoming;
    // Popped before reading from the socket, because a Response that came in during the blocking
    // call is already queued and a read could wait forever.
    incoming.message = dbus_connection_pop_message(bus.connection);
    if (incoming.message == nullptr) {
      if (!dbus_connection_read_write(bus.connection, -1)) return unavailable();
      continue;
    }
    // Other messages, such as the bus's own NameAcquired signal, are dropped. The path is compared
    // as well because the rule for the predicted path stays active after a switch to the portal's
    // handle.
    if (dbus_message_is_signal(incoming.message, request_interface.c_str(), "Response") &&
        dbus_message_has_path(incoming.message, request_path.c_str())) {
      return response_result(incoming.message);
    }
  }
}

}  // namespace sim_shell::platform::file_dialog
