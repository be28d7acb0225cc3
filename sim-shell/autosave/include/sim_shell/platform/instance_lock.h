#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "sim_core/expected.h"

// One window per user's data: an exclusive lock on a file beside the autosave, held for
// the life of the process, so that two windows never write the same autosave whatever
// the control socket does.
namespace sim_shell::platform {

inline constexpr std::string_view kInstanceLockFileName = "kelvari.lock";

struct InstanceLockError {
  enum class Kind : uint8_t {
    HeldByAnother = 0,  // another process holds it: a Kelvari owns this data directory
    Failed = 1,         // the lock file cannot be made or locked; `message` says why
  };
  Kind kind = Kind::Failed;
  std::string message;
};

class InstanceLock {
 public:
  // Takes the lock on `path` (creating it and its directory) without waiting.
  static sim_core::Expected<InstanceLock, InstanceLockError> acquire(const std::filesystem::path& path);
  ~InstanceLock();
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The lock file for the autosave at `autosave_primary`: "kelvari.lock" beside it.
std::filesystem::path instance_lock_path(const std::filesystem::path& autosave_primary);

}  // namespace sim_shell::platform
