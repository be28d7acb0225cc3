/*
 * Splits the text of lines, options, line group items and commands into literal pieces and
 * compiled expressions, and extracts tags, speakers and trailing conditions. parse_text() makes
 * one pass from left to right, asking the helpers where a construct ends and jumping past it.
 * Those helpers step over quoted strings, so a closing mark inside quotes doesn't end anything
 * early. Expressions are compiled through the interner as they are met, and byte offsets are
 * turned into columns for error messages.
 */
#include "parse/text.h"
#include "parse/excerpt.h"

#include <utility>

#include "parse/white_space.h"

namespace sim_tutorial::parse {

namespace {

// Characters a backslash makes literal; before any other character it is itself literal.
bool is_escapable(char c) {
  switch (c) {
    case '\\':
    case '{':
    case '}':
    case '[':
    case ']':
    case '#':
    case '<':
    case '>':
    case ':':
    case '/': return true;
    default: return false;
  }
}

std::string_view kind_name(TextKind kind) {
  switch (kind) {
    case TextKind::Line: return "line text";
    case TextKind::Option: return "option text";
    case TextKind::LineGroup: return "line group text";
    default: return "command text";
  }
}

// Index of the closing quote of the string literal opening at `open`, or npos.
std::size_t string_end(std::string_view text, std::size_t open) {
  // A backslash hides the character after it: in `"a\"b"` opened at 0, the quote at 3 is skipped
  // and 5 is returned.
  for (std::size_t j = open + 1; j < text.size(); ++j) {
    if (text[j] == '\\') {
      ++j;
    } else if (text[j] == '"') {
      return j;
    }
  }
  return std::string_view::npos;
}

// Index of the '}' closing the interpolation opening at `open`, or npos.
std::size_t interpolation_end(std::string_view text, std::size_t open) {
  // The first '}' outside quotes closes, as braces do not nest: `{"}"}` opened at 0 ends at 4. An
  // unclosed string makes the whole interpolation unclosed.
  for (std::size_t j = open + 1; j < text.size(); ++j) {
    if (text[j] == '"') {
      j = string_end(text, j);
      if (j == std::string_view::npos) return j;
    } else if (text[j] == '}') {
      return j;
    }
  }
  return std::string_view::npos;
}

// Index of the ']' closing the markup tag opening at `open`, or npos; attribute values
// in quotes may hold ']'.
std::size_t markup_end(std::string_view text, std::size_t open) {
  for (std::size_t j = open + 1; j < text.size(); ++j) {
    if (text[j] == '"') {
      j = string_end(text, j);
      if (j == std::string_view::npos) return j;
    } else if (text[j] == ']') {
      return j;
    }
  }
  return std::string_view::npos;
}

// Offsets of the words that make up the trailing run of tags, in order.
std::vector<std::size_t> trailing_tag_starts(std::string_view text) {
  const std::vector<std::string_view> words = split_white_space(text);
  // Counts back from the last word until one is not a tag; a lone '#' also stops it. "Hi #a there
  // #b #c" gives 12 and 15, leaving "#a" as ordinary text.
  std::size_t first = words.size();
  while (first > 0 && words[first - 1].size() > 1 && words[first - 1][0] == '#') --first;
  std::vector<std::size_t> starts;
  for (std::size_t i = first; i < words.size(); ++i) starts.push_back(words[i].data() - text.data());
  return starts;
}

// Trims the outer ends alone, so blanks beside an interpolation in the middle stay. Without
// expressions, first and last are the same string, which is why the size is read after the erase.
// Running after tags are cut off, it turns the "Hi " left from "Hi #a" into "Hi".
void trim_template(TextTemplate& text) {
  std::string& first = text.literals.front();
  const std::string_view first_trimmed = trim_white_space(first);
  const std::size_t lead = first_trimmed.empty() ? first.size() : first_trimmed.data() - first.data();
  first.erase(0, lead);
  std::string& last = text.literals.back();
  std::size_t end = last.size();
  while (end > 0) {
    const std::size_t space = white_space_length_before(last, end);
    if (space == 0) break;
    end -= space;
  }
  last.resize(end);
}

}  // namespace

// With `expression` set, quotes count everywhere; otherwise a quote is plain text unless inside
// braces, where ">>" is ignored as well. For `say {"a>>b"}>>` as command text the result is 12,
// not 7.
std::size_t find_command_end(std::string_view text, std::size_t from, bool expression) {
  bool in_braces = false;
  for (std::size_t j = from; j + 1 < text.size(); ++j) {
    const char c = text[j];
    if (c == '"' && (expression || in_braces)) {
      j = string_end(text, j);
      if (j == std::string_view::npos) break;
      continue;
    }
    if (!expression && c == '{') in_braces = true;
    if (!expression && c == '}') in_braces = false;
    if (c == '>' && text[j + 1] == '>' && !in_braces) return j;
  }
  // An unterminated string or brace: the first ">>" closes, and the text inside reports
  // what is unclosed.
  return text.find(">>", from);
}

// One word that is not a tag rejects the whole text, while blank text gives an empty list rather
// than nullopt.
std::optional<std::vector<std::string>> parse_tags(std::string_view text) {
  std::vector<std::string> tags;
  for (std::string_view word : split_white_space(text)) {
    if (word.size() < 2 || word[0] != '#') return std::nullopt;
    tags.emplace_back(word.substr(1));
  }
  return tags;
}

std::optional<std::string_view> find_speaker(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  // White space or the end of the text must follow the colon, so "Ann: hi" has a speaker and
  // "10:30" has none. Later colons are not tried.
  if (colon + 1 < text.size() && white_space_length(text, colon + 1) == 0) return std::nullopt;
  const std::string_view name = text.substr(0, colon);
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (white_space_length(name, i) > 0) return std::nullopt;
    // A backslash in the name rules it out too, so writing `Ann\: hi` keeps the colon as part of
    // the text.
    switch (name[i]) {
      case '{':
      case '}':
      case '[':
      case ']':
      case '\\':
      case '#':
      case '<':
      case '>':
      case '"':
      case '$': return std::nullopt;
      default: break;
    }
  }
  return name;
}

sim_core::Expected<ParsedText, SyntaxError> parse_text(Interner& interner, std::string_view text, uint32_t column,
                                                       TextKind kind, std::string_view statement) {
  // `offset` counts bytes from the start of `text`: with `column` 5, a fault at offset 3 is
  // reported at column 8.
  const auto fail = [&](std::size_t offset, std::string message) {
    return sim_core::Unexpected{SyntaxError{column + static_cast<uint32_t>(offset), std::move(message)}};
  };
  const bool plain = kind == TextKind::Command;
  const bool conditional = kind == TextKind::Option || kind == TextKind::LineGroup;
  const std::vector<std::size_t> tag_starts = plain ? std::vector<std::size_t>{} : trailing_tag_starts(text);
  std::size_t next_tag = 0;

  ParsedText parsed;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Handled before the other marks, so an escaped one reaches the literal without its backslash
    // and opens nothing. Before other characters the backslash falls through and is kept.
    if (c == '\\' && i + 1 < text.size() && is_escapable(text[i + 1])) {
      parsed.text.literals.back().push_back(text[i + 1]);
      i += 2;
      continue;
    }
    if (c == '{') {
      const std::size_t close = interpolation_end(text, i);
      if (close == std::string_view::npos) {
        return fail(i, "unclosed `{` in " + std::string(kind_name(kind)) + ": `" + excerpt(text) + "`");
      }
      sim_core::Expected<uint32_t, SyntaxError> expression =
          compile_expression(interner, text.substr(i + 1, close - i - 1), column + static_cast<uint32_t>(i + 1));
      if (!expression) return sim_core::Unexpected{std::move(expression).error()};
      // Adding an expression and a fresh literal together keeps one literal more than there are
      // expressions, even when two interpolations touch.
      parsed.text.expressions.push_back(*expression);
      parsed.text.literals.emplace_back();
      i = close + 1;
      continue;
    }
    // Markup is dropped from the text, brackets included; in a command, '[' is an ordinary
    // character.
    if (!plain && c == '[') {
      const std::size_t close = markup_end(text, i);
      if (close == std::string_view::npos) {
        return fail(i, "unclosed `[` in " + std::string(kind_name(kind)) + ": `" + excerpt(text) + "`");
      }
      i = close + 1;
      continue;
    }
    if (c == '#') {
      while (next_tag < tag_starts.size() && tag_starts[next_tag] < i) ++next_tag;
      // Starts that lay inside skipped markup were passed over above, such as the "#b]" in "[a
      // #b]". From a start onward the words are tags by the same test parse_tags() applies, so its
      // result can be dereferenced.
      if (next_tag < tag_starts.size() && tag_starts[next_tag] == i) {
        parsed.tags = *parse_tags(text.substr(i));
        break;
      }
    }
    if (conditional && c == '<' && i + 1 < text.size() && text[i + 1] == '<') {
      const std::size_t close = find_command_end(text, i + 2, true);
      if (close == std::string_view::npos) {
        return fail(i, "malformed command (missing `>>`): `" + excerpt(statement) + "`");
      }
      const std::string_view inner = text.substr(i + 2, close - i - 2);
      const std::string_view trimmed = trim_white_space(inner);
      // Requires a whole word: "if(" and "if " pass, "iffy" does not.
      const bool is_if =
          trimmed.starts_with("if") && (trimmed.size() == 2 || trimmed[2] == '(' || white_space_length(trimmed, 2) > 0);
      std::optional<std::vector<std::string>> tags = parse_tags(text.substr(close + 2));
      if (!is_if || !tags) return fail(i, "malformed command `" + excerpt(statement) + "`");
      // Measured from the start of `text` to just after "if", so faults in the condition get the
      // right column. In "Go <<if $x>>" it is 7 and `close` is 10, which passes " $x" on.
      const std::size_t condition_offset = (trimmed.data() - text.data()) + 2;
      sim_core::Expected<uint32_t, SyntaxError> condition =
          compile_expression(interner, text.substr(condition_offset, close - condition_offset),
                             column + static_cast<uint32_t>(condition_offset));
      if (!condition) return sim_core::Unexpected{std::move(condition).error()};
      parsed.condition = *condition;
      parsed.tags = std::move(*tags);
      break;
    }
    parsed.text.literals.back().push_back(c);
    ++i;
  }
  trim_template(parsed.text);
  return parsed;
}

}  // namespace sim_tutorial::parse
