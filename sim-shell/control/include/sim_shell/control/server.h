#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "sim_core/expected.h"
#include "sim_shell/control/request.h"
#include "sim_shell/control/socket.h"

// Serves the control socket on its own thread, many connections at once: checks each
// peer's user id, reads one request per connection within its deadline (so clients that
// send nothing never hold up another), checks it, hands it on and answers one line, "ok"
// or "error: <reason>". A refused request changes nothing and is logged at WARN.
namespace sim_shell::control {

inline constexpr std::chrono::milliseconds kRequestDeadline{5000};

struct ServerOptions {
  // Only peers running as this user are served (the program passes its own).
  uid_t expected_uid = 0;
  // For the whole request, from the connection's acceptance to its last byte.
  std::chrono::milliseconds deadline = kRequestDeadline;
};

// Called on the server's thread for each accepted request; false when it could not be
// delivered (the program is shutting down).
using RequestSink = std::function<bool(ControlRequest request)>;

class ControlServer {
 public:
  // Starts serving `listener`. Fails only when the thread's wake-up pipe cannot be made.
  static sim_core::Expected<std::unique_ptr<ControlServer>, std::string> start(ControlListener listener,
                                                                               ServerOptions options, RequestSink sink);
  // Stops the thread (a request in progress is dropped), then closes and removes the socket.
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  struct State;

 private:
  explicit ControlServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace sim_shell::control
