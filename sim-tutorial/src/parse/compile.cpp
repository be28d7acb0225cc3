/*
 * Compiles lesson source into a Program: one flat list of instructions, plus tables of lines,
 * commands, options and titles that the instructions refer to by index. The text is walked line by
 * line; a node's body is buffered until its "===" and then compiled by recursive descent, with
 * `next_` as the shared cursor. Branches are emitted before their targets are known and patched
 * once the code after them has its position. Jump targets and declared values wait until every
 * node is read, because a script may name them before they appear. The first error ends the run:
 * helpers record it in `failure_` and return false, and each caller must pass that false on at
 * once.
 */
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parse/excerpt.h"
#include "parse/expression.h"
#include "parse/program.h"
#include "parse/text.h"
#include "parse/white_space.h"
#include "sim_tutorial/parse/script.h"

namespace sim_tutorial::parse {

namespace {

// One line of a node body.
struct BodyLine {
  // A view into the source text, which must outlive the compiler. Columns are found by subtracting
  // pointers into this view, so it must not be replaced by a copy.
  std::string_view text;  // without leading and trailing white space
  uint32_t indent = 0;    // white-space characters before the text
  uint32_t number = 0;
  uint32_t column = 1;  // of the text's first byte
};

// The statement words a "<<...>>" line may start with.
enum class Keyword : uint8_t {
  If,
  ElseIf,
  Else,
  EndIf,
  Once,
  EndOnce,
  Set,
  Declare,
  Jump,
  Detour,
  Return,
  Stop,
  None,  // a host command
};

// Matches the whole word and its case, so "If" or "iffy" is no keyword and the line is treated as
// a host command.
Keyword keyword_of(std::string_view word) {
  static constexpr std::pair<std::string_view, Keyword> kWords[] = {
      {"if", Keyword::If},         {"elseif", Keyword::ElseIf},   {"else", Keyword::Else},
      {"endif", Keyword::EndIf},   {"once", Keyword::Once},       {"endonce", Keyword::EndOnce},
      {"set", Keyword::Set},       {"declare", Keyword::Declare}, {"jump", Keyword::Jump},
      {"detour", Keyword::Detour}, {"return", Keyword::Return},   {"stop", Keyword::Stop},
  };
  for (const auto& [name, keyword] : kWords) {
    if (name == word) return keyword;
  }
  return Keyword::None;
}

// ASCII only: a byte of a multi-byte character ends a keyword. Variable names accept those bytes
// as well, which parse_assignment checks for itself.
bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Moves by the byte length of each white-space character and returns `text.size()` when nothing
// else follows, so callers must test for the end before they index.
std::size_t skip_white_space(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    const std::size_t space = white_space_length(text, pos);
    if (space == 0) break;
    pos += space;
  }
  return pos;
}

// A "<<...>>" line taken apart.
struct CommandLine {
  Keyword keyword = Keyword::None;
  std::size_t content_begin = 0;  // offset in the line text: after the keyword, or after "<<" for host commands
  std::size_t content_end = 0;    // offset of the closing ">>"
  std::vector<std::string> tags;
};

// A jump or detour target, checked once every node is known.
struct Reference {
  // The instruction whose `a` operand receives the title's index once run() has looked it up.
  uint32_t instruction = 0;
  std::string title;
};

// A `<<declare>>` leaves no instruction behind; run() evaluates its expression once, at compile
// time, to get the variable's initial value.
struct Declaration {
  uint32_t variable = 0;
  uint32_t expression = 0;
};

struct Failure {
  uint32_t line = 0;
  uint32_t column = 0;
  std::string message;
};

// Good for one run. It writes straight into the caller's Program, also through the interner, so
// after a failure that Program is half filled and has to be discarded.
class Compiler {
 public:
  Compiler(std::string_view source_name, std::string_view text, Program& program)
      : source_name_(source_name), text_(text), program_(program), interner_(program) {}

  // The order matters: titles, references and declarations can only be checked after split_nodes
  // has read every node. Errors from these later checks carry no line or column, unlike parse
  // errors.
  sim_core::Expected<std::monostate, ScriptError> run() {
    // Rough sizes of a typical lesson, so the tables do not regrow over and over.
    program_.code.reserve(text_.size() / 24);
    program_.expr_code.reserve(text_.size() / 12);
    if (!split_nodes()) return parse_error();
    if (program_.nodes.empty()) {
      // Reached by a script that is empty or holds only blank and comment lines, since split_nodes
      // accepts those; with no line to blame, the position is fixed at 1:1.
      failure_ = Failure{1, 1, "no nodes in source"};
      return parse_error();
    }
    for (const Title& title : program_.titles) {
      // Nodes may share a title if at most one of them has no `when` header. Two "Start" nodes,
      // one with a condition and one without, count 1 and pass; two without count 2 and are
      // rejected.
      std::size_t unconditional = 0;
      for (uint32_t node : title.nodes) unconditional += program_.nodes[node].when.empty() ? 1 : 0;
      if (unconditional > 1)
        return sim_core::Unexpected{ScriptError{"duplicate node title '" + excerpt(title.name) + "'"}};
    }
    for (const Reference& reference : references_) {
      // A jump is bound to a title, not to a node, because several nodes can share the title.
      const std::optional<uint32_t> title = program_.find_title(reference.title);
      if (!title) {
        return sim_core::Unexpected{
            ScriptError{"validation error: reference to unknown node '" + excerpt(reference.title) + "'"}};
      }
      program_.code[reference.instruction].a = *title;
    }
    // Initial values in the order of the declarations, each seeing the ones before it.
    RunValues values;
    // Slots are made for every variable before the first evaluation, so an initial value may read
    // a variable that is declared later or not at all; it then sees a default Value.
    values.variables.resize(program_.variable_names.size());
    values.visits.assign(program_.titles.size(), 0);
    for (const Declaration& declaration : declarations_) {
      sim_core::Expected<Value, ScriptError> value = evaluate(program_, declaration.expression, values);
      if (!value) return sim_core::Unexpected{ScriptError{"validation error: " + value.error().message}};
      // The copy must come before the next line, which moves the value out.
      values.variables[declaration.variable] = *value;
      program_.initial_values[declaration.variable] = std::move(value).value();
    }
    return std::monostate{};
  }

 private:
  // Gives, for example, "parse error at <source>:12:3: nesting too deep", from the source name,
  // line, column and message.
  sim_core::Unexpected<ScriptError> parse_error() const {
    return sim_core::Unexpected{ScriptError{"parse error at " + std::string(source_name_) + ":" +
                                            std::to_string(failure_.line) + ":" + std::to_string(failure_.column) +
                                            ": " + failure_.message}};
  }

  // Returns false in every case, so a caller can record the error and leave with a single `return
  // fail(...)`. A second call would overwrite the first error, which is why nothing may go on
  // parsing after one.
  bool fail(uint32_t line, uint32_t column, std::string message) {
    failure_ = Failure{line, column, std::move(message)};
    return false;
  }

  // A fault in a body line; faults on a block's closing lines name what may be wrong.
  bool fail_at(const BodyLine& line, uint32_t column, std::string message) {
    if (line.text.starts_with("<<")) {
      const std::size_t begin = skip_white_space(line.text, 2);
      std::size_t end = begin;
      while (end < line.text.size() && is_word_byte(line.text[end])) ++end;
      // The keyword is read again from the raw text, because the line may have failed before it
      // was taken apart.
      const Keyword keyword = keyword_of(line.text.substr(begin, end - begin));
      if (keyword == Keyword::Else || keyword == Keyword::ElseIf) {
        message += " - unexpected `<<else>>`/`<<elseif>>`; check that the matching `<<if>>` is correct";
      } else if (keyword == Keyword::EndIf || keyword == Keyword::EndOnce) {
        const std::string quoted = excerpt(line.text);
        message += " - `" + quoted +
                   "` has no matching opening block; check indentation and that every `<<if>>` or `<<once>>` has a "
                   "corresponding `" +
                   quoted + "`";
      }
    }
    return fail(line.number, column, std::move(message));
  }

  // The error's column is used unchanged: the expression and text parsers are told the source
  // column at which their input starts.
  bool fail_at(const BodyLine& line, const SyntaxError& error) { return fail_at(line, error.column, error.message); }

  // The end of the text, as a line and column.
  std::pair<uint32_t, uint32_t> end_position() const {
    const std::size_t last_break = text_.rfind('\n');
    const std::size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
    return {line_count_, static_cast<uint32_t>(text_.size() - line_start + 1)};
  }

  // Walks the lines: headers, "---", body lines and "===" of every node.
  bool split_nodes() {
    // Each node goes through Headers and Body and back to Outside; ending the text in any state
    // but Outside is an error.
    enum class Where : uint8_t { Outside, Headers, Body } where = Where::Outside;
    NodeHeaders headers;
    std::size_t pos = 0;
    uint32_t number = 0;
    // The `<=` gives a text that ends in a line break one more, empty line, so that line_count_
    // names the line the end position lies on. An empty text also gets one pass.
    while (pos <= text_.size()) {
      std::size_t end = text_.find('\n', pos);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view raw = text_.substr(pos, end - pos);
      // Accepts Windows line ends: the "\r" before the break is not part of the line.
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      ++number;
      line_count_ = number;
      const bool last = end == text_.size();
      pos = end + 1;

      // Columns start at 1 and count bytes, so a multi-byte character before the text moves the
      // column by more than one.
      const std::size_t start = skip_white_space(raw, 0);
      const std::string_view line = trim_white_space(raw);
      const auto column = static_cast<uint32_t>(start + 1);
      // Blank lines and whole-line comments are dropped in headers and bodies alike but still
      // counted. They therefore never end a run of options, whatever their indentation.
      if (line.empty() || line.starts_with("//")) {
        if (last) break;
        continue;
      }
      switch (where) {
        case Where::Outside:
          // The first line with content after a node starts the next one and is itself read as a
          // header, hence the fall through. The headers are reset because add_node has moved parts
          // out of the old ones.
          headers = NodeHeaders{};
          where = Where::Headers;
          [[fallthrough]];
        case Where::Headers:
          if (line == "---") {
            // A `title:` with nothing after it counts as missing too, as only the stored text is
            // tested.
            if (headers.title.empty()) return fail(number, column, "node is missing a `title:` header");
            where = Where::Body;
            body_.clear();
            break;
          }
          if (line == "===") {
            return fail(number, column,
                        "found `===` where `---` body delimiter was expected - is the `---` line missing?");
          }
          if (line.starts_with("---")) return fail(number, column, "expected `---`, got `" + excerpt(line) + "`");
          if (!read_header(raw, line, number, column, headers)) return false;
          break;
        case Where::Body:
          if (line == "===") {
            // The "===" line goes along as the place to report a block that is still open when the
            // body runs out.
            if (!add_node(headers, BodyLine{line, 0, number, column})) return false;
            where = Where::Outside;
            break;
          }
          // In a body "---" most likely opens the next node, so it is reported as a missing "==="
          // instead of being shown as text.
          if (line.starts_with("===") || line == "---") {
            return fail(number, column, "expected `===`, got `" + excerpt(line) + "`");
          }
          // Catches "title: X" and "title : X". A line such as "titles: three" passes, because
          // after the first five bytes comes "s", not a colon.
          if (line.starts_with("title") && trim_white_space(line.substr(5)).starts_with(':')) {
            return fail(number, column,
                        "found `title:` inside a node body - did you forget `===` to close the previous node?");
          }
          body_.push_back(BodyLine{line, count_indent(raw), number, column});
          break;
      }
      if (last) break;
    }
    if (where == Where::Outside) return true;
    const auto [line, column] = end_position();
    return fail(
        line, column,
        where == Where::Headers ? "unexpected end of file, expected `---`" : "unexpected end of file, expected `===`");
  }

  // Every white-space character counts as one, whatever its width in bytes or on screen. Lines of
  // one block must therefore be indented with the same characters to compare as equal.
  static uint32_t count_indent(std::string_view raw) {
    uint32_t indent = 0;
    std::size_t pos = 0;
    while (pos < raw.size()) {
      const std::size_t space = white_space_length(raw, pos);
      if (space == 0) break;
      pos += space;
      ++indent;
    }
    return indent;
  }

  struct NodeHeaders {
    std::string title;
    // Indices of compiled conditions, one for each `when` header; empty makes the node
    // unconditional.
    std::vector<uint32_t> when;
    std::vector<std::string> tags;
    std::vector<std::pair<std::string, std::string>> others;
  };

  // Splits at the first colon only, so "title: Part 2: Gates" gives the title "Part 2: Gates". A
  // repeated `title` replaces the earlier one, while `when`, `tags` and other headers add up.
  bool read_header(std::string_view raw, std::string_view line, uint32_t number, uint32_t column,
                   NodeHeaders& headers) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      return fail(number, column, "invalid header line: `" + excerpt(line) + "`");
    }
    const std::string_view key = trim_white_space(line.substr(0, colon));
    const std::string_view value = trim_white_space(line.substr(colon + 1));
    if (key == "title") {
      headers.title = std::string(value);
    } else if (key == "when") {
      // `value` is a view into `raw`, so the pointer difference is its offset in the line, and
      // adding 1 makes it a column.
      const auto value_column = static_cast<uint32_t>(value.data() - raw.data() + 1);
      sim_core::Expected<uint32_t, SyntaxError> condition = compile_expression(interner_, value, value_column);
      if (!condition) return fail(number, condition.error().column, condition.error().message);
      headers.when.push_back(*condition);
    } else if (key == "tags") {
      for (std::string_view tag : split_white_space(value)) headers.tags.emplace_back(tag);
    } else {
      headers.others.emplace_back(std::string(key), std::string(value));
    }
    return true;
  }

  bool add_node(NodeHeaders& headers, const BodyLine& end_line) {
    // The candidate index is stored only if the title is new; a further node with the same title
    // gets the index of the existing entry.
    auto [found, inserted] =
        program_.title_index.try_emplace(headers.title, static_cast<uint32_t>(program_.titles.size()));
    if (inserted) program_.titles.push_back(Title{headers.title, {}});
    Node node;
    node.title = found->second;
    node.when = std::move(headers.when);
    node.tags = std::move(headers.tags);
    node.headers = std::move(headers.others);
    node.begin = static_cast<uint32_t>(program_.code.size());
    // Must be set before the body is parsed, since take_closer reports unclosed blocks at this
    // line.
    end_line_ = end_line;
    next_ = 0;
    // A stop indent of -1 is below any real indentation, so at the top level only a closing line
    // or the end of the body stops the parser.
    if (!parse_statements(-1, 0)) return false;
    // Lines left over mean that parse_statements halted at a closing line which no open block was
    // there to take.
    if (next_ < body_.size()) return stray_closer(body_[next_]);
    node.end = static_cast<uint32_t>(program_.code.size());
    // Takes the index the node is about to get, so it has to run before the push_back, which also
    // moves the node away.
    program_.titles[node.title].nodes.push_back(static_cast<uint32_t>(program_.nodes.size()));
    program_.nodes.push_back(std::move(node));
    return true;
  }

  // --- Body statements -------------------------------------------------------------

  uint32_t emit(Op op, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    // Returns the instruction's index so that callers can patch its target later. An index stays
    // valid while the code vector grows; a reference would not.
    program_.code.push_back(Instruction{op, a, b, c});
    return static_cast<uint32_t>(program_.code.size() - 1);
  }

  uint32_t here() const { return static_cast<uint32_t>(program_.code.size()); }

  static bool is_closer(Keyword keyword) {
    return keyword == Keyword::Else || keyword == Keyword::ElseIf || keyword == Keyword::EndIf ||
           keyword == Keyword::EndOnce;
  }

  // The keyword of a "<<" line, without reading the rest of it.
  static Keyword peek_keyword(const BodyLine& line) {
    // Plain text and choice lines give None as well, the same answer as a host command; callers
    // that care must check for "<<" first.
    if (!line.text.starts_with("<<")) return Keyword::None;
    const std::size_t begin = skip_white_space(line.text, 2);
    std::size_t end = begin;
    while (end < line.text.size() && is_word_byte(line.text[end])) ++end;
    return keyword_of(line.text.substr(begin, end - begin));
  }

  bool stray_closer(const BodyLine& line) {
    return fail_at(line, line.column, "unexpected token `" + excerpt(line.text) + "`");
  }

  // Runs until the body ends, a line is indented at most `stop_indent`, or a block's
  // closing line comes (left for the block to take).
  bool parse_statements(int64_t stop_indent, std::size_t depth) {
    while (next_ < body_.size()) {
      const BodyLine& line = body_[next_];
      // Compared as signed numbers because of the -1 at the top level. Under an option indented by
      // 2, lines indented by 3 or more belong to its body, and one at 2 ends it.
      if (static_cast<int64_t>(line.indent) <= stop_indent) return true;
      if (line.text.starts_with("->")) {
        if (!parse_choice(depth, true)) return false;
      } else if (line.text.starts_with("=>")) {
        if (!parse_choice(depth, false)) return false;
      } else if (line.text.starts_with("<<")) {
        // Not consumed: the block that called this parser checks whether the closing line is the
        // right one.
        if (is_closer(peek_keyword(line))) return true;
        if (!parse_command(stop_indent, depth)) return false;
      } else {
        if (!parse_line()) return false;
      }
    }
    return true;
  }

  bool read_command(const BodyLine& line, CommandLine& command) {
    const std::string_view text = line.text;
    const std::size_t begin = skip_white_space(text, 2);
    std::size_t word_end = begin;
    while (word_end < text.size() && is_word_byte(text[word_end])) ++word_end;
    command.keyword = keyword_of(text.substr(begin, word_end - begin));
    const bool expression = command.keyword == Keyword::If || command.keyword == Keyword::ElseIf ||
                            command.keyword == Keyword::Once || command.keyword == Keyword::Set ||
                            command.keyword == Keyword::Declare;
    // In "<<set $a = 1>>" the keyword ends at 5 and ">>" is at 12, which leaves " $a = 1". A host
    // command keeps its own name in the content, so that starts at 2.
    command.content_begin = command.keyword == Keyword::None ? 2 : word_end;
    command.content_end = find_command_end(text, 2, expression);
    if (command.content_end == std::string_view::npos) {
      return fail_at(line, line.column, "malformed command (missing `>>`): `" + excerpt(text) + "`");
    }
    std::optional<std::vector<std::string>> tags = parse_tags(text.substr(command.content_end + 2));
    // After ">>" only tags may follow.
    if (!tags) return fail_at(line, line.column, "malformed command `" + excerpt(text) + "`");
    command.tags = std::move(*tags);
    return true;
  }

  std::string_view content(const BodyLine& line, const CommandLine& command) const {
    return line.text.substr(command.content_begin, command.content_end - command.content_begin);
  }

  // `part` must be a view into this line's text. With the text at column 5, a part 6 bytes into it
  // lies at column 11.
  uint32_t column_of(const BodyLine& line, std::string_view part) const {
    return line.column + static_cast<uint32_t>(part.data() - line.text.data());
  }

  // `expression` is written only on success, so a caller's kNone survives until a condition has
  // really been compiled.
  bool compile_in(const BodyLine& line, std::string_view text, uint32_t& expression) {
    sim_core::Expected<uint32_t, SyntaxError> compiled = compile_expression(interner_, text, column_of(line, text));
    if (!compiled) return fail_at(line, compiled.error());
    expression = *compiled;
    return true;
  }

  bool enter_block(const BodyLine& line, std::size_t depth) {
    // Blocks and choices are parsed by recursion, so this bounds the call stack. A body starts at
    // depth 0, which allows exactly kMaxNesting levels.
    if (depth + 1 > kMaxNesting) return fail_at(line, line.column, "nesting too deep");
    return true;
  }

  bool parse_command(int64_t stop_indent, std::size_t depth) {
    const BodyLine& line = body_[next_];
    CommandLine command;
    if (!read_command(line, command)) return false;
    const std::string_view rest = content(line, command);
    const std::string_view trimmed = trim_white_space(rest);
    const auto malformed = [&] { return fail_at(line, line.column, "malformed command `" + excerpt(line.text) + "`"); };
    switch (command.keyword) {
      case Keyword::If: return parse_if(line, rest, stop_indent, depth);
      case Keyword::Once: return parse_once(line, trimmed, stop_indent, depth);
      case Keyword::Set:
      case Keyword::Declare: return parse_assignment(line, command.keyword, rest);
      case Keyword::Jump:
      case Keyword::Detour:
        if (trimmed.empty()) return malformed();
        // The whole trimmed rest is the title, spaces included. The instruction's `a` stays 0
        // until run() resolves the reference.
        references_.push_back(
            Reference{emit(command.keyword == Keyword::Jump ? Op::JumpNode : Op::Detour), std::string(trimmed)});
        ++next_;
        return true;
      case Keyword::Return:
      case Keyword::Stop:
        if (!trimmed.empty()) return malformed();
        emit(command.keyword == Keyword::Return ? Op::Return : Op::Stop);
        ++next_;
        return true;
      case Keyword::None: {
        sim_core::Expected<ParsedText, SyntaxError> text =
            parse_text(interner_, rest, column_of(line, rest), TextKind::Command, line.text);
        if (!text) return fail_at(line, text.error());
        // Any word that is no keyword ends up here, so a misspelt one such as "<<sett ...>>" is
        // handled as a host command. Only this branch keeps the tags after ">>".
        program_.commands.push_back(CommandStatement{std::move(text->text), std::move(command.tags)});
        emit(Op::Command, static_cast<uint32_t>(program_.commands.size() - 1));
        ++next_;
        return true;
      }
      default: return stray_closer(line);
    }
  }

  // After a block's body: the closing line that must come, at the opening's indentation.
  bool take_closer(const BodyLine& opener, Keyword& keyword) {
    // Accepts any kind of closing line and leaves it unread; the caller decides whether the kind
    // fits and moves `next_`.
    if (next_ >= body_.size() || !is_closer(peek_keyword(body_[next_]))) {
      // The current line can be something other than a closer when it is indented so little that
      // it ends the enclosing option's body while this block is still open.
      const BodyLine& at = next_ < body_.size() ? body_[next_] : end_line_;
      return fail(at.number, at.column, "unexpected end of input");
    }
    const BodyLine& closer = body_[next_];
    // The indentation must be equal, not just close, so a block cannot take the closing line of
    // another one at a different level.
    if (closer.indent != opener.indent) return stray_closer(closer);
    keyword = peek_keyword(closer);
    return true;
  }

  // Closing lines carry nothing after their keyword.
  bool bare_closer(const BodyLine& line) {
    CommandLine command;
    if (!read_command(line, command)) return false;
    // Rejects "<<else if $x>>", for example: the keyword is `else`, and " if $x" remains as
    // content.
    if (!trim_white_space(content(line, command)).empty()) {
      return fail_at(line, line.column, "malformed command `" + excerpt(line.text) + "`");
    }
    return true;
  }

  // Each branch becomes a conditional jump, its body and a Goto to the end. With one line per
  // branch, starting at 10: JumpIfFalse at 10, line at 11, Goto at 12, else line at 13. The jump
  // is patched to 13 and the Goto to 14.
  bool parse_if(const BodyLine& opener, std::string_view condition_text, int64_t stop_indent, std::size_t depth) {
    if (!enter_block(opener, depth)) return false;
    std::vector<uint32_t> exits;
    uint32_t condition = 0;
    if (!compile_in(opener, condition_text, condition)) return false;
    ++next_;
    while (true) {
      const uint32_t skip = emit(Op::JumpIfFalse, condition);
      // Passes on the outer stop indent and not the opener's own, so the body of an `if` need not
      // be indented; its closing line ends it.
      if (!parse_statements(stop_indent, depth + 1)) return false;
      exits.push_back(emit(Op::Goto));
      // Set after the Goto has been emitted, so a false condition lands on the next branch and not
      // on the jump that leaves the block.
      program_.code[skip].b = here();
      Keyword keyword = Keyword::None;
      if (!take_closer(opener, keyword)) return false;
      const BodyLine& closer = body_[next_];
      if (keyword == Keyword::ElseIf) {
        CommandLine command;
        if (!read_command(closer, command) || !compile_in(closer, content(closer, command), condition)) return false;
        ++next_;
        continue;
      }
      if (keyword == Keyword::EndOnce) return stray_closer(closer);
      if (!bare_closer(closer)) return false;
      ++next_;
      if (keyword == Keyword::Else) {
        if (!parse_statements(stop_indent, depth + 1)) return false;
        if (!take_closer(opener, keyword)) return false;
        // After `else` only `endif` may follow; a second `else` or a late `elseif` is an error.
        if (keyword != Keyword::EndIf) return stray_closer(body_[next_]);
        if (!bare_closer(body_[next_])) return false;
        ++next_;
      }
      break;
    }
    // All branches leave to the same point, which is known only now that the last one has been
    // compiled.
    for (uint32_t exit : exits) program_.code[exit].b = here();
    return true;
  }

  bool parse_once(const BodyLine& opener, std::string_view rest, int64_t stop_indent, std::size_t depth) {
    if (!enter_block(opener, depth)) return false;
    uint32_t condition = kNone;
    if (!rest.empty()) {
      // The byte after "if" must not continue a word: "<<once if $a>>" has a condition, while
      // "<<once iffy>>" is malformed.
      const bool is_if = rest.starts_with("if") && (rest.size() == 2 || !is_word_byte(rest[2]));
      if (!is_if) return fail_at(opener, opener.column, "malformed command `" + std::string(opener.text) + "`");
      if (!compile_in(opener, rest.substr(2), condition)) return false;
    }
    ++next_;
    // Each block gets a slot number of its own, drawn from the same counter as options marked
    // `once`, so no two share one. `b` is patched below with the place to go when the body is
    // skipped.
    const uint32_t once = emit(Op::Once, program_.once_slots++, 0, condition);
    if (!parse_statements(stop_indent, depth + 1)) return false;
    Keyword keyword = Keyword::None;
    if (!take_closer(opener, keyword)) return false;
    if (keyword != Keyword::Else && keyword != Keyword::EndOnce) return stray_closer(body_[next_]);
    if (!bare_closer(body_[next_])) return false;
    ++next_;
    if (keyword == Keyword::Else) {
      // Needed only with an `else` part, to carry the end of the first body past it. Without one,
      // the body simply runs on into the code after the block.
      const uint32_t exit = emit(Op::Goto);
      program_.code[once].b = here();
      if (!parse_statements(stop_indent, depth + 1)) return false;
      if (!take_closer(opener, keyword)) return false;
      if (keyword != Keyword::EndOnce) return stray_closer(body_[next_]);
      if (!bare_closer(body_[next_])) return false;
      ++next_;
      // Both exits meet after the `else` part: the first body jumps here, the second one falls
      // through.
      program_.code[exit].b = here();
    } else {
      program_.code[once].b = here();
    }
    return true;
  }

  bool parse_assignment(const BodyLine& line, Keyword keyword, std::string_view rest) {
    const std::size_t start = skip_white_space(rest, 0);
    if (start == rest.size()) return fail_at(line, column_of(line, rest.substr(start)), "unexpected end of expression");
    if (rest[start] != '$') {
      // Collects the offending word for the message. For "<<set = 1>>" that word is empty, so at
      // least one byte is quoted and the message shows "=".
      std::size_t end = start;
      while (end < rest.size() && white_space_length(rest, end) == 0 && rest[end] != '=') ++end;
      return fail_at(line, column_of(line, rest.substr(start)),
                     "unexpected character `" + excerpt(rest.substr(start, std::max<std::size_t>(end - start, 1))) +
                         "` in expression; did you mean `$` for a variable?");
    }
    std::size_t name_end = start + 1;
    // White space is tested first because it may itself be a multi-byte character, whose bytes the
    // 0x80 test would otherwise take into the name.
    while (name_end < rest.size() && white_space_length(rest, name_end) == 0 &&
           (is_word_byte(rest[name_end]) || static_cast<unsigned char>(rest[name_end]) >= 0x80)) {
      ++name_end;
    }
    if (name_end == start + 1) return fail_at(line, column_of(line, rest.substr(start)), "unexpected token `$`");
    const uint32_t variable = interner_.variable(rest.substr(start, name_end - start));
    const std::size_t op = skip_white_space(rest, name_end);
    std::size_t value = std::string_view::npos;
    // A double "==" is a comparison and not an assignment, so "<<set $a == 1>>" is refused here.
    if (op < rest.size() && rest[op] == '=' && (op + 1 == rest.size() || rest[op + 1] != '=')) {
      value = op + 1;
    } else if (keyword == Keyword::Set && rest.substr(op).starts_with("to") &&
               (op + 2 == rest.size() || white_space_length(rest, op + 2) > 0)) {
      value = op + 2;
    }
    if (value == std::string_view::npos) {
      std::size_t got_end = op;
      while (got_end < rest.size() && white_space_length(rest, got_end) == 0) ++got_end;
      const std::string got = op == rest.size() ? ">>" : excerpt(rest.substr(op, got_end - op));
      return fail_at(line, column_of(line, rest.substr(op)),
                     keyword == Keyword::Set
                         ? "expected `= expr` or `to expr` after variable in `<<set>>`, got `" + got + "`"
                         : "expected `= expr` after variable in `<<declare>>`, got `" + got + "`");
    }
    uint32_t expression = 0;
    // Runs for repeated declarations too, so a syntax error in one is reported even though its
    // value would not be used.
    if (!compile_in(line, rest.substr(value), expression)) return false;
    if (keyword == Keyword::Set) {
      emit(Op::Set, variable, expression);
    } else if (declared_.size() <= variable || !declared_[variable]) {
      // The first declaration of a name counts, wherever it sits in the script.
      if (declared_.size() <= variable) declared_.resize(variable + 1, false);
      // `declared_` is indexed by variable and grows on demand; a variable beyond its end has not
      // been declared yet.
      declared_[variable] = true;
      declarations_.push_back(Declaration{variable, expression});
    }
    ++next_;
    return true;
  }

  // The line's speaker, text and tags, for lines and line-group items.
  bool read_line(const BodyLine& line, std::string_view text, TextKind kind, LineStatement& statement,
                 uint32_t& condition) {
    text = trim_white_space(text);
    if (const std::optional<std::string_view> speaker = find_speaker(text)) {
      statement.speaker = std::string(*speaker);
      // Skips the speaker's name and the one byte that separates it from the text. The result is
      // still a view into the line, as column_of requires.
      text = text.substr(speaker->size() + 1);
    }
    sim_core::Expected<ParsedText, SyntaxError> parsed =
        parse_text(interner_, text, column_of(line, text), kind, line.text);
    if (!parsed) return fail_at(line, parsed.error());
    statement.text = std::move(parsed->text);
    statement.tags = std::move(parsed->tags);
    for (const std::string& tag : statement.tags) {
      // The id is what follows the five bytes of the prefix: "line:intro" gives "intro". Where
      // tags contradict each other, the last one counts.
      if (tag.starts_with("line:")) statement.id = tag.substr(5);
      if (tag == "narration") statement.mode = LineMode::Narration;
      if (tag == "debug") statement.mode = LineMode::Debug;
    }
    condition = parsed->condition;
    return true;
  }

  bool parse_line() {
    const BodyLine& line = body_[next_];
    LineStatement statement;
    uint32_t condition = kNone;
    if (!read_line(line, line.text, TextKind::Line, statement, condition)) return false;
    // The statement goes into its table first, since the instruction refers to it by the index of
    // the last entry.
    program_.lines.push_back(std::move(statement));
    emit(Op::Line, static_cast<uint32_t>(program_.lines.size() - 1));
    ++next_;
    return true;
  }

  // A run of options ("->") or of line-group items ("=>") at one indentation, each with
  // the more deeply indented lines under it as its body.
  bool parse_choice(std::size_t depth, bool options) {
    const BodyLine& first = body_[next_];
    if (!enter_block(first, depth)) return false;
    const uint32_t indent = first.indent;
    const std::string_view marker = options ? "->" : "=>";
    uint32_t group = 0;
    if (options) {
      // Kept as an index because a choice nested in one of the bodies appends to the same table
      // and may move its entries; a reference held across parse_statements would dangle.
      group = static_cast<uint32_t>(program_.option_groups.size());
      program_.option_groups.emplace_back();
      emit(Op::Options, group);
    } else {
      group = static_cast<uint32_t>(program_.line_groups.size());
      program_.line_groups.emplace_back();
      emit(Op::LineGroup, group);
    }
    std::vector<uint32_t> exits;
    // A plain line, another indentation or the other marker ends the group. "=>" directly after
    // "->" at the same indentation thus starts a second group.
    while (next_ < body_.size() && body_[next_].indent == indent && body_[next_].text.starts_with(marker)) {
      const BodyLine& line = body_[next_];
      std::string_view text = trim_white_space(line.text.substr(2));
      if (options) {
        OptionEntry entry;
        // The word must be followed by white space or the end, so "-> once Run it" shows once
        // while "-> onceover" keeps its full text.
        if (text.starts_with("once") && (text.size() == 4 || white_space_length(text, 4) > 0)) {
          entry.once_slot = program_.once_slots++;
          text = text.substr(4);
        }
        sim_core::Expected<ParsedText, SyntaxError> parsed =
            parse_text(interner_, text, column_of(line, text), TextKind::Option, line.text);
        if (!parsed) return fail_at(line, parsed.error());
        entry.text = std::move(parsed->text);
        entry.tags = std::move(parsed->tags);
        entry.condition = parsed->condition;
        // Bodies lie one after another behind the Options instruction. With that at 20 and two
        // one-line bodies, they start at 21 and 23, each followed by a Goto, and the group ends at
        // 25.
        entry.body = here();
        program_.option_groups[group].options.push_back(std::move(entry));
      } else {
        LineGroupItem item;
        if (!read_line(line, text, TextKind::LineGroup, item.line, item.condition)) return false;
        item.body = here();
        program_.line_groups[group].items.push_back(std::move(item));
      }
      ++next_;
      // Only lines indented deeper than the marker belong to the body. There may be none, in which
      // case the body is just the Goto below.
      if (!parse_statements(indent, depth + 1)) return false;
      exits.push_back(emit(Op::Goto));
    }
    // Every body continues after the whole group; without these jumps the first would run on into
    // the second.
    for (uint32_t exit : exits) program_.code[exit].b = here();
    if (options) {
      program_.option_groups[group].end = here();
    } else {
      program_.line_groups[group].end = here();
    }
    return true;
  }

  std::string_view source_name_;
  std::string_view text_;
  Program& program_;
  Interner interner_;
  Failure failure_;
  // Kept outside split_nodes so that end_position can name the last line.
  uint32_t line_count_ = 0;

  // Must not change while its node is being compiled, because the parse methods hold references to
  // its elements across recursive calls.
  std::vector<BodyLine> body_;  // of the node being compiled
  std::size_t next_ = 0;        // next body line to read
  BodyLine end_line_;           // its "===" line

  std::vector<Reference> references_;
  std::vector<Declaration> declarations_;
  std::vector<bool> declared_;
};

}  // namespace

std::string script_too_large_message(std::string_view size) {
  return "script too large (" + std::string(size) + " bytes; the limit is " + std::to_string(kMaxScriptBytes) + ")";
}

sim_core::Expected<std::shared_ptr<const Program>, ScriptError> compile_script(std::string_view source_name,
                                                                               std::string_view text) {
  // Counts bytes, not characters, and a script of exactly the limit is still accepted.
  if (text.size() > kMaxScriptBytes) {
    return sim_core::Unexpected{ScriptError{script_too_large_message(std::to_string(text.size()))}};
  }
  auto program = std::make_shared<Program>();
  // The compiler is a temporary that refers to the text and the program, and it is gone after this
  // statement. If it failed, the half-filled program is released on return.
  sim_core::Expected<std::monostate, ScriptError> compiled = Compiler(source_name, text, *program).run();
  if (!compiled) return sim_core::Unexpected{std::move(compiled).error()};
  return std::shared_ptr<const Program>(std::move(program));
}

// Does a full compile, so it finds the same errors as loading would. On success it lists one title
// per node in source order, which means a title shared by two nodes appears twice.
sim_core::Expected<std::vector<std::string>, ScriptError> check_script(std::string_view source_name,
                                                                       std::string_view text) {
  sim_core::Expected<std::shared_ptr<const Program>, ScriptError> program = compile_script(source_name, text);
  if (!program) return sim_core::Unexpected{std::move(program).error()};
  std::vector<std::string> titles;
  for (const Node& node : (*program)->nodes) titles.push_back((*program)->titles[node.title].name);
  return titles;
}

}  // namespace sim_tutorial::parse
