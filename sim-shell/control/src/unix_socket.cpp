/*
 * Wraps local stream sockets for callers that want failures as values: a path becomes an address,
 * an address becomes a connected descriptor, and that descriptor yields the peer's user id. The
 * claim code runs them in that order. An early return in connect_unix closes the socket through
 * UniqueFd, and a success moves it out to the caller.
 */
#include "unix_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace sim_shell::control {

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

sim_core::Expected<sockaddr_un, std::string> unix_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The zeroed address supplies the terminating NUL, so one byte stays free: with Linux's 108-byte
  // sun_path, 107 bytes fit and 108 do not.
  if (text.empty() || text.size() >= sizeof address.sun_path) {
    return sim_core::Unexpected{"socket path is too long (" + std::to_string(text.size()) + " bytes, at most " +
                                std::to_string(sizeof address.sun_path - 1) + "): " + text};
  }
  std::memcpy(address.sun_path, text.data(), text.size());
  return address;
}

sim_core::Expected<UniqueFd, int> connect_unix(const sockaddr_un& address,
                                               std::chrono::steady_clock::time_point deadline) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return sim_core::Unexpected{errno};
  for (;;) {
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    const int error = errno;
    if (error == EINTR) continue;
    // A local stream socket whose listener's queue is full refuses a non-blocking connect
    // with EAGAIN rather than waiting: try again until the deadline.
    if (error != EAGAIN && error != EINPROGRESS) return sim_core::Unexpected{error};
    if (error == EINPROGRESS) {
      // Rounded up, so 0.4 ms left polls for 1 ms instead of 0.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd watched{fd.get(), POLLOUT, 0};
      if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
        return sim_core::Unexpected{ETIMEDOUT};
      }
      // POLLOUT only says the attempt has ended; SO_ERROR says how.
      int result = 0;
      socklen_t size = sizeof result;
      if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &result, &size) != 0) return sim_core::Unexpected{errno};
      if (result != 0) return sim_core::Unexpected{result};
      return fd;
    }
    // Tested after the attempt, so even an expired deadline gets one connect.
    if (std::chrono::steady_clock::now() >= deadline) return sim_core::Unexpected{ETIMEDOUT};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<uid_t> peer_uid(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
  return peer.uid;
}

std::string system_error_text(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace sim_shell::control
