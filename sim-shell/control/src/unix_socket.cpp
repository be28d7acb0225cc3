#include "unix_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim_shell::control {

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

sim_core::Expected<sockaddr_un, std::string> unix_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.empty() || text.size() >= sizeof address.sun_path) {
    return sim_core::Unexpected{"socket path is too long (" + std::to_string(text.size()) + " bytes, at most " +
                                std::to_string(sizeof address.sun_path - 1) + "): " + text};
  }
  std::memcpy(address.sun_path, text.data(), text.size());
  return address;
}

sim_core::Expected<UniqueFd, int> connect_unix(const sockaddr_un& address) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return sim_core::Unexpected{errno};
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return sim_core::Unexpected{errno};
  }
  return fd;
}

std::string system_error_text(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace sim_shell::control
