#pragma once

// Thin wrappers over the POSIX file calls the autosave files need: retried on EINTR,
// short writes continued, failures turned into the system's reason text.

#include <filesystem>
#include <string>
#include <string_view>

#include "sim_shell/platform/atomic_json.h"

namespace sim_shell::platform::posix {

// The system's text for an errno value ("No such file or directory").
std::string error_text(int error);

// Writes all of `data` to `fd`; the error is the reason text alone.
WriteResult write_all(int fd, std::string_view data);

// open(2) with O_CLOEXEC added, retried when interrupted; the descriptor or -1 (errno set).
int open_retrying(const std::filesystem::path& path, int flags, unsigned mode = 0);

// fsync, retried when interrupted; 0 or the errno value.
int sync_fd(int fd);

// close, never retried (the descriptor is gone either way on Linux); 0 or errno.
int close_fd(int fd);

// Copies a regular file's bytes over `to`, creating or truncating it, and flushes the copy
// to the device; the error is the
// reason text alone. A source that is not a regular file fails before `to` is touched.
WriteResult copy_file_contents(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace sim_shell::platform::posix
