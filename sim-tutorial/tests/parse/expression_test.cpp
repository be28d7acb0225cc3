/*
 * Checks what script expressions evaluate to, and how values and errors read as text, by running
 * each one inside a script line. A test hands a table to expect_cases, which has interpolate put
 * the expression in braces at the end of a small node, run that through the script driver and
 * compare the one resulting event with the expected text. A case therefore covers parsing,
 * evaluation and formatting together, and an error is compared as text just like a value. Each
 * expression gets a script of its own with the same three declarations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_driver.h"

namespace sim_tutorial::parse::testing {
namespace {

// The expression is script source without its braces. Raw literals keep script escapes apart from
// C++ ones: R"("a\nb")" hands the script a backslash and an n, and the result must hold a real
// line break.
struct ExpressionCase {
  std::string expression;
  std::string result;  // the interpolated text, or "error <message>"
};

// Interpolates one expression in a node that declares $n = 7, $s = "ab" and $t = true.
std::string interpolate(const std::string& expression) {
  // Declarations give no event that said() reports, so a good run leaves just the interpolated
  // line or the error that replaced it.
  const std::vector<std::string> events =
      said(start_node("<<declare $n = 7>>\n<<declare $s = \"ab\">>\n<<declare $t = true>>\n{" + expression + "}\n"));
  // Returning the count as text makes the comparison fail with a readable message instead of
  // indexing an empty vector.
  if (events.size() != 1) return "unexpected event count " + std::to_string(events.size());
  if (events[0].starts_with("error ")) return events[0];
  return events[0].substr(std::string_view("line ").size());
}

void expect_cases(const std::vector<ExpressionCase>& cases) {
  // EXPECT_EQ lets the remaining cases run after a mismatch, and the streamed expression tells
  // which row failed.
  for (const ExpressionCase& c : cases) EXPECT_EQ(interpolate(c.expression), c.result) << c.expression;
}

// Numbers print with the fewest digits that read back as the same double, and without an exponent
// however large or small they are. That is why 123456789012345678901 ends in zeros and 1 /
// 10000000 gives 0.0000001. The product 0 * -1 is negative zero in floating point, yet must print
// without its sign.
TEST(Expressions, TextFormOfNumbers) {
  expect_cases({
      {"7 / 2", "3.5"},
      {"6 / 2", "3"},
      {"0.1 + 0.2", "0.30000000000000004"},
      {"1 / 3", "0.3333333333333333"},
      {"999999999999999", "999999999999999"},
      {"-999999999999999", "-999999999999999"},
      {"1000000000000000", "1000000000000000"},
      {"123456789012345678901", "123456789012345680000"},
      {"0 - 123456789012345678901", "-123456789012345680000"},
      {"1000000000000000.5", "1000000000000000.5"},
      {"1234567.125", "1234567.125"},
      {"0.000001", "0.000001"},
      {"1 / 10000000", "0.0000001"},
      {"-1 / 3000", "-0.0003333333333333333"},
      {".5", "0.5"},
      {"0 * -1", "0"},
      {"2.50", "2.5"},
  });
}

// Several rows change value if the grouping changes: 10 - 4 - 3 would be 9 when grouped from the
// right, 2 * 3 % 4 would be 6 if % bound tighter than *, and true || false && false would be false
// if || bound tighter than &&.
TEST(Expressions, PrecedenceAndGrouping) {
  expect_cases({
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"10 - 4 - 3", "3"},
      {"12 / 3 / 2", "2"},
      {"2 * 3 % 4", "2"},
      {"-2 * 3", "-6"},
      {"-(2 + 3)", "-5"},
      {"1 - -1", "2"},
      {"- -2", "2"},
      {"2 < 3 == true", "true"},
      {"!true == false", "true"},
      {"1 < 2 && 3 > 4", "false"},
      {"1 > 2 || 3 >= 3", "true"},
      {"false && true || true", "true"},
      {"true || false && false", "true"},
      {"1 + 1 == 2 && 3 <= 3", "true"},
  });
}

// The remainder takes the sign of the left operand, so -7 % 3 is -1 and 7 % -3 is 1. Equality
// converts nothing: true == 1 is false although 1 counts as true in a condition. && and || give a
// boolean, not an operand. The ideographic space literal is split before the 1 because C++ would
// otherwise read that digit as part of the hex escape.
TEST(Expressions, ValuesTruthAndEquality) {
  expect_cases({
      {"-7 % 3", "-1"},
      {"7 % -3", "1"},
      {"7.5 % 2", "1.5"},
      {"\"a\" + \"b\"", "ab"},
      {"$s + $s", "abab"},
      {"$n * 2", "14"},
      // No-break and ideographic spaces separate tokens as any white space does.
      {"$n\xC2\xA0+\xE3\x80\x80"
       "1",
       "8"},
      {R"("say \"hi\"")", "say \"hi\""},
      {R"("back\\slash")", "back\\slash"},
      {R"("a\nb")", "a\nb"},
      {R"("x\ty")", "x\\ty"},
      {"\"a\" == 1", "false"},
      {"1 == 1.0", "true"},
      {"true == 1", "false"},
      {"\"abc\" == \"abc\"", "true"},
      {"\"abc\" != \"abd\"", "true"},
      {"\"\" == false", "false"},
      {"!0", "true"},
      {"!\"\"", "true"},
      {"!\"x\"", "false"},
      {"!-1", "false"},
      {"!$t", "false"},
      {"\"\" || 5", "true"},
      {"\"x\" && 0", "false"},
      // The right operand is skipped when the left decides, so its error never happens.
      {"0 && $undefined", "false"},
      {"1 || 1 / 0", "true"},
      {"true", "true"},
  });
}

// `+` names both operand types since it accepts two kinds, while the other binary operators name
// just the first operand that is not a number: "a" - true reports the string, 1 < true the
// boolean.
TEST(Expressions, OperatorErrors) {
  expect_cases({
      {"1 + \"a\"", "error type mismatch in operator `+`: expected number or string, got number and string"},
      {"true + true", "error type mismatch in operator `+`: expected number or string, got boolean and boolean"},
      {"\"a\" > 1", "error type mismatch in operator `>`: expected number, got string"},
      {"1 < true", "error type mismatch in operator `<`: expected number, got boolean"},
      {"\"a\" - true", "error type mismatch in operator `-`: expected number, got string"},
      {"1 * \"2\"", "error type mismatch in operator `*`: expected number, got string"},
      {"\"a\" <= \"b\"", "error type mismatch in operator `<=`: expected number, got string"},
      {"-\"a\"", "error type mismatch in unary `-`: expected number, got string"},
      {"5 / 0", "error protocol violation: division by zero"},
      {"5 % 0", "error protocol violation: modulo by zero"},
      {"$nope + 1", "error undefined variable '$nope'"},
      {"foo(1)", "error function 'foo' error: unknown function"},
  });
}

// round() moves halves away from zero, and int() cuts toward zero where floor() goes down.
// plural() picks the singular for -1 and for 1.0000000000000002, the next double after 1, so it is
// no exact comparison with 1. select() splits an entry at its first colon, giving "2:3" for b, and
// stops at a match before it reaches a malformed entry. Start counts as visited while it is still
// running.
TEST(Expressions, BuiltinFunctions) {
  expect_cases({
      {"round(2.5)", "3"},
      {"round(-2.5)", "-3"},
      {"round(2.4)", "2"},
      {"floor(-1.5)", "-2"},
      {"ceil(1.2)", "2"},
      {"abs(-3)", "3"},
      {"int(-3.7)", "-3"},
      {"int(3.7)", "3"},
      {"min(2, 1)", "1"},
      {"max(2, 1)", "2"},
      {"clamp(5, 0, 3)", "3"},
      {"clamp(-1, 0, 3)", "0"},
      {"clamp(2, 0, 3)", "2"},
      {"string(1.5) + string(true) + string(\"x\")", "1.5truex"},
      {"plural(1, \"cell\", \"cells\")", "cell"},
      {"plural(-1, \"cell\", \"cells\")", "cell"},
      {"plural(1.0000000000000002, \"cell\", \"cells\")", "cell"},
      {"plural(2, \"cell\", \"cells\")", "cells"},
      {"plural(0, \"cell\", \"cells\")", "cells"},
      {"plural(1.5, \"cell\", \"cells\")", "cells"},
      {"select(\"a\", \"a:first|b:second|other:none\")", "first"},
      {"select(\"x\", \"a:first|b:second|other:none\")", "none"},
      {"select(\"other\", \"a:1|other:fallback\")", "fallback"},
      {"select(\"b\", \"a:1|b:2:3\")", "2:3"},
      {"select(\"a\", \"a:1|broken\")", "1"},
      {"select(\"x\", \"other:one|other:two\")", "one"},
      {"visited(\"Start\")", "true"},
      {"visited_count(\"Start\")", "1"},
      {"visited(\"Nowhere\")", "false"},
  });
}

// Argument errors list the types received, with () for none. In select(), a malformed entry is
// reported ahead of the missing fallback when no earlier entry matched.
TEST(Expressions, BuiltinFunctionErrors) {
  expect_cases({
      {"visited(1)", "error function 'visited' error: expected one string argument"},
      {"visited_count()", "error function 'visited_count' error: expected one string argument"},
      {"round(\"a\")", "error function 'round' error: expected 1 number argument, got (string)"},
      {"abs()", "error function 'abs' error: expected 1 number argument, got ()"},
      {"floor(1, 2)", "error function 'floor' error: expected 1 number argument, got (number, number)"},
      {"min(1)", "error function 'min' error: expected 2 number arguments, got (number)"},
      {"max(1, true)", "error function 'max' error: expected 2 number arguments, got (number, boolean)"},
      {"clamp(1, 2)", "error function 'clamp' error: expected 3 number arguments, got (number, number)"},
      {"clamp(1, 5, 1)", "error function 'clamp' error: low bound 5 is above high bound 1"},
      {"string()", "error function 'string' error: expected 1 argument"},
      {"string(1, 2)", "error function 'string' error: expected 1 argument"},
      {"plural(1, 2)", "error function 'plural' error: expected (number, string, string), got (number, number)"},
      {"plural(\"1\", \"a\", \"b\")",
       "error function 'plural' error: expected (number, string, string), got (string, string, string)"},
      {"select(\"a\")", "error function 'select' error: expected (string, string), got (string)"},
      {"select(1, \"a:b\")", "error function 'select' error: expected (string, string), got (number, string)"},
      {"select(\"x\", \"a:first\")",
       "error function 'select' error: no match for key 'x' and no 'other' fallback in mapping"},
      {"select(\"x\", \"a:first|b\")", "error function 'select' error: mapping entry 'b' has no ':' separator"},
      {"select(\"x\", \"\")", "error function 'select' error: mapping entry '' has no ':' separator"},
  });
}

}  // namespace
}  // namespace sim_tutorial::parse::testing
