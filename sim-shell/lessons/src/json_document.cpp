/*
 * Parses JSON text with nlohmann::json and words values and types for error messages. While the
 * parser runs, a callback follows its events to catch keys repeated within one object. Syntax
 * errors, which the library throws, are turned into returned error strings.
 */
#include "json_document.h"

#include <set>
#include <vector>

namespace sim_shell::lessons {

sim_core::Expected<nlohmann::json, std::string> parse_json_document(std::string_view text) {
  using json = nlohmann::json;
  // One set of keys for each object still open, innermost last. So {"a": {"a": 1}} passes, while
  // {"a": 1, "a": 2} is refused.
  std::vector<std::set<std::string>> objects;
  std::string repeated;
  auto watch = [&](int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: objects.emplace_back(); break;
      case json::parse_event_t::object_end: objects.pop_back(); break;
      case json::parse_event_t::key:
        // Only the first repeat is kept, and parsing goes on, so a syntax error further down is
        // reported instead of the repeat.
        if (!objects.back().insert(parsed.get<std::string>()).second && repeated.empty()) {
          repeated = parsed.get<std::string>();
        }
        break;
      default: break;
    }
    // Returning false would drop the value from the parsed document.
    return true;
  };
  json document;
  try {
    document = json::parse(text.begin(), text.end(), watch);
  } catch (const json::exception& error) {
    return sim_core::Unexpected{std::string("invalid JSON: ") + error.what()};
  }
  if (!repeated.empty()) return sim_core::Unexpected{"key " + json(repeated).dump() + " is given twice"};
  return document;
}

std::string quoted(std::string_view text) {
  // The default error handler would throw on bytes that are not UTF-8.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string describe_json_type(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::binary: return "binary data";
    case nlohmann::json::value_t::discarded: return "nothing";
    // Signed, unsigned and floating-point numbers are separate types in the library and share this
    // wording.
    default: return "a number";
  }
}

}  // namespace sim_shell::lessons
