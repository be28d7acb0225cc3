#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sim_core/expected.h"

namespace sim_shell::lessons {

// A small JSON file of ours (lesson.json, course.json). A key written twice in one object
// is refused: the reader would silently keep only the last one.
sim_core::Expected<nlohmann::json, std::string> parse_json_document(std::string_view text);

// `text` as a JSON string for a message; bytes that are not UTF-8 show as U+FFFD.
std::string quoted(std::string_view text);

// `value` described for a message: "a string", "a number", ...
std::string describe_json_type(const nlohmann::json& value);

}  // namespace sim_shell::lessons
