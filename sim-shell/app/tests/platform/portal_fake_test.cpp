// The portal client against a stand-in portal on a private session bus: a real
// dbus-daemon and a service that owns org.freedesktop.portal.Desktop and answers the
// file chooser calls the way the desktop portal does.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "scratch_dir.h"
#include "sim_shell/platform/file_dialog_portal.h"

// POSIX leaves it to the program to declare environ; posix_spawnp needs it because the child's
// environment is passed explicitly.
extern char** environ;

namespace sim_shell::platform::file_dialog {
namespace {

namespace fs = std::filesystem;
using Outcome = BackendResult::Outcome;

// A private dbus-daemon listening on a socket in `dir`.
class PrivateBus {
 public:
  // Spawns the daemon and then polls for its socket file, 100 times 50 ms, so about 5 s at most.
  // After a timeout or a failed spawn the object still exists; callers check running() before they
  // use the address.
  explicit PrivateBus(const fs::path& dir) : socket_(dir / "bus") {
    address_ = "unix:path=" + socket_.string();
    const std::string address_arg = "--address=" + address_;
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", address_arg.c_str(), nullptr};
    // With --nofork the daemon stays the direct child, so pid_ is the process to signal and reap
    // later. A failed spawn leaves the pid unspecified, hence the reset to -1 that running() and
    // the destructor test for.
    if (::posix_spawnp(&pid_, "dbus-daemon", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    for (int i = 0; i < 100 && pid_ > 0 && !fs::exists(socket_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~PrivateBus() {
    // This guard matters: kill with a pid of -1 would signal every process the user is allowed to
    // signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Reaping the child avoids a zombie and ensures the daemon has ended before the scratch
    // directory that holds its socket goes away.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool running() const { return pid_ > 0 && fs::exists(socket_); }
  const std::string& address() const { return address_; }

 private:
  fs::path socket_;
  std::string address_;
  pid_t pid_ = -1;
};

// Owns the portal's name and answers every OpenFile and SaveFile with the response and
// URI set by `answer_with`. Records the method and options of the last call.
class FakePortal {
 public:
  // Connects, registers, claims the name, and starts the serving thread if all three worked. A
  // failed step leaves owns_name_ false, which ready() reports.
  explicit FakePortal(const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    // A connection opened this way has not yet introduced itself to the bus, so dbus_bus_register
    // has to follow before a name can be requested. Being private, it must also be closed by its
    // owner before the last unref.
    connection_ = dbus_connection_open_private(address.c_str(), &error);
    if (connection_ != nullptr && dbus_bus_register(connection_, &error)) {
      // Without queueing, a name that is already taken gives an immediate refusal instead of a
      // place in line, so success means the name is held now.
      owns_name_ = dbus_bus_request_name(connection_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                         &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }
    dbus_error_free(&error);
    if (owns_name_) thread_ = std::thread([this] { serve(); });
  }
  ~FakePortal() {
    // The thread is joined before the connection is closed because serve() is still using it. If
    // the name was not obtained no thread was started, and joinable() covers that case.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (connection_ != nullptr) {
      dbus_connection_close(connection_);
      dbus_connection_unref(connection_);
    }
  }
  bool ready() const { return owns_name_; }

  void answer_with(uint32_t response, std::string uri) {
    const std::lock_guard lock(mutex_);
    response_ = response;
    uri_ = std::move(uri);
  }
  struct Call {
    std::string method;
    std::string handle_token;
    std::string current_name;
  };
  Call last_call() {
    const std::lock_guard lock(mutex_);
    return call_;
  }

 private:
  // Runs on thread_. The 50 ms limit on each read bounds how long a stop request can go unnoticed;
  // the inner loop then empties the queue, since one read may bring in several messages.
  void serve() {
    while (!stop_) {
      dbus_connection_read_write(connection_, 50);
      while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
        // The bus also sends messages of its own, such as the NameAcquired signal, and these are
        // dropped without an answer.
        if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL &&
            std::string_view(dbus_message_get_interface(message)) == "org.freedesktop.portal.FileChooser") {
          answer(message);
        }
        dbus_message_unref(message);
      }
    }
  }

  void answer(DBusMessage* call) {
    // Held until the signal has been flushed, so a last_call() made as soon as the client has its
    // answer waits for a complete record.
    const std::lock_guard lock(mutex_);
    // Starting from a fresh Call clears both option strings, so a name from an earlier SaveFile
    // cannot show up in a later OpenFile.
    call_ = Call{dbus_message_get_member(call), {}, {}};
    DBusMessageIter args;
    DBusMessageIter dict;
    dbus_message_iter_init(call, &args);
    // Both file chooser methods take a parent window, a title and then the options dictionary; the
    // two steps skip to the third argument.
    dbus_message_iter_next(&args);
    dbus_message_iter_next(&args);
    dbus_message_iter_recurse(&args, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
      DBusMessageIter entry;
      DBusMessageIter variant;
      const char* key = nullptr;
      dbus_message_iter_recurse(&dict, &entry);
      dbus_message_iter_get_basic(&entry, &key);
      dbus_message_iter_next(&entry);
      dbus_message_iter_recurse(&entry, &variant);
      // Options that are not strings, such as the filters, are passed over: get_basic may be used
      // on basic types but not on containers.
      if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_STRING) continue;
      const char* value = nullptr;
      dbus_message_iter_get_basic(&variant, &value);
      // The text behind value belongs to the message; assigning it to a std::string copies it, so
      // the record outlives the call message.
      if (std::string_view(key) == "handle_token") call_.handle_token = value;
      if (std::string_view(key) == "current_name") call_.current_name = value;
    }
    // The request path is derived from the caller's bus name and its own token. The reply carries
    // it and the signal is sent from it, so the two must be the same string.
    const std::string handle = portal_request_path(dbus_message_get_sender(call), call_.handle_token);

    DBusMessage* reply = dbus_message_new_method_return(call);
    const char* handle_text = handle.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle_text, DBUS_TYPE_INVALID);
    dbus_connection_send(connection_, reply, nullptr);
    dbus_message_unref(reply);

    // The Response signal, as the portal sends it once the dialog closes.
    DBusMessage* signal = dbus_message_new_signal(handle.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter out;
    DBusMessageIter results;
    DBusMessageIter entry;
    DBusMessageIter variant;
    DBusMessageIter uris;
    dbus_message_iter_init_append(signal, &out);
    const dbus_uint32_t response = response_;
    dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &response);
    // The results are nested as an array of entries, each a string key and a variant, here holding
    // an array of strings. Containers have to be closed innermost first.
    dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
    const char* key = "uris";
    // The URI is sent whatever the response code is, which lets the test check that a cancelled
    // dialog's URI is ignored.
    const char* uri = uri_.c_str();
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
    dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri);
    dbus_message_iter_close_container(&variant, &uris);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&results, &entry);
    dbus_message_iter_close_container(&out, &results);
    dbus_connection_send(connection_, signal, nullptr);
    dbus_connection_flush(connection_);
    dbus_message_unref(signal);
  }

  DBusConnection* connection_ = nullptr;
  bool owns_name_ = false;
  std::mutex mutex_;
  uint32_t response_ = 0;
  std::string uri_;
  Call call_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The address is captured by value, so the lookup does not depend on the caller's string. Other
// variables read as unset, which keeps the developer's real session out of the test.
EnvLookup bus_env(const std::string& address) {
  return [address](std::string_view name) -> std::optional<std::string> {
    if (name == "DBUS_SESSION_BUS_ADDRESS") return address;
    return std::nullopt;
  };
}

DialogRequest board_request(std::optional<std::string> initial_name) {
  return DialogRequest{{FileFilter{"JSON", {"json"}}}, std::move(initial_name)};
}

TEST(PortalOnAPrivateBus, AnswersComeBackAsPathsOrCancels) {
  // Declaration order is teardown order in reverse: the portal disconnects first, then the daemon
  // ends, then the directory is removed.
  testing::ScratchDir scratch;
  PrivateBus bus(scratch.path());
  if (!bus.running()) GTEST_SKIP() << "dbus-daemon could not be started";

  // Nobody owns the portal's name yet: unavailable, so the helpers are tried.
  EXPECT_EQ(show_portal_dialog(DialogKind::Open, board_request(std::nullopt), bus_env(bus.address())).outcome,
            Outcome::Unavailable);

  FakePortal portal(bus.address());
  ASSERT_TRUE(portal.ready());
  // The escapes check the decoding: %20 becomes a space, and %C3%B6 becomes the two UTF-8 bytes C3
  // B6 in the expected path.
  portal.answer_with(0, "file:///home/u/my%20boards/b%C3%B6rd.json");
  const BackendResult saved = show_portal_dialog(DialogKind::Save, board_request("board.json"), bus_env(bus.address()));
  EXPECT_EQ(saved, (BackendResult{Outcome::Chosen, "/home/u/my boards/b\xC3\xB6rd.json"}));
  FakePortal::Call call = portal.last_call();
  EXPECT_EQ(call.method, "SaveFile");
  EXPECT_EQ(call.current_name, "board.json");
  EXPECT_FALSE(call.handle_token.empty());

  // 1: cancelled by the user; 2: ended some other way.
  for (const uint32_t response : {1u, 2u}) {
    portal.answer_with(response, "file:///home/u/ignored.json");
    EXPECT_EQ(show_portal_dialog(DialogKind::Open, board_request(std::nullopt), bus_env(bus.address())).outcome,
              Outcome::Cancelled)
        << response;
    call = portal.last_call();
    EXPECT_EQ(call.method, "OpenFile");
    EXPECT_EQ(call.current_name, "");
  }
}

}  // namespace
}  // namespace sim_shell::platform::file_dialog
