/*
 * Reads the ordered list of lesson names from a course's JSON file and turns what a user typed
 * into a lesson directory. read_course loads the file and hands its text to parse_course, which
 * accepts only distinct, plain names. resolve_lesson tries its argument as a directory first and
 * consults the course only after that. Failures come back as text ready for display.
 */
#include "sim_shell/lessons/course.h"

#include <algorithm>
#include <system_error>

#include "json_document.h"
#include "lesson_file.h"

namespace sim_shell::lessons {
namespace {

using sim_core::Unexpected;

// resolve_lesson joins a listed name to the course directory, so "..", or a name with a slash,
// could lead out of it. A NUL would end the path early in system calls.
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

sim_core::Expected<std::vector<std::string>, std::string> parse_course(std::string_view text) {
  auto document = parse_json_document(text);
  if (!document) return Unexpected{document.error()};
  if (!document->is_object()) {
    return Unexpected{"expected an object with \"lessons\", got " + describe_json_type(*document)};
  }
  // Runs before the lookup, so {"lesson": []} is reported as an unknown key and not as a missing
  // one.
  for (const auto& [key, value] : document->items()) {
    if (key != "lessons") return Unexpected{"unknown key " + nlohmann::json(key).dump() + " (expected \"lessons\")"};
  }
  const auto lessons = document->find("lessons");
  if (lessons == document->end()) return Unexpected{std::string("missing key \"lessons\"")};
  if (!lessons->is_array()) return Unexpected{"\"lessons\" must be an array, got " + describe_json_type(*lessons)};
  std::vector<std::string> names;
  for (size_t i = 0; i < lessons->size(); ++i) {
    const auto& entry = (*lessons)[i];
    const std::string where = "lessons[" + std::to_string(i) + "]";
    if (!entry.is_string() || !plain_name(entry.get<std::string>())) {
      return Unexpected{where + " must be a lesson directory name (no \"/\"), got " +
                        (entry.is_string() ? entry.dump() : describe_json_type(entry))};
    }
    // Finding a lesson's successor by name needs each name to have a single position in the list.
    if (std::find(names.begin(), names.end(), entry.get<std::string>()) != names.end()) {
      return Unexpected{where + ": " + entry.dump() + " is listed twice"};
    }
    names.push_back(entry.get<std::string>());
  }
  return names;
}

sim_core::Expected<std::vector<std::string>, std::string> read_course(const std::filesystem::path& course_directory) {
  const std::filesystem::path path = course_directory / kCourseFile;
  auto text = read_lesson_file(path, kMaxCourseBytes);
  if (!text) return Unexpected{text.error().message};
  auto names = parse_course(*text);
  // parse_course knows only the text, so the path is added here; the message from read_lesson_file
  // already has it.
  if (!names) return Unexpected{path.string() + ": " + names.error()};
  return names;
}

std::filesystem::path course_directory_for(const std::filesystem::path& executable) {
  // Folds ".." in the text of the path without looking at the disk.
  return (executable.parent_path() / KELVARI_COURSEDIR_FROM_BINDIR).lexically_normal();
}

std::optional<std::filesystem::path> installed_course_directory() {
  std::error_code error;
  // On Linux this link leads to the running executable. The error_code overload reports a failure
  // as a value instead of throwing.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || executable.empty()) return std::nullopt;
  return course_directory_for(executable);
}

sim_core::Expected<std::filesystem::path, std::string> resolve_lesson(
    std::string_view directory_or_name, const std::optional<std::filesystem::path>& course_directory) {
  const std::filesystem::path as_path(directory_or_name);
  std::error_code error;
  // A failed check, such as a path that does not exist, counts as "not a directory" and falls
  // through to the course.
  if (!directory_or_name.empty() && std::filesystem::is_directory(as_path, error)) return as_path;

  const std::string hint =
      "no such lesson: " + quoted(directory_or_name) + " is neither a directory nor a lesson of the course";
  if (!course_directory) return Unexpected{hint + " (the course cannot be found)"};
  auto names = read_course(*course_directory);
  if (!names) return Unexpected{hint + " (the course cannot be read: " + names.error() + ")"};
  if (std::find(names->begin(), names->end(), directory_or_name) == names->end()) {
    return Unexpected{hint + " (kelvari --list-lessons lists the course)"};
  }
  return *course_directory / std::string(directory_or_name);
}

}  // namespace sim_shell::lessons
