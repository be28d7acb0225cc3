/*
 * Turns the text of one control request into a ControlRequest, checks it, and encodes requests the
 * other way. parse_control_request gathers the members of the JSON object into a map, and the
 * branch for the request's kind then takes out the keys it knows, so whatever is left over is an
 * unknown key. For an open request, read_request_files must run between parsing and
 * check_control_request, because the parser leaves the board text empty and the check reads it.
 * Parser and encoder share the key constants for the optional and table keys, which keeps the two
 * directions in step.
 */
#include "sim_shell/control/request.h"

#include <map>

#include <nlohmann/json.hpp>

#include "sim_core/board/json.h"
#include "sim_shell/lessons/lesson.h"
#include "sim_shell/platform/bounded_file.h"
#include "sim_tutorial/runtime/tutorial_runtime.h"
#include "sim_tutorial/types/vectors_check.h"

namespace sim_shell::control {
namespace {

using Json = nlohmann::json;
using sim_core::Unexpected;

// Quotes text that came from the peer for use in a message. Control characters come out escaped,
// so a newline in a key cannot break the message into two lines, and bad UTF-8 is replaced where
// dump would otherwise throw.
std::string json_quoted(std::string_view text) {
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Collects the members of one flat object; stops the parse at anything nested, at a
// repeated key and at a syntax error.
class FlatObjectReader final : public nlohmann::json_sax<Json> {
 public:
  // A key enters only once its value has been read. The map is sorted, so "first" key below means
  // first in byte order, not in the order sent.
  std::map<std::string, Json> members;
  std::string error;

  // Every scalar type is stored, null included, so that a wrong type is reported later by Fields
  // with the name of its key.
  bool null() override { return value(Json(nullptr)); }
  bool boolean(bool value_read) override { return value(Json(value_read)); }
  bool number_integer(number_integer_t value_read) override { return value(Json(value_read)); }
  bool number_unsigned(number_unsigned_t value_read) override { return value(Json(value_read)); }
  bool number_float(number_float_t value_read, const string_t& /*text*/) override { return value(Json(value_read)); }
  bool string(string_t& value_read) override { return value(Json(std::move(value_read))); }
  bool binary(binary_t& /*value_read*/) override { return fail("binary values are not accepted"); }
  // Depth is 0 before the outer brace and 1 inside it. For {"a":{"b":1}} the second call finds
  // depth 1 and key_ still "a", so the refusal names "a".
  bool start_object(std::size_t /*elements*/) override {
    if (depth_ > 0) return fail("nested values are not accepted (key " + json_quoted(key_) + ")");
    ++depth_;
    return true;
  }
  // Without this check emplace would keep the first value and silently drop the second. Testing
  // here is enough because a key's value follows it directly, with nothing nested in between.
  bool key(string_t& key_read) override {
    if (members.count(key_read) != 0) return fail("key " + json_quoted(key_read) + " is given twice");
    key_ = std::move(key_read);
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t /*elements*/) override {
    if (depth_ == 0) return fail("a request is a JSON object");
    return fail("nested values are not accepted (key " + json_quoted(key_) + ")");
  }
  bool end_array() override { return true; }
  // The parser hands over its exception instead of throwing it, so a syntax error becomes an
  // ordinary refusal.
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& parse_failure) override {
    return fail(std::string("invalid JSON: ") + parse_failure.what());
  }

 private:
  // Depth 0 means a bare scalar such as 42 stands where the object should be.
  bool value(Json read) {
    if (depth_ == 0) return fail("a request is a JSON object");
    members.emplace(key_, std::move(read));
    return true;
  }
  // Returns false so that a callback can return it directly, which tells the parser to stop. The
  // first reason is kept.
  bool fail(std::string reason) {
    if (error.empty()) error = std::move(reason);
    return false;
  }

  int depth_ = 0;
  std::string key_;
};

// The default covers signed, unsigned and floating numbers. Arrays and objects cannot arrive here,
// since the reader refuses them.
const char* type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    default: return "a number";
  }
}

constexpr std::string_view kTablePrefix = "table.";
constexpr std::string_view kNextLessonKey = "next_lesson";
constexpr std::string_view kCourseNameKey = "course_name";

// Hands out the members by removing them. A key that a request's parser does not take therefore
// remains and is refused by unknown_key, so a new key needs only a read in its parser.
class Fields {
 public:
  explicit Fields(std::map<std::string, Json> members) : members_(std::move(members)) {}

  sim_core::Expected<std::string, std::string> text(const std::string& key) {
    auto found = take(key);
    if (!found) return Unexpected{found.error()};
    if (!found->is_string()) return Unexpected{"\"" + key + "\" must be a string, got " + type_name(*found)};
    return found->get<std::string>();
  }
  // Nothing is converted: 1 or "true" is refused, only the JSON literals pass.
  sim_core::Expected<bool, std::string> flag(const std::string& key) {
    auto found = take(key);
    if (!found) return Unexpected{found.error()};
    if (!found->is_boolean()) return Unexpected{"\"" + key + "\" must be true or false, got " + type_name(*found)};
    return found->get<bool>();
  }
  // Takes every key that starts with `prefix`, by the rest of its name.
  std::map<std::string, Json> take_prefixed(std::string_view prefix) {
    // With the prefix "table.", the key "table.x" is returned as "x", and a bare "table." as an
    // empty name for the caller to judge. erase returns the next iterator, so the loop advances by
    // itself only when nothing is removed.
    std::map<std::string, Json> taken;
    for (auto it = members_.begin(); it != members_.end();) {
      if (it->first.starts_with(prefix)) {
        taken.emplace(it->first.substr(prefix.size()), std::move(it->second));
        it = members_.erase(it);
      } else {
        ++it;
      }
    }
    return taken;
  }
  // Lets a caller skip an optional key, since text and flag treat a missing one as an error.
  bool has(const std::string& key) const { return members_.count(key) != 0; }
  // After the known keys are taken: the first key left over, if any.
  std::optional<std::string> unknown_key() const {
    if (members_.empty()) return std::nullopt;
    return "unknown key " + json_quoted(members_.begin()->first);
  }

 private:
  sim_core::Expected<Json, std::string> take(const std::string& key) {
    const auto found = members_.find(key);
    if (found == members_.end()) return Unexpected{"missing key \"" + key + "\""};
    // The value is moved out first because erase destroys the entry it lives in.
    Json value = std::move(found->second);
    members_.erase(found);
    return value;
  }

  std::map<std::string, Json> members_;
};

sim_core::Expected<ControlRequest, std::string> parse_lesson(Fields& fields) {
  auto title = fields.text("title");
  if (!title) return Unexpected{title.error()};
  auto board = fields.text("board");
  if (!board) return Unexpected{board.error()};
  auto script = fields.text("script");
  if (!script) return Unexpected{script.error()};
  auto start_running = fields.flag("start_running");
  if (!start_running) return Unexpected{start_running.error()};
  request::Lesson lesson{std::move(*title), std::move(*board), std::move(*script), *start_running, {}, std::nullopt};
  // Each optional key is paired with the address of its field in lesson, so lesson must not be
  // moved before the loop ends. An explicit null does not count as absent: it is refused as not
  // being a string.
  for (const auto& [key, slot] :
       {std::pair{kNextLessonKey, &lesson.next_lesson}, std::pair{kCourseNameKey, &lesson.course_name}}) {
    if (!fields.has(std::string(key))) continue;
    auto text = fields.text(std::string(key));
    if (!text) return Unexpected{text.error()};
    *slot = std::move(*text);
  }
  for (auto& [name, text] : fields.take_prefixed(kTablePrefix)) {
    if (!sim_tutorial::types::is_table_name(name))
      return Unexpected{"table name " + json_quoted(name) + " is not allowed"};
    if (!text.is_string())
      return Unexpected{"table " + json_quoted(name) + " must be a string, got " + type_name(text)};
    // Tables are added one at a time, so equality means the limit is already reached and this one
    // would exceed it.
    if (lesson.tables.size() == lessons::kMaxVectorsTables) return Unexpected{std::string("too many tables")};
    std::string table = text.get<std::string>();
    if (table.size() > lessons::kMaxVectorsTableBytes)
      return Unexpected{"table " + json_quoted(name) + " is too large"};
    lesson.tables.emplace(name, std::move(table));
  }
  return ControlRequest{std::move(lesson)};
}

}  // namespace

// The names are indexed by the variant's alternative, so their order must match ControlRequest,
// where Open comes before Status. The returned view points at a string literal and outlives the
// request.
std::string_view request_name(const ControlRequest& request) {
  constexpr std::string_view kNames[] = {"lesson", "restore", "suspend", "resume", "open", "status"};
  return kNames[request.index()];
}

// The size is checked before any parsing, which bounds the work done for one request.
sim_core::Expected<ControlRequest, std::string> parse_control_request(std::string_view text) {
  if (text.size() > kMaxRequestBytes) return Unexpected{std::string("request too large")};
  // The JSON reader takes a NUL byte for the end of its input and would ignore whatever
  // follows; JSON text never holds one.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return Unexpected{"invalid JSON: a NUL byte at offset " + std::to_string(nul)};
  }
  FlatObjectReader reader;
  if (!Json::sax_parse(text.begin(), text.end(), &reader)) {
    return Unexpected{reader.error.empty() ? std::string("invalid JSON") : reader.error};
  }
  Fields fields(std::move(reader.members));
  auto kind = fields.text("request");
  if (!kind) return Unexpected{kind.error()};

  // A placeholder failure; each branch below either assigns parsed or returns.
  sim_core::Expected<ControlRequest, std::string> parsed = Unexpected{std::string()};
  if (*kind == "lesson") {
    parsed = parse_lesson(fields);
  } else if (*kind == "restore") {
    parsed = ControlRequest{request::Restore{}};
  } else if (*kind == "suspend") {
    parsed = ControlRequest{request::Suspend{}};
  } else if (*kind == "resume") {
    parsed = ControlRequest{request::Resume{}};
  } else if (*kind == "status") {
    parsed = ControlRequest{request::Status{}};
  } else if (*kind == "open") {
    auto path = fields.text("path");
    if (!path) return Unexpected{path.error()};
    if (path->empty() || path->front() != '/' || path->find('\0') != std::string::npos) {
      return Unexpected{std::string("\"path\" must be an absolute path")};
    }
    parsed = ControlRequest{request::Open{std::move(*path), {}}};
  } else {
    return Unexpected{"unknown request " + json_quoted(*kind) +
                      " (expected \"lesson\", \"restore\", \"suspend\", \"resume\", \"open\" or \"status\")"};
  }
  // A failure inside the lesson is reported ahead of leftover keys, which are only meaningful once
  // everything known has been taken. For example, {"request":"suspend","x":1} ends here with
  // unknown key "x".
  if (!parsed) return parsed;
  if (auto unknown = fields.unknown_key()) return Unexpected{*unknown};
  return parsed;
}

std::string encode_control_request(const ControlRequest& request) {
  // The ordered variant writes keys as inserted, so "request" comes first.
  nlohmann::ordered_json document;
  document["request"] = std::string(request_name(request));
  if (const auto* lesson = std::get_if<request::Lesson>(&request)) {
    document["title"] = lesson->title;
    document["board"] = lesson->board_text;
    document["script"] = lesson->script_text;
    document["start_running"] = lesson->start_running;
    // Absent values leave their key out altogether, because the parser would refuse a null.
    if (lesson->next_lesson) document[std::string(kNextLessonKey)] = *lesson->next_lesson;
    if (lesson->course_name) document[std::string(kCourseNameKey)] = *lesson->course_name;
    for (const auto& [name, text] : lesson->tables) document[std::string(kTablePrefix) + name] = text;
  } else if (const auto* open = std::get_if<request::Open>(&request)) {
    // Only the path travels; board_text is for the receiving side.
    document["path"] = open->path;
  }
  // Indent -1 keeps the document on one line and newlines inside texts are escaped, so the newline
  // that ends a request cannot occur within it.
  return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::string> read_request_files(ControlRequest& request) {
  auto* open = std::get_if<request::Open>(&request);
  if (open == nullptr) return std::nullopt;
  // This limit is separate from kMaxRequestBytes, since the file's content never passes through
  // the socket.
  auto text = platform::read_bounded_text_file(open->path, platform::kMaxBoardFileBytes);
  if (!text) return "board import failed: " + text.error().message(open->path);
  open->board_text = std::move(*text);
  return std::nullopt;
}

// Only the verdict is kept: the parsed board and the loaded script are discarded.
std::optional<std::string> check_control_request(const ControlRequest& request) {
  if (const auto* open = std::get_if<request::Open>(&request)) {
    auto board = sim_core::board::from_json(open->board_text);
    if (!board) return "board import failed: " + board.error().message();
    return std::nullopt;
  }
  const auto* lesson = std::get_if<request::Lesson>(&request);
  if (lesson == nullptr) return std::nullopt;
  auto board = sim_core::board::from_json(lesson->board_text);
  if (!board) return "board import failed: " + board.error().message();
  auto runtime = sim_tutorial::runtime::TutorialRuntime::load(lesson->script_text);
  if (!runtime) {
    // The stage of the failure picks the wording: a script that does not compile is a parse
    // failure, any other stage a start failure.
    const bool compile = runtime.error().stage == sim_tutorial::runtime::TutorialError::Stage::Compile;
    return std::string(compile ? "script parse failed: " : "script start failed: ") + runtime.error().message();
  }
  return std::nullopt;
}

}  // namespace sim_shell::control
