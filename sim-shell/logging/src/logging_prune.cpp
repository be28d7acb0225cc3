#include <algorithm>
#include <limits>

#include "sim_shell/runtime/logging.h"

namespace sim_shell::runtime::logging {

namespace {

struct LogFileEntry {
  std::filesystem::path path;
  uint64_t size = 0;
};

bool is_log_file_name(const std::filesystem::path& path) {
  return path.filename().string().starts_with("sim-shell") && path.extension() == ".log";
}

uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace

sim_core::Expected<std::monostate, std::error_code> prune_log_files(const std::filesystem::path& directory,
                                                                    uint64_t max_files, uint64_t max_total_bytes,
                                                                    const std::optional<std::filesystem::path>& keep) {
  namespace fs = std::filesystem;
  if (directory.empty()) return sim_core::Unexpected{std::make_error_code(std::errc::invalid_argument)};

  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) return sim_core::Unexpected{error};

  // An entry that cannot be looked at (vanished, no permission, a path too long to stat)
  // is passed over. A failed read of the directory itself leaves nothing further to list;
  // the files listed so far are still pruned.
  std::vector<LogFileEntry> files;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const fs::directory_entry& entry = *it;
    std::error_code entry_error;
    // symlink_status: a link is judged as a link, never by what it points to.
    const fs::file_status status = entry.symlink_status(entry_error);
    if (entry_error || fs::is_directory(status) || fs::is_symlink(status)) continue;
    if (!is_log_file_name(entry.path())) continue;
    const uint64_t size = entry.file_size(entry_error);
    if (entry_error) continue;
    files.push_back(LogFileEntry{entry.path(), size});
  }

  // File names embed the start time, so descending path order puts the newest first.
  std::sort(files.begin(), files.end(),
            [](const LogFileEntry& a, const LogFileEntry& b) { return a.path.compare(b.path) > 0; });

  const auto is_keep = [&](const fs::path& path) { return keep && path.compare(*keep) == 0; };
  uint64_t kept_count = 0;
  uint64_t kept_bytes = 0;
  for (const LogFileEntry& file : files) {
    if (is_keep(file.path)) {
      kept_count = 1;
      kept_bytes = file.size;
      break;
    }
  }

  for (const LogFileEntry& file : files) {
    if (is_keep(file.path)) continue;
    if (kept_count >= max_files || saturating_add(kept_bytes, file.size) > max_total_bytes) {
      std::error_code ignored;
      fs::remove(file.path, ignored);
    } else {
      kept_count += 1;
      kept_bytes = saturating_add(kept_bytes, file.size);
    }
  }
  return std::monostate{};
}

}  // namespace sim_shell::runtime::logging
