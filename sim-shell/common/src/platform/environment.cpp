#include "sim_shell/platform/environment.h"

#include <cstdlib>

namespace sim_shell::platform {

EnvLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace sim_shell::platform
