#include "sim_shell/platform/autosave_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "sim_shell/platform/posix_file.h"

namespace sim_shell::platform {
namespace {

namespace fs = std::filesystem;

// What tells one file at a path from another, or from itself changed.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

std::optional<FileIdentity> identity_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// The primary this process last wrote, or read whole and parsed: the only file a save
// moves into the backup. Guarded by NATIVE_AUTOSAVE_SAVE_LOCK.
struct TrustedPrimary {
  fs::path path;
  FileIdentity identity;
};
std::optional<TrustedPrimary> trusted_primary;

bool is_trusted(const fs::path& primary) {
  if (!trusted_primary || trusted_primary->path != primary) return false;
  const std::optional<FileIdentity> now = identity_of(primary);
  return now && *now == trusted_primary->identity;
}

void trust(const fs::path& primary) {
  if (const std::optional<FileIdentity> identity = identity_of(primary)) {
    trusted_primary = TrustedPrimary{primary, *identity};
  } else {
    trusted_primary.reset();
  }
}

// Makes the backup the file the primary is now, without ever leaving a partial backup:
// a hard link (no data copied, so it works on a full disk) or else a copy, either made
// under a temporary name and renamed over the backup.
WriteResult rotate_into_backup(const fs::path& primary, const fs::path& backup) {
  const fs::path temporary = sibling_with_suffix(backup, kAutosaveFileName, ".tmp");
  ::unlink(temporary.c_str());
  if (::link(primary.c_str(), temporary.c_str()) != 0) {
    if (WriteResult copied = posix::copy_file_contents(primary, temporary); !copied) {
      ::unlink(temporary.c_str());
      return copied;
    }
  }
  if (::rename(temporary.c_str(), backup.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return sim_core::Unexpected{posix::error_text(error)};
  }
  return std::monostate{};
}

}  // namespace

std::mutex NATIVE_AUTOSAVE_SAVE_LOCK;

fs::path autosave_backup_path(const fs::path& path) { return sibling_with_suffix(path, kAutosaveFileName, ".bak"); }

fs::path autosave_staging_path(const fs::path& path) { return sibling_with_suffix(path, kAutosaveFileName, ".tmp"); }

void trust_autosave_primary(const fs::path& primary) {
  const std::lock_guard lock(NATIVE_AUTOSAVE_SAVE_LOCK);
  trust(primary);
}

WriteResult save_board_autosave(const fs::path& primary, std::string_view text) {
  return save_board_autosave(primary, [text](const TextSink& sink) { sink(text); });
}

WriteResult save_board_autosave(const fs::path& primary, const TextSource& source) {
  if (const fs::path directory = parent_directory(primary); !directory.empty()) {
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) return sim_core::Unexpected{error.message()};
  }

  // A std::mutex has no poisoned state to report: an exception escaping a save ends the
  // process (saves run on detached threads), so no later save follows a broken one.
  const std::lock_guard lock(NATIVE_AUTOSAVE_SAVE_LOCK);
  const fs::path backup = autosave_backup_path(primary);
  const fs::path staging = autosave_staging_path(primary);

  // The new text is complete on disk before either file is touched: a full disk fails
  // here and leaves the primary and the backup as they were.
  if (WriteResult written = write_json_atomically(staging, source, "autosave"); !written) return written;

  // Only a primary known to be good becomes the backup; a damaged one, or one that
  // someone else put there, is replaced without ever reaching the backup.
  if (is_trusted(primary)) {
    if (WriteResult rotated = rotate_into_backup(primary, backup); !rotated) {
      ::unlink(staging.c_str());
      return sim_core::Unexpected{"autosave backup copy failed (" + primary.string() + " -> " + backup.string() +
                                  "): " + rotated.error()};
    }
  }

  if (::rename(staging.c_str(), primary.c_str()) != 0) {
    const int error = errno;
    ::unlink(staging.c_str());
    return sim_core::Unexpected{"autosave atomic replace failed (" + staging.string() + " -> " + primary.string() +
                                "): " + posix::error_text(error)};
  }
  sync_parent_directory(primary);
  trust(primary);
  return std::monostate{};
}

}  // namespace sim_shell::platform
