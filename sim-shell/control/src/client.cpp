#include "sim_shell/control/client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "unix_socket.h"

namespace sim_shell::control {
namespace {

using Clock = std::chrono::steady_clock;
using sim_core::Unexpected;

// An answer is one short line; anything longer is not one of ours.
constexpr std::size_t kMaxAnswerBytes = 65536;

Unexpected<ClientError> failed(std::string message) {
  return Unexpected{ClientError{ClientError::Kind::Failed, std::move(message)}};
}

// Waits until `fd` is ready for `events` or the deadline passes; false on timeout.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd watched{fd, events, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // the next call reports the error
  }
}

}  // namespace

sim_core::Expected<std::string, ClientError> send_control_request(const std::filesystem::path& path,
                                                                  std::string_view request,
                                                                  std::chrono::milliseconds timeout) {
  auto address = unix_address(path);
  if (!address) return failed(address.error());
  const auto deadline = Clock::now() + timeout;
  auto connected = connect_unix(*address, deadline);
  if (!connected) {
    const int error = connected.error();
    if (error == ENOENT || error == ECONNREFUSED) {
      return Unexpected{ClientError{ClientError::Kind::NoInstance, "nothing listens on " + path.string()}};
    }
    if (error == ETIMEDOUT) return failed("Kelvari did not take the connection in time");
    return failed(system_error_text("cannot connect to " + path.string(), error));
  }
  const int fd = connected->get();
  // Whoever listens must be us: a request may carry a whole lesson or a board's path, and
  // its answer decides what the user is told.
  const std::optional<uid_t> owner = peer_uid(fd);
  if (!owner) return failed(system_error_text("cannot tell who listens on " + path.string(), errno));
  if (*owner != ::getuid()) {
    return failed(path.string() + " is served by another user (uid " + std::to_string(*owner) + "); nothing was sent");
  }

  const std::string line = std::string(request) + "\n";
  std::size_t sent = 0;
  while (sent < line.size()) {
    if (!wait_for(fd, POLLOUT, deadline)) return failed("Kelvari did not take the request in time");
    const ssize_t written = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      // The server may have answered and closed early (a refusal): read what it said.
      if (errno == EPIPE || errno == ECONNRESET) break;
      return failed(system_error_text("cannot send the request", errno));
    }
    sent += static_cast<std::size_t>(written);
  }
  ::shutdown(fd, SHUT_WR);

  std::string answer;
  char buffer[4096];
  for (;;) {
    if (!wait_for(fd, POLLIN, deadline)) return failed("Kelvari did not answer in time");
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      if (errno == ECONNRESET && !answer.empty()) break;
      return failed(system_error_text("cannot read the answer", errno));
    }
    if (got == 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
    if (answer.find('\n') != std::string::npos) break;
    if (answer.size() > kMaxAnswerBytes) return failed("the answer is too long");
  }
  const std::size_t end = answer.find('\n');
  if (end != std::string::npos) answer.resize(end);
  if (answer.empty()) return failed("Kelvari closed the connection without an answer");
  return answer;
}

}  // namespace sim_shell::control
