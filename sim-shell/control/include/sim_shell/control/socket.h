#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "sim_core/expected.h"
#include "sim_shell/platform/environment.h"

// The per-user control socket of a running Kelvari: $XDG_RUNTIME_DIR/kelvari/control, in a
// directory only its owner can enter. One instance listens on it; a later one finds it live.
namespace sim_shell::control {

inline constexpr std::string_view kLogTarget = "sim_shell::control";
inline constexpr std::string_view kSocketDirectoryName = "kelvari";
inline constexpr std::string_view kSocketName = "control";

// Where the socket is; the failure says why there is none ("XDG_RUNTIME_DIR is not set").
sim_core::Expected<std::filesystem::path, std::string> control_socket_path(const platform::EnvLookup& env);

// A bound, listening socket. Closes it and removes its file when destroyed, unless the
// file has since been replaced by another.
class ControlListener {
 public:
  ControlListener(int fd, std::filesystem::path path, dev_t device, ino_t inode);
  ~ControlListener();
  ControlListener(ControlListener&& other) noexcept;
  ControlListener& operator=(ControlListener&& other) = delete;
  ControlListener(const ControlListener&) = delete;
  ControlListener& operator=(const ControlListener&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Another instance answers on the socket at `path`.
struct AlreadyRunning {
  std::filesystem::path path;
};

using ClaimOutcome = std::variant<ControlListener, AlreadyRunning>;

// Takes the socket at `path` for this process: creates its directory with mode 0700 (an
// existing one must be a directory of ours that nobody else may enter), replaces a socket
// left behind by an instance that is gone, binds with mode 0600 and listens. When another
// instance answers, AlreadyRunning. The failure says why no socket can be had.
sim_core::Expected<ClaimOutcome, std::string> claim_control_socket(const std::filesystem::path& path);

// The program's start: finds the socket through `env` and claims it. Absent when there is
// to be no socket, which is logged: INFO "control socket disabled: XDG_RUNTIME_DIR is not
// set" without a runtime directory, WARN "control socket disabled: <reason>" when the
// socket cannot be had.
std::optional<ClaimOutcome> open_control_socket(const platform::EnvLookup& env);

}  // namespace sim_shell::control
