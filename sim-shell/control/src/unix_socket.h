#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "sim_core/expected.h"

namespace sim_shell::control {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset();

 private:
  int fd_ = -1;
};

// The socket address of `path`; fails when the path does not fit.
sim_core::Expected<sockaddr_un, std::string> unix_address(const std::filesystem::path& path);

// A stream socket connected to `address` by `deadline`; the failure is the errno of
// socket or connect, ETIMEDOUT when the listener's queue stayed full. The socket is
// left non-blocking.
sim_core::Expected<UniqueFd, int> connect_unix(const sockaddr_un& address,
                                               std::chrono::steady_clock::time_point deadline);

// The user id of the process at the other end of a connected socket.
std::optional<uid_t> peer_uid(int fd);

// "what: strerror(error)".
std::string system_error_text(const std::string& what, int error);

}  // namespace sim_shell::control
