#include "sim_shell/platform/autosave_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "sim_shell/platform/posix_file.h"

namespace sim_shell::platform {

namespace fs = std::filesystem;

std::mutex NATIVE_AUTOSAVE_SAVE_LOCK;

fs::path autosave_backup_path(const fs::path& path) { return sibling_with_suffix(path, kAutosaveFileName, ".bak"); }

fs::path autosave_staging_path(const fs::path& path) { return sibling_with_suffix(path, kAutosaveFileName, ".tmp"); }

WriteResult save_board_autosave(const fs::path& primary, std::string_view text) {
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

  // Copied straight over the backup: a copy cut off half-way leaves a damaged backup
  // only while the primary, untouched until the final rename, is still complete.
  struct stat info {};
  if (::stat(primary.c_str(), &info) == 0) {
    if (WriteResult copied = posix::copy_file_contents(primary, backup); !copied) {
      return sim_core::Unexpected{"autosave backup copy failed (" + primary.string() + " -> " + backup.string() +
                                  "): " + copied.error()};
    }
  }

  if (WriteResult written = write_json_atomically(staging, text, "autosave"); !written) return written;

  if (::rename(staging.c_str(), primary.c_str()) != 0) {
    const int error = errno;
    ::unlink(staging.c_str());
    return sim_core::Unexpected{"autosave atomic replace failed (" + staging.string() + " -> " + primary.string() +
                                "): " + posix::error_text(error)};
  }
  sync_parent_directory(primary);
  return std::monostate{};
}

}  // namespace sim_shell::platform
