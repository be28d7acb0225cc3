#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// Finding the helper programs the shell runs as child processes.
namespace sim_shell::platform {

// The first executable regular file named `program` in the directories of `path_variable`
// (colon-separated; an empty entry means the working directory). A name with a slash is
// not searched.
std::optional<std::filesystem::path> find_program_on_path(std::string_view program, std::string_view path_variable);

// An executable regular file.
bool is_executable_file(const std::filesystem::path& candidate);

}  // namespace sim_shell::platform
