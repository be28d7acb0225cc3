/*
 * Looks up environment variables and finds executables along a colon-separated directory list. The
 * search takes the list as an argument, so it does not read the environment itself.
 */
#include "sim_shell/platform/environment.h"
#include "sim_shell/platform/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace sim_shell::platform {

EnvLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminated string, which a string_view does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

bool is_executable_file(const std::filesystem::path& candidate) {
  struct stat info {};
  // Directories usually carry execute permission too, so the file type is tested as well.
  return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> find_program_on_path(std::string_view program, std::string_view path_variable) {
  if (program.empty() || program.find('/') != std::string_view::npos) return std::nullopt;
  size_t start = 0;
  // The <= lets an empty last entry count: "/bin:" tries /bin and then the working directory.
  while (start <= path_variable.size()) {
    size_t end = path_variable.find(':', start);
    if (end == std::string_view::npos) end = path_variable.size();
    const std::string_view directory = path_variable.substr(start, end - start);
    const std::filesystem::path candidate =
        (directory.empty() ? std::filesystem::path(".") : std::filesystem::path(directory)) / program;
    if (is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace sim_shell::platform
