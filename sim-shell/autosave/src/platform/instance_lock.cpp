/*
 * Turns an exclusive flock on a file into an object that owns the descriptor, so the lock lasts as
 * long as the object does. Acquiring never waits: a second attempt on the same file, even from
 * this process, ends in HeldByAnother, while other failures become Failed with the system's text.
 * Release closes the descriptor and leaves the file on disk.
 */
#include "sim_shell/platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "sim_shell/platform/atomic_json.h"

namespace sim_shell::platform {

namespace fs = std::filesystem;

sim_core::Expected<InstanceLock, InstanceLockError> InstanceLock::acquire(const fs::path& path) {
  auto failed = [&](const std::string& what, int error) {
    return sim_core::Unexpected{
        InstanceLockError{InstanceLockError::Kind::Failed, what + " " + path.string() + ": " + std::strerror(error)}};
  };
  if (const fs::path directory = parent_directory(path); !directory.empty()) {
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) return failed("cannot create the directory of", error.value());
  }
  // A flock stays held while a copy of its descriptor is open, so O_CLOEXEC keeps a program
  // started from here from holding the lock on.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return failed("cannot open", errno);
  // flock, not fcntl locks: it belongs to this descriptor alone and goes with the process.
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    // Saved first because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      return sim_core::Unexpected{
          InstanceLockError{InstanceLockError::Kind::HeldByAnother, path.string() + " is held by another Kelvari"}};
    }
    return failed("cannot lock", error);
  }
  return InstanceLock(fd);
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // With -1 left behind, the moved-from object closes nothing and the lock keeps one owner.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

fs::path instance_lock_path(const fs::path& autosave_primary) {
  return parent_directory(autosave_primary) / kInstanceLockFileName;
}

}  // namespace sim_shell::platform
