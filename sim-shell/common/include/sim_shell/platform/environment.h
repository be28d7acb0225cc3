#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sim_shell::platform {

// Reads one environment variable; absent when unset. Code that decides from the
// environment takes one of these, so tests pass their own table instead of changing
// the process environment.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The real process environment.
EnvLookup process_environment();

}  // namespace sim_shell::platform
