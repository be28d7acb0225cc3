#include "sim_shell/control/socket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>

#include "sim_core/log.h"
#include "unix_socket.h"

namespace sim_shell::control {
namespace {

using sim_core::Unexpected;

constexpr std::string_view kLockName = "control.lock";
constexpr int kListenBacklog = 8;
// Another instance holds the lock only while it claims the socket, a moment.
constexpr std::chrono::milliseconds kLockWait{2000};
// A live instance accepts at once; a listener that does not is treated as a failure.
constexpr std::chrono::milliseconds kProbeTimeout{2000};

// The runtime directory itself must be ours and closed to others' writes, as OpenSSH and
// systemd demand: whoever may write there can move our directory aside and listen in
// its place. A missing one is left to the mkdir below to report.
std::optional<std::string> check_runtime_directory(const std::filesystem::path& directory) {
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return system_error_text("cannot inspect " + directory.string(), errno);
  }
  if (!S_ISDIR(status.st_mode)) return directory.string() + " is not a directory";
  if (status.st_uid != ::geteuid()) {
    return "the runtime directory " + directory.string() + " belongs to another user (uid " +
           std::to_string(status.st_uid) + ")";
  }
  if ((status.st_mode & 022) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return "the runtime directory " + directory.string() + " may be written by other users (mode " + mode + ")";
  }
  return std::nullopt;
}

// The socket's directory, created for us alone, or an existing one that is ours alone.
std::optional<std::string> prepare_directory(const std::filesystem::path& directory) {
  if (::mkdir(directory.c_str(), 0700) == 0) {
    // The umask may have taken bits away; the mode must be exactly this.
    if (::chmod(directory.c_str(), 0700) != 0)
      return system_error_text("cannot set the mode of " + directory.string(), errno);
    return std::nullopt;
  }
  if (errno != EEXIST) return system_error_text("cannot create " + directory.string(), errno);
  struct stat status {};
  if (::lstat(directory.c_str(), &status) != 0) return system_error_text("cannot inspect " + directory.string(), errno);
  if (!S_ISDIR(status.st_mode)) return directory.string() + " is not a directory";
  if (status.st_uid != ::geteuid()) return directory.string() + " belongs to another user";
  if ((status.st_mode & 077) != 0) return directory.string() + " may be entered by other users (its mode is not 0700)";
  return std::nullopt;
}

// Serialises claims of two instances started at once, so that neither removes the
// socket the other has just bound.
sim_core::Expected<UniqueFd, std::string> lock_directory(const std::filesystem::path& directory) {
  const std::filesystem::path path = directory / kLockName;
  UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return Unexpected{system_error_text("cannot open " + path.string(), errno)};
  const auto give_up = std::chrono::steady_clock::now() + kLockWait;
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR)
      return Unexpected{system_error_text("cannot lock " + path.string(), errno)};
    if (std::chrono::steady_clock::now() >= give_up)
      return Unexpected{path.string() + " stays locked by another process"};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return lock;
}

}  // namespace

sim_core::Expected<std::filesystem::path, std::string> control_socket_path(const platform::EnvLookup& env) {
  const std::optional<std::string> runtime_dir = env("XDG_RUNTIME_DIR");
  if (!runtime_dir || runtime_dir->empty()) return Unexpected{std::string("XDG_RUNTIME_DIR is not set")};
  const std::filesystem::path base(*runtime_dir);
  if (!base.is_absolute()) return Unexpected{"XDG_RUNTIME_DIR is not an absolute path: " + *runtime_dir};
  return base / kSocketDirectoryName / kSocketName;
}

ControlListener::ControlListener(int fd, std::filesystem::path path, dev_t device, ino_t inode)
    : fd_(fd), path_(std::move(path)), device_(device), inode_(inode) {}

ControlListener::ControlListener(ControlListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), device_(other.device_), inode_(other.inode_) {}

ControlListener::~ControlListener() {
  if (fd_ < 0) return;
  ::close(fd_);
  // Only our own socket file goes; one that replaced it belongs to someone else.
  struct stat status {};
  if (::lstat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_) {
    ::unlink(path_.c_str());
  }
}

sim_core::Expected<ClaimOutcome, std::string> claim_control_socket(const std::filesystem::path& path) {
  auto address = unix_address(path);
  if (!address) return Unexpected{address.error()};
  if (auto problem = check_runtime_directory(path.parent_path().parent_path())) return Unexpected{*problem};
  if (auto problem = prepare_directory(path.parent_path())) return Unexpected{*problem};
  auto lock = lock_directory(path.parent_path());
  if (!lock) return Unexpected{lock.error()};

  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) {
    if (!S_ISSOCK(status.st_mode)) return Unexpected{path.string() + " exists and is not a socket"};
    auto probe = connect_unix(*address, std::chrono::steady_clock::now() + kProbeTimeout);
    if (probe) {
      // In a directory that is ours alone only we can have bound it; checked all the same.
      if (auto owner = peer_uid(probe->get()); !owner || *owner != ::geteuid()) {
        return Unexpected{path.string() + " is served by another user"};
      }
      return ClaimOutcome{AlreadyRunning{path}};
    }
    if (probe.error() != ECONNREFUSED) {
      return Unexpected{system_error_text("cannot connect to " + path.string(), probe.error())};
    }
    // Nobody listens: an instance that is gone left it behind.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      return Unexpected{system_error_text("cannot remove the stale socket " + path.string(), errno)};
    }
  } else if (errno != ENOENT) {
    return Unexpected{system_error_text("cannot inspect " + path.string(), errno)};
  }

  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return Unexpected{system_error_text("cannot create a socket", errno)};
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return Unexpected{system_error_text("cannot bind " + path.string(), errno)};
  }
  // From here on the file is ours: a failure below removes it again.
  struct stat bound {};
  if (::lstat(path.c_str(), &bound) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    return Unexpected{system_error_text("cannot inspect " + path.string(), error)};
  }
  ControlListener listener(fd.release(), path, bound.st_dev, bound.st_ino);
  if (::chmod(path.c_str(), 0600) != 0)
    return Unexpected{system_error_text("cannot set the mode of " + path.string(), errno)};
  if (::listen(listener.fd(), kListenBacklog) != 0)
    return Unexpected{system_error_text("cannot listen on " + path.string(), errno)};
  return ClaimOutcome{std::move(listener)};
}

std::optional<ClaimOutcome> open_control_socket(const platform::EnvLookup& env) {
  const auto path = control_socket_path(env);
  if (!path) {
    // A session without a runtime directory is ordinary (a plain terminal login); a
    // runtime directory we cannot use is not.
    const std::optional<std::string> runtime_dir = env("XDG_RUNTIME_DIR");
    const bool unset = !runtime_dir || runtime_dir->empty();
    sim_core::log::write({unset ? sim_core::log::Level::Info : sim_core::log::Level::Warn,
                          kLogTarget,
                          "control socket disabled: " + path.error(),
                          {}});
    return std::nullopt;
  }
  auto claimed = claim_control_socket(*path);
  if (!claimed) {
    sim_core::log::warn(kLogTarget, "control socket disabled: " + claimed.error());
    return std::nullopt;
  }
  return std::move(*claimed);
}

}  // namespace sim_shell::control
