#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "sim_core/expected.h"

// The host's side of the control socket: sends one request and reads the answer line.
namespace sim_shell::control {

inline constexpr std::chrono::milliseconds kClientTimeout{10000};

struct ClientError {
  enum class Kind : uint8_t {
    // Nothing listens on the socket (none there, or one left by an instance that is gone).
    NoInstance = 0,
    Failed = 1,
  };
  Kind kind = Kind::Failed;
  std::string message;
};

// Sends `request` (one line of JSON, without its newline) to the socket at `path` and
// returns the answer line without its newline ("ok" or "error: <reason>").
sim_core::Expected<std::string, ClientError> send_control_request(const std::filesystem::path& path,
                                                                  std::string_view request,
                                                                  std::chrono::milliseconds timeout = kClientTimeout);

}  // namespace sim_shell::control
