#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parse/expression.h"
#include "parse/program.h"

// The text of lines, options, line-group items and host commands: interpolations,
// markup, escapes, trailing tags and an option's trailing condition.
namespace sim_tutorial::parse {

enum class TextKind : uint8_t { Line, Option, LineGroup, Command };

struct ParsedText {
  TextTemplate text;
  std::vector<std::string> tags;  // without the '#'
  uint32_t condition = kNone;     // expression index of a trailing "<<if ...>>"
};

// Parses `text`, which starts at 1-based `column` of its line; `statement` is the whole
// statement as error messages quote it.
sim_core::Expected<ParsedText, SyntaxError> parse_text(Interner& interner, std::string_view text, uint32_t column,
                                                       TextKind kind, std::string_view statement);

// Where the ">>" closing a command that starts at `from` lies, or npos. String literals
// (in expressions, or inside interpolation braces) may hold ">>".
std::size_t find_command_end(std::string_view text, std::size_t from, bool expression);

// The tags of the words in `text`, or nothing when a word is not a tag.
std::optional<std::vector<std::string>> parse_tags(std::string_view text);

// The text before a colon that is followed by white space, when it reads as a name.
std::optional<std::string_view> find_speaker(std::string_view text);

}  // namespace sim_tutorial::parse
