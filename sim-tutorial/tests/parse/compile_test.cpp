/*
 * Compiles small scripts and compares the complete error text, including line and column, or
 * expects an empty text where the script must compile. Syntax cases sit in a table whose expected
 * messages are put together by small helpers, while later tests cover checks made after parsing,
 * the cutting of long quotes, and the size and nesting limits. Limits are tried at the last
 * accepted value and one step beyond it. Scripts built by start_node() have two lines ahead of the
 * body, and the expected line numbers depend on that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_driver.h"
#include "sim_tutorial/parse/script.h"

namespace sim_tutorial::parse::testing {
namespace {

// One row of a table: the script to compile and the exact error it must give. The name only labels
// a failure.
struct ErrorCase {
  const char* name;
  std::string script;
  std::string error;
};

// Follows the token message for a stray else or elseif, and also an expression error found on an
// elseif line.
constexpr const char* kElseHint = " - unexpected `<<else>>`/`<<elseif>>`; check that the matching `<<if>>` is correct";

// The command is quoted twice exactly as written, so "<<endif now>>" appears with its extra word
// in both places.
std::string closer_hint(const std::string& line) {
  return " - `" + line + "` has no matching opening block; check indentation and that every `<<if>>` or `<<once>>` " +
         "has a corresponding `" + line + "`";
}

// Lines and columns count from 1, and "<source>" stands where the script's name goes: at(3, 6,
// "x") gives "parse error at <source>:3:6: x".
std::string at(int line, int column, const std::string& message) {
  return "parse error at <source>:" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

// Body lines of start_node() begin on line 3.
const std::vector<ErrorCase>& syntax_cases() {
  static const std::vector<ErrorCase> cases = {
      {"empty script", "", at(1, 1, "no nodes in source")},
      {"only comments and blank lines", "// nothing here\n\n   \n", at(1, 1, "no nodes in source")},
      {"missing title", "tags: a\n---\nhi\n===\n", at(2, 1, "node is missing a `title:` header")},
      {"empty title", "title:\n---\n===\n", at(2, 1, "node is missing a `title:` header")},
      {"header without colon", "title: Start\n  foo bar\n---\n===\n", at(2, 3, "invalid header line: `foo bar`")},
      {"=== instead of ---", "title: Start\n===\n",
       at(2, 1, "found `===` where `---` body delimiter was expected - is the `---` line missing?")},
      {"longer --- line", "title: Start\n----\n===\n", at(2, 1, "expected `---`, got `----`")},
      {"longer === line", "title: Start\n---\nhi\n=== x\n", at(4, 1, "expected `===`, got `=== x`")},
      {"--- inside a body", "title: Start\n---\nhi\n---\n===\n", at(4, 1, "expected `===`, got `---`")},
      {"end of file in headers", "title: Start\n", at(2, 1, "unexpected end of file, expected `---`")},
      {"end of file in a body", "title: Start\n---\nhi", at(3, 3, "unexpected end of file, expected `===`")},
      {"title inside a body", "title: Start\n---\nhi\ntitle: Next\n---\n===\n",
       at(4, 1, "found `title:` inside a node body - did you forget `===` to close the previous node?")},
      {"unclosed if", start_node("<<if true>>\nhi\n"), at(5, 1, "unexpected end of input")},
      {"if left open in an option body", start_node("-> A\n    <<if true>>\n-> B\n<<endif>>\n"),
       at(5, 1, "unexpected end of input")},
      {"stray else", start_node("<<else>>\n"), at(3, 1, "unexpected token `<<else>>`") + kElseHint},
      {"stray elseif", start_node("<<elseif $x>>\n"), at(3, 1, "unexpected token `<<elseif $x>>`") + kElseHint},
      {"second else", start_node("<<if true>>\n<<else>>\n<<else>>\n<<endif>>\n"),
       at(5, 1, "unexpected token `<<else>>`") + kElseHint},
      {"expression error on an elseif line", start_node("<<if true>>\n<<elseif 1 +>>\n<<endif>>\n"),
       at(4, 13, "unexpected end of expression") + kElseHint},
      {"stray endif", start_node("<<endif>>\n"), at(3, 1, "unexpected token `<<endif>>`") + closer_hint("<<endif>>")},
      {"endif at another indentation", start_node("<<if true>>\n  hi\n  <<endif>>\n"),
       at(5, 3, "unexpected token `<<endif>>`") + closer_hint("<<endif>>")},
      {"endonce closing an if", start_node("<<if true>>\n<<endonce>>\n"),
       at(4, 1, "unexpected token `<<endonce>>`") + closer_hint("<<endonce>>")},
      {"endif closing a once", start_node("<<once>>\n<<endif>>\n"),
       at(4, 1, "unexpected token `<<endif>>`") + closer_hint("<<endif>>")},
      {"endif with words after it", start_node("<<if true>>\n<<endif now>>\n"),
       at(4, 1, "malformed command `<<endif now>>`") + closer_hint("<<endif now>>")},
      {"unclosed { in a line", start_node("Score {$x\n"), at(3, 7, "unclosed `{` in line text: `Score {$x`")},
      {"unclosed { in an option", start_node("-> Go {$x\n"), at(3, 7, "unclosed `{` in option text: `Go {$x`")},
      {"unclosed { in a line group", start_node("=> Hi {\n"), at(3, 7, "unclosed `{` in line group text: `Hi {`")},
      {"unclosed [ in a line", start_node("A [b bold\n"), at(3, 3, "unclosed `[` in line text: `A [b bold`")},
      {"unclosed [ in an option", start_node("-> [b\n"), at(3, 4, "unclosed `[` in option text: `[b`")},
      {"unclosed [ in an indented option with tags", start_node("  -> Go [b now #tag\n"),
       at(3, 9, "unclosed `[` in option text: `Go [b now #tag`")},
      {"set without = or to", start_node("<<set $x 5>>\n"),
       at(3, 10, "expected `= expr` or `to expr` after variable in `<<set>>`, got `5`")},
      {"set without a value", start_node("<<set $x>>\n"),
       at(3, 9, "expected `= expr` or `to expr` after variable in `<<set>>`, got `>>`")},
      {"set with ==", start_node("<<set $x == 1>>\n"),
       at(3, 10, "expected `= expr` or `to expr` after variable in `<<set>>`, got `==`")},
      {"declare with to", start_node("<<declare $x to 1>>\n"),
       at(3, 14, "expected `= expr` after variable in `<<declare>>`, got `to`")},
      {"set without $", start_node("<<set x = 1>>\n"),
       at(3, 7, "unexpected character `x` in expression; did you mean `$` for a variable?")},
      {"jump without a title", start_node("<<jump>>\n"), at(3, 1, "malformed command `<<jump>>`")},
      {"stop with an argument", start_node("<<stop now>>\n"), at(3, 1, "malformed command `<<stop now>>`")},
      {"once with something but if", start_node("<<once when $x>>\n<<endonce>>\n"),
       at(3, 1, "malformed command `<<once when $x>>`")},
      {"text after a command", start_node("<<a>> b\n"), at(3, 1, "malformed command `<<a>> b`")},
      {"command without >>", start_node("<<wait_for tool_via\n"),
       at(3, 1, "malformed command (missing `>>`): `<<wait_for tool_via`")},
      {"option condition that is not if", start_node("-> A <<when $x>>\n"),
       at(3, 6, "malformed command `-> A <<when $x>>`")},
      {"option condition without >>", start_node("-> A <<if $x\n"),
       at(3, 6, "malformed command (missing `>>`): `-> A <<if $x`")},
      {"option text after its condition", start_node("-> A <<if $x>> more\n"),
       at(3, 6, "malformed command `-> A <<if $x>> more`")},
      {"empty condition", start_node("<<if>>\n<<endif>>\n"), at(3, 5, "unexpected end of expression")},
      {"operator where a value belongs", start_node("<<if * 2>>\n<<endif>>\n"), at(3, 6, "unexpected token `*`")},
      {"lone =", start_node("<<if $a = 1>>\n<<endif>>\n"), at(3, 9, "unexpected token after expression: =")},
      {"two values", start_node("<<if 1 2>>\n<<endif>>\n"), at(3, 8, "unexpected token after expression: 2")},
      {"bare word", start_node("<<if score > 1>>\n<<endif>>\n"),
       at(3, 6, "unexpected character `score` in expression; did you mean `$` for a variable?")},
      {"number past 64-bit floating point", start_node("<<set $x = " + std::string(400, '9') + ">>\n"),
       at(3, 12, "number `" + std::string(200, '9') + "...` is out of range")},
      {"number too small to hold", start_node("<<set $x = 0." + std::string(400, '0') + "1>>\n"),
       at(3, 12, "number `0." + std::string(198, '0') + "...` is out of range")},
      {"stray character", start_node("<<if $a @ 1>>\n<<endif>>\n"),
       at(3, 9, "unexpected character `@` in expression; did you mean `$` for a variable?")},
      {"unterminated string", start_node("{\"abc}\n"), at(3, 1, "unclosed `{` in line text: `{\"abc}`")},
      {"unterminated string in a condition", start_node("<<if \"a>>\n<<endif>>\n"),
       at(3, 8, "unexpected end of expression")},
      {"missing )", start_node("<<if (1 + 2>>\n<<endif>>\n"), at(3, 12, "expected closing `)`")},
      {"missing ) after arguments", start_node("<<if min(1 2)>>\n<<endif>>\n"),
       at(3, 12, "expected `)` after function arguments")},
      {"bad interpolation", start_node("Total: {1 +}\n"), at(3, 12, "unexpected end of expression")},
      {"bad when header", "title: Start\nwhen: $x ==\n---\n===\n", at(2, 12, "unexpected end of expression")},
  };
  return cases;
}

TEST(CompileScript, SyntaxErrorsNameSourceLineColumnAndMessage) {
  for (const ErrorCase& c : syntax_cases()) {
    // A script that wrongly compiles fails here too, since compile_error() then returns an empty
    // text. EXPECT lets the remaining rows run after a failure.
    EXPECT_EQ(compile_error(c.script), c.error) << c.name << "\n" << c.script;
  }
}

TEST(CompileScript, ChecksAfterParsing) {
  const std::vector<ErrorCase> cases = {
      {"two nodes of one title", "title: A\n---\n===\ntitle: Start\n---\n===\ntitle: A\n---\n===\n",
       "duplicate node title 'A'"},
      {"two unconditional nodes in a when group",
       "title: A\nwhen: true\n---\n===\ntitle: A\n---\n===\ntitle: A\n---\n===\n", "duplicate node title 'A'"},
      {"jump to a missing node", start_node("<<jump Nowhere>>\n"),
       "validation error: reference to unknown node 'Nowhere'"},
      {"detour to a missing node", start_node("-> a\n    <<detour Elsewhere>>\n"),
       "validation error: reference to unknown node 'Elsewhere'"},
      {"declaration reading a later one", start_node("<<declare $a = $b + 1>>\n<<declare $b = 1>>\n"),
       "validation error: undefined variable '$b'"},
      {"declaration that divides by zero", start_node("<<declare $a = 1 / 0>>\n"),
       "validation error: protocol violation: division by zero"},
      // Syntax comes first, then titles, then references.
      {"parse error after a duplicate", "title: A\n---\n===\ntitle: A\n---\n===\ntitle: B\n---\n<<if>>\n===\n",
       at(9, 5, "unexpected end of expression")},
      {"duplicate before a bad reference", "title: A\n---\n<<jump Nowhere>>\n===\ntitle: A\n---\n===\n",
       "duplicate node title 'A'"},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(compile_error(c.script), c.error) << c.name;
}

TEST(CompileScript, QuotesOfLongLinesAreCut) {
  // At 300 bytes the line is well past the 200 that a message quotes before it adds "...".
  const std::string line(300, 'a');
  EXPECT_EQ(compile_error("title: Start\n" + line + "\n---\n===\n"),
            at(2, 1, "invalid header line: `" + line.substr(0, 200) + "...`"));
  // The cut never splits a character: "x" and 99 two-byte characters fill 199 bytes.
  std::string accented = "x";
  // The text is 1 + 150 * 2 = 301 bytes long. Byte 200 would be the first half of the hundredth
  // accented character, so the cut moves back to 199.
  for (int i = 0; i < 150; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(compile_error("title: Start\n" + accented + "\n---\n===\n"),
            at(2, 1, "invalid header line: `" + accented.substr(0, 199) + "...`"));
  // Node names in validation errors are cut at the same length as quoted source lines.
  EXPECT_EQ(compile_error(start_node("<<jump " + line + ">>\n")),
            "validation error: reference to unknown node '" + line.substr(0, 200) + "...'");
}

TEST(CompileScript, SourceNameAppearsInParseErrors) {
  const auto program = compile_script("lessons/intro.txt", "title: A\n");
  // Must be an ASSERT: the next line reads error(), which is only valid when there is no value.
  ASSERT_FALSE(program.has_value());
  EXPECT_EQ(program.error().message, "parse error at lessons/intro.txt:2:1: unexpected end of file, expected `---`");
}

TEST(CompileScript, AcceptsCommentsBlankLinesCarriageReturnsAndMetadata) {
  // Comments stand before the node, among its headers, in its body and after its end, and none may
  // show up as an event. The expected "line Hello" also shows that the carriage return is not kept
  // as part of the text.
  const std::string script =
      "// a lesson\r\n\r\ntitle: Start\r\ntags: intro first\r\n// header comment\r\ncolor: blue\r\n"
      "position: 1,2\r\n---\r\n\r\n  // body comment\r\nHello\r\n===\r\n\r\n// the end\r\n";
  EXPECT_EQ(run_script(script), (std::vector<std::string>{"start Start", "line Hello", "end Start", "complete"}));
}

TEST(CompileScript, ScriptSizeLimit) {
  const std::string node = start_node("hi\n");
  // The filler is a comment after the node, so it adds bytes without adding syntax. The 2
  // subtracted is the length of the slashes that open it.
  std::string at_limit = node + "//" + std::string(kMaxScriptBytes - node.size() - 2, 'x');
  // Checks the arithmetic above first; a script of another size would make both of the following
  // expectations meaningless.
  ASSERT_EQ(at_limit.size(), kMaxScriptBytes);
  EXPECT_EQ(compile_error(at_limit), "");
  // One more byte in the same comment changes nothing but the size, so the error can only come
  // from the limit.
  at_limit.push_back('x');
  EXPECT_EQ(compile_error(at_limit), "script too large (1048577 bytes; the limit is 1048576)");
}

// Joins count copies of the text; a count of zero gives an empty string.
std::string repeat(const std::string& text, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += text;
  return out;
}

TEST(CompileScript, ExpressionNestingLimit) {
  // Opens and closes the same number of parentheses, so the script is well formed at any depth and
  // only the limit can reject it.
  const auto parens = [](std::size_t depth) {
    return start_node("<<if " + repeat("(", depth) + "1" + repeat(")", depth) + ">>\n<<endif>>\n");
  };
  EXPECT_EQ(compile_error(parens(kMaxNesting)), "");
  // The 257th parenthesis opens at offset 5 + 256 of the line.
  EXPECT_EQ(compile_error(parens(kMaxNesting + 1)), at(3, 262, "nesting too deep"));

  EXPECT_EQ(compile_error(start_node(std::string("{") + repeat("!", kMaxNesting) + "true}\n")), "");
  // The brace is column 1 and the minus signs start at column 2, so sign number 257 is at column
  // 258.
  EXPECT_EQ(compile_error(start_node(std::string("{") + repeat("-", kMaxNesting + 1) + "1}\n")),
            at(3, 258, "nesting too deep"));
  // Each "abs(" takes four columns. Call number 257 starts at column 2 + 256 * 4 = 1026, and the
  // error points at its parenthesis, three further on, at 1029.
  EXPECT_EQ(compile_error(start_node(std::string("{") + repeat("abs(", kMaxNesting + 1) + "1" +
                                     repeat(")", kMaxNesting + 1) + "}\n")),
            at(3, 1029, "nesting too deep"));

  // A long flat chain is no nesting at all.
  EXPECT_EQ(compile_error(start_node(std::string("{1") + repeat(" + 1", 100000) + "}\n")), "");

  // Values held at once: an argument list longer than the limit.
  std::string arguments = "1";
  // Counting from 1 up to and including kMaxNesting adds 256 arguments to the first one, 257 in
  // total.
  for (std::size_t i = 1; i <= kMaxNesting; ++i) arguments += ", 1";
  // The first argument is at column 6, after "{max(", and each later one is three columns further,
  // so number 257 is at 6 + 256 * 3 = 774.
  EXPECT_EQ(compile_error(start_node("{max(" + arguments + ")}\n")), at(3, 774, "nesting too deep"));
}

TEST(CompileScript, BlockNestingLimit) {
  const auto ifs = [](std::size_t depth) {
    return start_node(repeat("<<if true>>\n", depth) + repeat("<<endif>>\n", depth));
  };
  EXPECT_EQ(compile_error(ifs(kMaxNesting)), "");
  EXPECT_EQ(compile_error(ifs(kMaxNesting + 1)), at(3 + kMaxNesting, 1, "nesting too deep"));

  // Each option is indented one space more than the last, which puts it in the body of the option
  // above. Options need no closing line, so the depth comes from indentation alone.
  const auto options = [](std::size_t depth) {
    std::string body;
    for (std::size_t i = 0; i < depth; ++i) body += std::string(i, ' ') + "-> level\n";
    return start_node(body);
  };
  EXPECT_EQ(compile_error(options(kMaxNesting)), "");
  EXPECT_EQ(compile_error(options(kMaxNesting + 1)), at(3 + kMaxNesting, kMaxNesting + 1, "nesting too deep"));

  // Blocks of every kind count together.
  std::string mixed;
  // The loop runs 257 times and cycles through options, line groups and once blocks. That makes
  // 86, 86 and 85 of them, so no kind comes near the limit by itself and only a shared count can
  // fail. The once blocks stay open, yet the nesting error must come first.
  for (std::size_t i = 0; i <= kMaxNesting; ++i) {
    const std::string indent(i, ' ');
    mixed += indent + (i % 3 == 0 ? "-> o\n" : i % 3 == 1 ? "=> g\n" : "<<once>>\n");
  }
  EXPECT_EQ(compile_error(start_node(mixed)), at(3 + kMaxNesting, kMaxNesting + 1, "nesting too deep"));
}

TEST(CheckScript, ListsTheTitleOfEveryNodeInSourceOrder) {
  // "Room" is listed twice because the result has one entry for each node, not for each distinct
  // title. The first "Room" has a condition, so the pair is not a duplicate.
  const auto titles = check_script("<source>",
                                   "title: Room\nwhen: $a\n---\n===\ntitle: Start\n---\n===\n"
                                   "title: Room\n---\n===\ntitle: End\n---\n===\n");
  ASSERT_TRUE(titles.has_value()) << titles.error().message;
  EXPECT_EQ(*titles, (std::vector<std::string>{"Room", "Start", "Room", "End"}));

  // A script that does not parse gives the same error text here as it does from compiling.
  const auto broken = check_script("<source>", "title: A\n");
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().message, at(2, 1, "unexpected end of file, expected `---`"));
}

}  // namespace
}  // namespace sim_tutorial::parse::testing
