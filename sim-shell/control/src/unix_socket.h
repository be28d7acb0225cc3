#pragma once

#include <sys/un.h>

#include <filesystem>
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

// A stream socket connected to `path`; the failure is the errno of socket or connect.
sim_core::Expected<UniqueFd, int> connect_unix(const sockaddr_un& address);

// "what: strerror(error)".
std::string system_error_text(const std::string& what, int error);

}  // namespace sim_shell::control
