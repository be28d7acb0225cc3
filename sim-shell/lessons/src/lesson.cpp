/*
 * Loads a lesson directory into one Lesson: title and start flag, script, board, vectors tables
 * and its place in a course. load_lesson reads the parts in a fixed order and returns the first
 * error, so a directory with several faults reports one at a time. Two parts are optional: a
 * missing board file becomes an empty board, and a lesson outside a readable course simply has no
 * successor. The info text is checked key by key in parse_lesson_info, while script and board are
 * checked here only for size and UTF-8.
 */
#include "sim_shell/lessons/lesson.h"

#include <cstdint>
#include <system_error>
#include <vector>

#include "json_document.h"
#include "lesson_file.h"
#include "sim_core/board/board.h"
#include "sim_core/board/json.h"
#include "sim_shell/lessons/course.h"
#include "sim_shell/platform/bounded_file.h"
#include "sim_tutorial/types/vectors_check.h"

namespace sim_shell::lessons {
namespace {

using sim_core::Unexpected;

Unexpected<std::string> in_file(const std::filesystem::path& path, const std::string& problem) {
  return Unexpected{path.string() + ": " + problem};
}

// Reads one text file of the lesson, which must be UTF-8.
sim_core::Expected<std::string, FileError> read_text(const std::filesystem::path& path, std::size_t max_bytes) {
  auto text = read_lesson_file(path, max_bytes);
  // The missing flag stays false, so load_lesson does not mistake a badly encoded board for an
  // absent one.
  if (text && !platform::is_utf8(*text)) return Unexpected{FileError{false, path.string() + ": not UTF-8 text"}};
  return text;
}

// The NAME.vectors files of the directory. Anything else that ends in .vectors (a
// directory, a link to elsewhere, a name a lesson could not spell) is refused, so what
// a lesson checks is exactly what sits in its folder.
}  // namespace

sim_core::Expected<std::map<std::string, std::string>, std::string> read_vectors_tables(
    const std::filesystem::path& directory) {
  std::map<std::string, std::string> tables;
  std::error_code error;
  std::filesystem::directory_iterator entries(directory, error);
  if (error) return in_file(directory, "cannot list: " + error.message());
  for (const std::filesystem::directory_entry& entry : entries) {
    const std::string file = entry.path().filename().string();
    // Files with other endings are passed over without an error.
    if (!file.ends_with(kVectorsSuffix)) continue;
    const std::string name = file.substr(0, file.size() - kVectorsSuffix.size());
    if (!sim_tutorial::types::is_table_name(name))
      return in_file(entry.path(), "a table's name takes letters, digits, _ and - only");
    // Tested before the table is read and added: with a limit of 16, the sixteenth table is
    // accepted and the seventeenth refused.
    if (tables.size() == kMaxVectorsTables) {
      return in_file(directory, "more than " + std::to_string(kMaxVectorsTables) + " vectors tables");
    }
    auto text = read_text(entry.path(), kMaxVectorsTableBytes);
    if (!text) return Unexpected{text.error().message};
    // The map sorts by name, so the result does not depend on the order in which the directory is
    // listed.
    tables.emplace(name, std::move(*text));
  }
  return tables;
}

namespace {

// The directory's own name and the name after it in the course.json of its parent, when
// that course lists it.
void find_in_course(const std::filesystem::path& directory, Lesson& lesson) {
  // A path with a trailing slash has an empty last component: "course/first/" becomes
  // "course/first", whose filename is the lesson's name.
  const std::filesystem::path own = directory.filename().empty() ? directory.parent_path() : directory;
  auto course = read_course(own.parent_path());
  // Not being in a course is no error; the lesson's course fields are left as they were.
  if (!course) return;
  const std::string name = own.filename().string();
  for (size_t i = 0; i < course->size(); ++i) {
    if ((*course)[i] != name) continue;
    lesson.course_name = name;
    // The last lesson of the list has nothing after it, so next_lesson stays unset.
    if (i + 1 < course->size()) lesson.next_lesson = (*course)[i + 1];
    return;
  }
}

}  // namespace

sim_core::Expected<LessonInfo, std::string> parse_lesson_info(std::string_view text) {
  auto document = parse_json_document(text);
  if (!document) return Unexpected{document.error()};
  if (!document->is_object()) {
    return Unexpected{"expected an object with \"title\" and \"start_running\", got " + describe_json_type(*document)};
  }
  for (const auto& [key, value] : document->items()) {
    if (key != "title" && key != "start_running") {
      return Unexpected{"unknown key " + nlohmann::json(key).dump() + " (expected \"title\" and \"start_running\")"};
    }
  }
  const auto title = document->find("title");
  if (title == document->end()) return Unexpected{std::string("missing key \"title\"")};
  // The type test must come first, because get_ref throws when the value is not a string.
  if (!title->is_string() || title->get_ref<const std::string&>().empty()) {
    return Unexpected{"\"title\" must be a non-empty string, got " + describe_json_type(*title)};
  }
  const std::string& title_text = title->get_ref<const std::string&>();
  if (title_text.find_first_of("\r\n") != std::string::npos) {
    return Unexpected{std::string("\"title\" must be one line")};
  }
  const auto start_running = document->find("start_running");
  if (start_running == document->end()) return Unexpected{std::string("missing key \"start_running\"")};
  if (!start_running->is_boolean()) {
    return Unexpected{"\"start_running\" must be true or false, got " + describe_json_type(*start_running)};
  }
  return LessonInfo{title_text, start_running->get<bool>()};
}

sim_core::Expected<Lesson, std::string> load_lesson(const std::filesystem::path& directory) {
  const std::filesystem::path info_path = directory / kLessonInfoFile;
  // Read without the UTF-8 check of read_text, since the JSON parser itself rejects invalid UTF-8.
  auto info_text = read_lesson_file(info_path, kMaxLessonInfoBytes);
  if (!info_text) return Unexpected{info_text.error().message};
  auto info = parse_lesson_info(*info_text);
  if (!info) return in_file(info_path, info.error());

  auto script = read_text(directory / kScriptFile, kMaxScriptBytes);
  if (!script) return Unexpected{script.error().message};

  std::string board_text;
  auto board = read_text(directory / kBoardFile, kMaxBoardBytes);
  if (board) {
    board_text = std::move(*board);
  } else if (board.error().missing) {
    // The empty board is stored in its JSON form, so board_text can be parsed like the text of a
    // real board file. Other read errors, such as a directory of that name, fail the load below.
    board_text = sim_core::board::to_json(sim_core::board::Board{});
  } else {
    return Unexpected{board.error().message};
  }
  auto tables = read_vectors_tables(directory);
  if (!tables) return Unexpected{tables.error()};
  // The values are matched to Lesson's members by position, so a change of order there must be
  // repeated here.
  Lesson lesson{std::move(info->title), std::move(board_text), std::move(*script), info->start_running,
                std::move(*tables)};
  // Done last, on a complete lesson: this step can only add course details and cannot fail the
  // load.
  find_in_course(directory, lesson);
  return lesson;
}

}  // namespace sim_shell::lessons
