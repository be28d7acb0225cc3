/*
 * Stages a file's text in a temporary beside the target, flushes it, renames it over the target
 * and then flushes the directory. Both write overloads end in the one taking a source, and the
 * path helpers choose the temporary's name and the directory to flush. The temporary's name is
 * fixed for a given target and no lock is taken here, so callers must keep two writes to one path
 * from overlapping.
 */
#include "sim_shell/platform/atomic_json.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "sim_shell/platform/posix_file.h"

namespace sim_shell::platform {
namespace {

namespace fs = std::filesystem;

// "a/b/" names "b" like "a/b" does; a root stays a root.
fs::path without_trailing_separators(const fs::path& path) {
  fs::path trimmed = path;
  while (trimmed.has_relative_path() && !trimmed.has_filename()) trimmed = trimmed.parent_path();
  return trimmed;
}

bool has_usable_name(const fs::path& trimmed) {
  const fs::path name = trimmed.filename();
  return !name.empty() && name != "." && name != "..";
}

}  // namespace

fs::path sibling_with_suffix(const fs::path& path, std::string_view fallback_name, std::string_view suffix) {
  const fs::path trimmed = without_trailing_separators(path);
  // With ".tmp", "a/b/" is trimmed to "a/b" and gives "a/b.tmp", while "a/.." has no usable name
  // and gives "a/../" plus the fallback name and suffix.
  if (has_usable_name(trimmed)) return trimmed.parent_path() / (trimmed.filename().string() + std::string(suffix));
  return path / (std::string(fallback_name) + std::string(suffix));
}

fs::path parent_directory(const fs::path& path) {
  const fs::path trimmed = without_trailing_separators(path);
  if (!trimmed.has_relative_path()) return {};
  return trimmed.parent_path();
}

WriteResult write_json_atomically(const fs::path& path, std::string_view text, std::string_view label) {
  return write_json_atomically(
      path, [text](const TextSink& sink) { sink(text); }, label);
}

WriteResult write_json_atomically(const fs::path& path, const TextSource& source, std::string_view label) {
  const fs::path temp = sibling_with_suffix(path, "data.json", ".tmp");
  auto temp_failure = [&](std::string_view step, const std::string& reason) {
    return sim_core::Unexpected{std::string(label) + " temp " + std::string(step) + " failed (" + temp.string() +
                                "): " + reason};
  };

  // O_TRUNC empties a temporary left behind by an interrupted run, so its old bytes cannot trail a
  // shorter text.
  const int fd = posix::open_retrying(temp, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return temp_failure("open", posix::error_text(errno));
  // A half-written temporary is of no use to anyone: it goes with the failure.
  auto abandon = [&](std::string_view step, const std::string& reason) {
    posix::close_fd(fd);
    ::unlink(temp.c_str());
    return temp_failure(step, reason);
  };

  std::optional<std::string> write_error;
  source([&](std::string_view piece) {
    // A source may ignore the false it gets, as the whole-text overload does. Later pieces are
    // then refused unwritten, and the first error is kept for the check after the source returns.
    if (write_error) return false;
    if (WriteResult written = posix::write_all(fd, piece); !written) write_error = std::move(written).error();
    return !write_error;
  });
  if (write_error) return abandon("write", *write_error);
  // fsync covers the data and the metadata (size) the rename makes visible.
  if (const int error = posix::sync_fd(fd); error != 0) return abandon("sync", posix::error_text(error));
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    // Saved first because unlink and close can overwrite errno.
    const int error = errno;
    ::unlink(temp.c_str());
    posix::close_fd(fd);
    return sim_core::Unexpected{std::string(label) + " atomic replace failed (" + temp.string() + " -> " +
                                path.string() + "): " + posix::error_text(error)};
  }
  // The data is already on the device; a late close error says nothing new.
  posix::close_fd(fd);
  sync_parent_directory(path);
  return std::monostate{};
}

void sync_parent_directory(const fs::path& path) {
  fs::path directory = parent_directory(path);
  // A bare "data.json" has no directory part, so its entry lives in the working directory.
  if (directory.empty()) directory = ".";
  const int fd = posix::open_retrying(directory, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  posix::sync_fd(fd);
  posix::close_fd(fd);
}

}  // namespace sim_shell::platform
