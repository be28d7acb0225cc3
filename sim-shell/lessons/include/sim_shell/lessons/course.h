#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim_core/expected.h"

// The shipped course: a directory of lesson directories and course.json, which names them
// in order ({"lessons": ["wires", ...]}). It sits at share/kelvari/lessons beside the
// directory of the executables (as the build configures it), in the build tree as in an
// installation.
namespace sim_shell::lessons {

inline constexpr std::string_view kCourseFile = "course.json";
inline constexpr std::size_t kMaxCourseBytes = 65536;

// course.json's text: the lesson names in order. A name is a plain directory name (no
// "/", not "." or ".."), given once.
sim_core::Expected<std::vector<std::string>, std::string> parse_course(std::string_view text);

// Reads `course_directory`/course.json; the failure names the file.
sim_core::Expected<std::vector<std::string>, std::string> read_course(const std::filesystem::path& course_directory);

// `executable`'s directory, then the course's place relative to it (by default
// ../share/kelvari/lessons).
std::filesystem::path course_directory_for(const std::filesystem::path& executable);

// The course of the running executable; absent when the executable's path is unknown.
std::optional<std::filesystem::path> installed_course_directory();

// A lesson argument: an existing directory is that directory; otherwise a lesson of the
// course. The failure is the message for the user.
sim_core::Expected<std::filesystem::path, std::string> resolve_lesson(
    std::string_view directory_or_name, const std::optional<std::filesystem::path>& course_directory);

}  // namespace sim_shell::lessons
