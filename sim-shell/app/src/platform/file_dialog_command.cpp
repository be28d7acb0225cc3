/*
 * Shows a file dialog by running zenity or kdialog as a child process and reading the chosen path
 * from its standard output. The helper is looked up on PATH, given arguments built from the
 * request and spawned with its output on a pipe; its exit status and output then decide the
 * result. The calling thread blocks until the child has ended. Failed set-up and abnormal ends
 * come back as Unavailable, kept apart from a user's cancel so that the caller can try another
 * way.
 */
#include "sim_shell/platform/file_dialog_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace sim_shell::platform::file_dialog {
namespace {

// "*.json *.txt" for one filter's extensions.
std::string glob_list(const FileFilter& filter) {
  std::string globs;
  for (const std::string& extension : filter.extensions) {
    if (!globs.empty()) globs += ' ';
    globs += "*." + extension;
  }
  return globs;
}

std::vector<std::string> zenity_arguments(DialogKind kind, const DialogRequest& request) {
  std::vector<std::string> arguments{"zenity", "--file-selection"};
  if (kind == DialogKind::Save) {
    arguments.emplace_back("--save");
    arguments.emplace_back("--confirm-overwrite");
  }
  // A bare name (no directory) becomes the save dialog's suggested name.
  if (kind == DialogKind::Save && request.initial_name) arguments.push_back("--filename=" + *request.initial_name);
  for (const FileFilter& filter : request.filters) {
    // A filter named Board with extensions json and txt gives "--file-filter=Board | *.json
    // *.txt".
    arguments.push_back("--file-filter=" + filter.name + " | " + glob_list(filter));
  }
  return arguments;
}

std::vector<std::string> kdialog_arguments(DialogKind kind, const DialogRequest& request) {
  std::vector<std::string> arguments{"kdialog"};
  arguments.emplace_back(kind == DialogKind::Save ? "--getsavefilename" : "--getopenfilename");
  // The start argument names the folder, or for saving a file name in the default folder;
  // empty leaves the default.
  arguments.push_back(kind == DialogKind::Save && request.initial_name ? *request.initial_name : std::string());
  // All filters go into one argument, a line each, such as "Board (*.json *.txt)". It is
  // positional and follows the start argument, which is why that one is pushed even when empty.
  std::string filters;
  for (const FileFilter& filter : request.filters) {
    if (!filters.empty()) filters += '\n';
    filters += filter.name + " (" + glob_list(filter) + ")";
  }
  if (!filters.empty()) arguments.push_back(filters);
  return arguments;
}

// Closes a descriptor once, whatever path the code takes.
struct OwnedFd {
  int fd = -1;
  ~OwnedFd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    // Marks the descriptor as gone, so the destructor does not close a number that may since have
    // been given to another file.
    fd = -1;
  }
};

BackendResult unavailable() { return BackendResult{BackendResult::Outcome::Unavailable, {}}; }

}  // namespace

std::string_view helper_program(DialogHelper helper) { return helper == DialogHelper::Zenity ? "zenity" : "kdialog"; }

std::vector<std::string> helper_arguments(DialogHelper helper, DialogKind kind, const DialogRequest& request) {
  return helper == DialogHelper::Zenity ? zenity_arguments(kind, request) : kdialog_arguments(kind, request);
}

// Status 1 is a cancel whatever was printed; any other non-zero status, or an absent one, is
// Unavailable. Status 0 with "/tmp/a.json\n" gives Chosen with "/tmp/a.json".
BackendResult helper_result(std::optional<int> exit_status, std::string_view standard_output) {
  if (exit_status == 1) return BackendResult{BackendResult::Outcome::Cancelled, {}};
  if (exit_status != 0) return unavailable();
  // Takes off a single newline, so a file name that itself ends in one keeps it.
  if (!standard_output.empty() && standard_output.back() == '\n') standard_output.remove_suffix(1);
  if (standard_output.empty()) return BackendResult{BackendResult::Outcome::Cancelled, {}};
  return BackendResult{BackendResult::Outcome::Chosen, std::filesystem::path(std::string(standard_output))};
}

BackendResult run_dialog_helper(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return unavailable();
  int pipe_fds[2];
  // Close-on-exec, so helpers started by other threads meanwhile do not hold the pipe open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return unavailable();
  OwnedFd read_end{pipe_fds[0]};
  OwnedFd write_end{pipe_fds[1]};

  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return unavailable();
  // The duplicate on standard output does not inherit close-on-exec, so it stays open in the
  // helper while the original pipe descriptors close.
  bool prepared = ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
                  ::posix_spawn_file_actions_adddup2(&actions, write_end.fd, STDOUT_FILENO) == 0 &&
                  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0;

  // The entries point into the strings of `arguments`, which outlive the spawn call; the list must
  // end with a null pointer.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = -1;
  if (prepared) prepared = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  ::posix_spawn_file_actions_destroy(&actions);
  if (!prepared) return unavailable();
  // Only the child writes now: end of file arrives when it exits.
  write_end.reset();

  std::string output;
  char buffer[4096];
  // Reads until end of file or a real error; an interrupted read is retried. What was read before
  // an error is kept, and the exit status still decides the result.
  for (;;) {
    const ssize_t got = ::read(read_end.fd, buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  // Closed before the wait: after a read error, a child still writing would otherwise block on a
  // full pipe and never exit.
  read_end.reset();

  int status = 0;
  pid_t waited = -1;
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // A helper killed by a signal has no exit status to interpret.
  if (waited != child || !WIFEXITED(status)) return unavailable();
  return helper_result(WEXITSTATUS(status), output);
}

BackendResult show_helper_dialog(DialogHelper helper, DialogKind kind, const DialogRequest& request,
                                 const EnvLookup& env) {
  const std::optional<std::string> path_variable = env("PATH");
  if (!path_variable) return unavailable();
  const std::optional<std::filesystem::path> program = find_program_on_path(helper_program(helper), *path_variable);
  if (!program) return unavailable();
  return run_dialog_helper(*program, helper_arguments(helper, kind, request));
}

}  // namespace sim_shell::platform::file_dialog
