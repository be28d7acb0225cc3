/*
 * Compiles expression text straight into stack-machine operations and later runs them against one
 * run's values. A recursive-descent parser reads one token ahead and appends operations in postfix
 * order to a code array shared by the program's expressions, so no syntax tree is built. Compiling
 * yields an index into the program's expression ranges, and evaluate takes that index and walks
 * the range over a value stack. The Interner replaces names and string literals with table indexes
 * along the way. Syntax errors come from compiling; type mismatches, undefined variables and
 * unknown functions come from evaluation.
 */
#include "parse/expression.h"
#include "parse/excerpt.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <span>
#include <utility>

#include "parse/builtins.h"
#include "parse/white_space.h"

namespace sim_tutorial::parse {

// A repeated name gets its first index back. variable_names and initial_values must grow together,
// because one index serves both, and LoadVariable uses that same index for the run's variable
// slots.
uint32_t Interner::variable(std::string_view name) {
  const auto found = variables_.find(name);
  if (found != variables_.end()) return found->second;
  const auto index = static_cast<uint32_t>(program_.variable_names.size());
  program_.variable_names.emplace_back(name);
  program_.initial_values.emplace_back();
  variables_.emplace(std::string(name), index);
  return index;
}

// The builtin is looked up once, when the name is first seen, and stored at the same index as the
// name. An unknown name still gets an index, and its error is raised when the call is evaluated,
// so `false && nope()` compiles and gives false.
uint32_t Interner::function(std::string_view name) {
  const auto found = functions_.find(name);
  if (found != functions_.end()) return found->second;
  const auto index = static_cast<uint32_t>(program_.function_names.size());
  program_.function_names.emplace_back(name);
  program_.functions.push_back(find_builtin(name));
  functions_.emplace(std::string(name), index);
  return index;
}

// Literals are not deduplicated: each call takes a new slot, even for text that is already stored.
uint32_t Interner::string(std::string text) {
  program_.strings.push_back(std::move(text));
  return static_cast<uint32_t>(program_.strings.size() - 1);
}

namespace {

enum class Tok : uint8_t {
  End,
  Number,
  String,
  True,
  False,
  Variable,
  Identifier,
  LeftParen,
  RightParen,
  Comma,
  OrOr,
  AndAnd,
  EqualEqual,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Bang,
  Stray,  // a character that only starts longer operators, such as a lone `=`
};

// `begin` and `end` are byte offsets into the expression text, with `end` exclusive. `number`
// carries a value for Number tokens and `text` for String tokens; otherwise they keep their
// defaults.
struct Token {
  Tok kind = Tok::End;
  std::size_t begin = 0;
  std::size_t end = 0;
  double number = 0;
  std::string text;  // string literal contents after escapes
};

// Bytes from 0x80 up are accepted so that non-ASCII letters work in names without decoding UTF-8.
// The loops in advance() also ask white_space_length, since this test alone would accept a white
// space character encoded in such bytes.
bool is_name_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || byte >= 0x80;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The lead byte gives the length, clamped to the bytes left so that a sequence cut off by the end
// of the text stays in range. `pos` must be below text.size().
std::size_t utf8_length(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
  return std::min(length, text.size() - pos);
}

// An instance is good for one run(), since position, counters and error are not reset. Parsing
// methods return false once fail() has stored an error, and callers hand that false straight up.
// The nesting counters may be left unbalanced on that path, which does not matter because the run
// ends there. On success, each parse method leaves `token_` on the first token it did not consume.
class ExpressionCompiler {
 public:
  ExpressionCompiler(Interner& interner, std::string_view text, uint32_t column)
      : interner_(interner), code_(interner.program().expr_code), text_(text), column_(column) {}

  sim_core::Expected<uint32_t, SyntaxError> run() {
    // The code array already holds earlier expressions, so this one is identified by its start and
    // end positions within it.
    const auto begin = static_cast<uint32_t>(code_.size());
    if (advance() && parse_level(0) && expect_end()) {
      Program& program = interner_.program();
      program.expressions.push_back(Expression{begin, static_cast<uint32_t>(code_.size())});
      return static_cast<uint32_t>(program.expressions.size() - 1);
    }
    // Drops the half-written operations so the next expression starts where this one did. Names
    // and strings interned before the error stay in their tables.
    code_.resize(begin);
    return sim_core::Unexpected{std::move(error_)};
  }

 private:
  bool fail(std::size_t offset, std::string message) {
    // Offsets count bytes from the start of the expression text; adding `column_` turns them into
    // a position in the script line.
    error_ = SyntaxError{column_ + static_cast<uint32_t>(offset), std::move(message)};
    return false;
  }

  // This views the source text, not `token_`, so the result stays valid after advance() replaces
  // the token.
  std::string_view token_text() const { return text_.substr(token_.begin, token_.end - token_.begin); }

  // Reads the next token into `token_`.
  bool advance() {
    while (pos_ < text_.size()) {
      const std::size_t space = white_space_length(text_, pos_);
      if (space == 0) break;
      pos_ += space;
    }
    // Clearing the token first removes the previous number or string and leaves the kind as End,
    // which is what the early return below relies on.
    token_ = Token{};
    token_.begin = pos_;
    if (pos_ >= text_.size()) {
      token_.end = pos_;
      return true;
    }
    const char c = text_[pos_];
    // At the end of the text `next` is NUL, which matches no second operator character and is not
    // a digit, so the checks below need no bounds test.
    const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
    if (is_digit(c) || (c == '.' && is_digit(next))) return lex_number();
    if (c == '"') return lex_string();
    if (c == '$') {
      std::size_t end = pos_ + 1;
      while (end < text_.size() && is_name_byte(text_[end]) && white_space_length(text_, end) == 0) ++end;
      // A lone `$` becomes Stray and is rejected by the parser. For a variable the token range
      // includes the `$`, so names are interned with it.
      return finish(end == pos_ + 1 ? Tok::Stray : Tok::Variable, end);
    }
    if (is_name_byte(c)) {
      std::size_t end = pos_;
      while (end < text_.size() && is_name_byte(text_[end]) && white_space_length(text_, end) == 0) ++end;
      const std::string_view word = text_.substr(pos_, end - pos_);
      return finish(word == "true" ? Tok::True : word == "false" ? Tok::False : Tok::Identifier, end);
    }
    const auto two = [&](char second, Tok both, Tok one) {
      return next == second ? finish(both, pos_ + 2) : finish(one, pos_ + 1);
    };
    switch (c) {
      case '|': return two('|', Tok::OrOr, Tok::Stray);
      case '&': return two('&', Tok::AndAnd, Tok::Stray);
      case '=': return two('=', Tok::EqualEqual, Tok::Stray);
      case '!': return two('=', Tok::NotEqual, Tok::Bang);
      case '<': return two('=', Tok::LessEqual, Tok::Less);
      case '>': return two('=', Tok::GreaterEqual, Tok::Greater);
      case '+': return finish(Tok::Plus, pos_ + 1);
      case '-': return finish(Tok::Minus, pos_ + 1);
      case '*': return finish(Tok::Star, pos_ + 1);
      case '/': return finish(Tok::Slash, pos_ + 1);
      case '%': return finish(Tok::Percent, pos_ + 1);
      case '(': return finish(Tok::LeftParen, pos_ + 1);
      case ')': return finish(Tok::RightParen, pos_ + 1);
      case ',': return finish(Tok::Comma, pos_ + 1);
      default: break;
    }
    return fail(pos_, "unexpected character `" + std::string(text_.substr(pos_, utf8_length(text_, pos_))) +
                          "` in expression; did you mean `$` for a variable?");
  }

  bool finish(Tok kind, std::size_t end) {
    token_.kind = kind;
    token_.end = end;
    pos_ = end;
    return true;
  }

  // Takes digits with an optional fraction, or a fraction alone such as `.5`. A dot counts only if
  // a digit follows, and exponents are not read: `1e5` lexes as the number 1 and then the
  // identifier `e5`, which expect_end() rejects.
  bool lex_number() {
    std::size_t end = pos_;
    while (end < text_.size() && is_digit(text_[end])) ++end;
    if (end < text_.size() && text_[end] == '.' && end + 1 < text_.size() && is_digit(text_[end + 1])) {
      ++end;
      while (end < text_.size() && is_digit(text_[end])) ++end;
    }
    const auto [stop, error] = std::from_chars(text_.data() + pos_, text_.data() + end, token_.number);
    (void)stop;
    // Numbers are 64-bit floating point: a literal they cannot hold is the author's
    // mistake, not a silent zero or infinity.
    if (error == std::errc::result_out_of_range) {
      return fail(pos_, "number `" + excerpt(text_.substr(pos_, end - pos_)) + "` is out of range");
    }
    return finish(Tok::Number, end);
  }

  // Recognises the escapes `\"`, `\\` and `\n`; any other pair keeps its backslash, so `\d` stays
  // two characters. Skipping both bytes of a pair is what stops an escaped quote from ending the
  // literal.
  bool lex_string() {
    std::size_t end = pos_ + 1;
    std::string value;
    while (end < text_.size() && text_[end] != '"') {
      if (text_[end] == '\\' && end + 1 < text_.size()) {
        const char escaped = text_[end + 1];
        if (escaped == '"' || escaped == '\\') {
          value.push_back(escaped);
        } else if (escaped == 'n') {
          value.push_back('\n');
        } else {
          value.push_back('\\');
          value.push_back(escaped);
        }
        end += 2;
        continue;
      }
      value.push_back(text_[end]);
      ++end;
    }
    if (end >= text_.size()) return fail(text_.size(), "unexpected end of expression");
    token_.text = std::move(value);
    return finish(Tok::String, end + 1);
  }

  void emit(ExprOpKind kind, uint32_t arg = 0, uint32_t arg2 = 0) { code_.push_back(ExprOp{kind, arg, arg2}); }

  // Values on the stack at once are bounded like nesting, so an argument list cannot pile
  // up unbounded strings.
  bool push_value(std::size_t offset) {
    // `stack_depth_` mirrors at compile time how many values evaluate() will hold at this point.
    // Code that emits an operation consuming values must lower it to match.
    if (++stack_depth_ > kMaxNesting) return fail(offset, "nesting too deep");
    return true;
  }

  // Bounds the parser's own recursion through parentheses, calls and unary operators. Each
  // successful construct lowers `depth_` again when it closes, so siblings do not add up.
  bool enter(std::size_t offset) {
    if (++depth_ > kMaxNesting) return fail(offset, "nesting too deep");
    return true;
  }

  static constexpr int kUnaryLevel = 6;

  // Levels run from loosest to tightest: 0 is `||`, 1 `&&`, 2 equality, 3 ordering, 4 sums, 5
  // products, 6 unary. Each level parses its operands one level tighter, so in `1 + 2 * 3` the
  // right operand of `+` takes in `2 * 3` and Multiply is emitted before Add, giving 7.
  bool parse_level(int level) {
    if (level == kUnaryLevel) return parse_unary();
    if (level <= 1) {
      const Tok joiner = level == 0 ? Tok::OrOr : Tok::AndAnd;
      const ExprOpKind jump = level == 0 ? ExprOpKind::JumpIfTrueElsePop : ExprOpKind::JumpIfFalseElsePop;
      if (!parse_level(level + 1)) return false;
      while (token_.kind == joiner) {
        if (!advance()) return false;
        // Kept as an index rather than a reference because parsing the right side may reallocate
        // `code_`. The target is filled in once the right side's length is known.
        const std::size_t jump_at = code_.size();
        emit(jump);
        // Falling through the jump pops the left value, so the right side starts one value lower.
        // Both paths then reach the target with exactly one value.
        --stack_depth_;
        if (!parse_level(level + 1)) return false;
        // The right side is converted here and the left by the jump itself, so `5 || 0` gives true
        // rather than 5. For `1 || 2` starting at position 0, the operations are push, jump, push,
        // ToBoolean, and the jump's target is 4, just past the conversion.
        emit(ExprOpKind::ToBoolean);
        code_[jump_at].arg = static_cast<uint32_t>(code_.size());
      }
      return true;
    }
    if (!parse_level(level + 1)) return false;
    // Looping instead of recursing makes operators of one level group to the left: `10 - 4 - 3`
    // emits 10, 4, Subtract, 3, Subtract and gives 3.
    while (true) {
      const std::optional<ExprOpKind> op = binary_operator(level, token_.kind);
      if (!op) return true;
      if (!advance() || !parse_level(level + 1)) return false;
      emit(*op);
      --stack_depth_;
    }
  }

  static std::optional<ExprOpKind> binary_operator(int level, Tok kind) {
    switch (level) {
      case 2:
        if (kind == Tok::EqualEqual) return ExprOpKind::Equal;
        if (kind == Tok::NotEqual) return ExprOpKind::NotEqual;
        break;
      case 3:
        if (kind == Tok::Less) return ExprOpKind::Less;
        if (kind == Tok::LessEqual) return ExprOpKind::LessEqual;
        if (kind == Tok::Greater) return ExprOpKind::Greater;
        if (kind == Tok::GreaterEqual) return ExprOpKind::GreaterEqual;
        break;
      case 4:
        if (kind == Tok::Plus) return ExprOpKind::Add;
        if (kind == Tok::Minus) return ExprOpKind::Subtract;
        break;
      case 5:
        if (kind == Tok::Star) return ExprOpKind::Multiply;
        if (kind == Tok::Slash) return ExprOpKind::Divide;
        if (kind == Tok::Percent) return ExprOpKind::Modulo;
        break;
      default: break;
    }
    return std::nullopt;
  }

  bool parse_unary() {
    if (token_.kind != Tok::Minus && token_.kind != Tok::Bang) return parse_primary();
    const ExprOpKind op = token_.kind == Tok::Minus ? ExprOpKind::Negate : ExprOpKind::Not;
    // Recursing into parse_unary() lets prefixes stack, as in `!!$x`. The operator is emitted
    // after its operand, so the innermost prefix is applied first.
    if (!enter(token_.begin) || !advance() || !parse_unary()) return false;
    --depth_;
    emit(op);
    return true;
  }

  bool parse_primary() {
    const std::size_t at = token_.begin;
    switch (token_.kind) {
      case Tok::Number: {
        if (!push_value(at)) return false;
        // An operation has two 32-bit arguments, so the double's bits are split with the low half
        // first. For 1.0, whose bits are 0x3FF0000000000000, arg is 0 and arg2 is 0x3FF00000.
        // evaluate() must join them in the same order.
        const auto bits = std::bit_cast<uint64_t>(token_.number);
        emit(ExprOpKind::PushNumber, static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32));
        return advance();
      }
      case Tok::String:
        if (!push_value(at)) return false;
        // The literal has to be moved out before advance(), which resets the token.
        emit(ExprOpKind::PushString, interner_.string(std::move(token_.text)));
        return advance();
      case Tok::True:
      case Tok::False:
        if (!push_value(at)) return false;
        emit(ExprOpKind::PushBoolean, token_.kind == Tok::True ? 1 : 0);
        return advance();
      case Tok::Variable:
        if (!push_value(at)) return false;
        emit(ExprOpKind::LoadVariable, interner_.variable(token_text()));
        return advance();
      case Tok::Identifier: return parse_call();
      case Tok::LeftParen:
        // Parentheses restart at the loosest level and emit nothing themselves; grouping shows
        // only in the order of the operations.
        if (!enter(at) || !advance() || !parse_level(0)) return false;
        if (token_.kind != Tok::RightParen) return fail(token_.begin, "expected closing `)`");
        --depth_;
        return advance();
      case Tok::End: return fail(text_.size(), "unexpected end of expression");
      default: return fail(at, "unexpected token `" + excerpt(token_text()) + "`");
    }
  }

  // Arguments are compiled left to right, each leaving one value on the stack, and Call records
  // how many there are. `f()` skips the loop with a count of 0, while `f(1,)` fails because a
  // comma must be followed by another expression. The argument count is not checked here.
  bool parse_call() {
    const std::string_view name = token_text();
    const std::size_t at = token_.begin;
    if (!advance()) return false;
    if (token_.kind != Tok::LeftParen) {
      return fail(at, "unexpected character `" + excerpt(name) + "` in expression; did you mean `$` for a variable?");
    }
    if (!enter(token_.begin) || !advance()) return false;
    uint32_t count = 0;
    if (token_.kind != Tok::RightParen) {
      while (true) {
        if (!parse_level(0)) return false;
        ++count;
        if (token_.kind == Tok::RightParen) break;
        if (token_.kind != Tok::Comma) return fail(token_.begin, "expected `)` after function arguments");
        if (!advance()) return false;
      }
    }
    --depth_;
    emit(ExprOpKind::Call, interner_.function(name), count);
    // The call replaces its arguments with a single result, so they are taken off the count before
    // that result is added.
    stack_depth_ -= count;
    if (!push_value(at)) return false;
    return advance();
  }

  // Parsing stops at the first token that cannot continue the expression, so without this check `1
  // 2` would be accepted as 1.
  bool expect_end() {
    if (token_.kind == Tok::End) return true;
    return fail(token_.begin, "unexpected token after expression: " + excerpt(token_text()));
  }

  Interner& interner_;
  std::vector<ExprOp>& code_;
  std::string_view text_;
  uint32_t column_;
  std::size_t pos_ = 0;
  Token token_;
  std::size_t depth_ = 0;
  std::size_t stack_depth_ = 0;
  SyntaxError error_;
};

ScriptError type_mismatch(std::string_view what, std::string_view expected, std::string got) {
  return ScriptError{"type mismatch in " + std::string(what) + ": expected " + std::string(expected) + ", got " +
                     std::move(got)};
}

// Covers just the operators that reach evaluate()'s shared numeric branch. `>=` is the fallback,
// so a new operator sent there needs its own case or its errors will name `>=`.
std::string_view operator_name(ExprOpKind kind) {
  switch (kind) {
    case ExprOpKind::Subtract: return "operator `-`";
    case ExprOpKind::Multiply: return "operator `*`";
    case ExprOpKind::Divide: return "operator `/`";
    case ExprOpKind::Modulo: return "operator `%`";
    case ExprOpKind::Less: return "operator `<`";
    case ExprOpKind::LessEqual: return "operator `<=`";
    case ExprOpKind::Greater: return "operator `>`";
    default: return "operator `>=`";
  }
}

}  // namespace

sim_core::Expected<uint32_t, SyntaxError> compile_expression(Interner& interner, std::string_view text,
                                                             uint32_t column) {
  return ExpressionCompiler(interner, text, column).run();
}

// `expression` must be an index returned by compile_expression for this program, and
// values.variables needs a slot for each variable index the code loads. The stack lives in
// `values` so its storage can be reused. An error return may leave values on it, which is why it
// is cleared on entry.
sim_core::Expected<Value, ScriptError> evaluate(const Program& program, uint32_t expression, RunValues& values) {
  const Expression range = program.expressions[expression];
  std::vector<Value>& stack = values.stack;
  stack.clear();
  for (uint32_t pc = range.begin; pc < range.end; ++pc) {
    const ExprOp& op = program.expr_code[pc];
    switch (op.kind) {
      case ExprOpKind::PushNumber:
        // The variant alternative is named by index: 0 is a number, 1 a string and 2 a boolean.
        stack.emplace_back(std::in_place_index<0>,
                           std::bit_cast<double>(static_cast<uint64_t>(op.arg) | static_cast<uint64_t>(op.arg2) << 32));
        break;
      case ExprOpKind::PushBoolean: stack.emplace_back(std::in_place_index<2>, op.arg != 0); break;
      case ExprOpKind::PushString: stack.emplace_back(std::in_place_index<1>, program.strings[op.arg]); break;
      case ExprOpKind::LoadVariable: {
        const std::optional<Value>& variable = values.variables[op.arg];
        if (!variable) {
          return sim_core::Unexpected{
              ScriptError{"undefined variable '" + excerpt(program.variable_names[op.arg]) + "'"}};
        }
        stack.push_back(*variable);
        break;
      }
      case ExprOpKind::Negate: {
        Value& operand = stack.back();
        if (!is_number(operand)) {
          return sim_core::Unexpected{type_mismatch("unary `-`", "number", std::string(type_name(operand)))};
        }
        operand = -std::get<double>(operand);
        break;
      }
      case ExprOpKind::Not: stack.back() = !truth(stack.back()); break;
      case ExprOpKind::ToBoolean: stack.back() = truth(stack.back()); break;
      case ExprOpKind::JumpIfFalseElsePop:
      case ExprOpKind::JumpIfTrueElsePop: {
        const bool value = truth(stack.back());
        // When the left side decides the result, it stays on the stack as a boolean and the right
        // side is skipped. Otherwise it is popped to make room for the right side's value.
        if (value == (op.kind == ExprOpKind::JumpIfTrueElsePop)) {
          stack.back() = value;
          // The loop's ++pc runs next, so this lands on the target. A target equal to range.end
          // simply ends the loop.
          pc = op.arg - 1;
        } else {
          stack.pop_back();
        }
        break;
      }
      case ExprOpKind::Equal:
      case ExprOpKind::NotEqual: {
        const bool equal = values_equal(stack[stack.size() - 2], stack.back());
        stack.pop_back();
        // For NotEqual the inner comparison is false, which inverts the result: with `1 != 2`,
        // `equal` is false, and false == false gives true.
        stack.back() = equal == (op.kind == ExprOpKind::Equal);
        break;
      }
      case ExprOpKind::Add: {
        Value& left = stack[stack.size() - 2];
        Value& right = stack.back();
        if (is_number(left) && is_number(right)) {
          left = std::get<double>(left) + std::get<double>(right);
        } else if (is_string(left) && is_string(right)) {
          std::string& joined = std::get<std::string>(left);
          // Checked before appending, so an oversized string is never built here; a result of
          // exactly kMaxStringBytes is allowed.
          if (joined.size() + std::get<std::string>(right).size() > kMaxStringBytes) {
            return sim_core::Unexpected{
                ScriptError{"protocol violation: text longer than " + std::to_string(kMaxStringBytes) + " bytes"}};
          }
          joined += std::get<std::string>(right);
        } else {
          return sim_core::Unexpected{
              type_mismatch("operator `+`", "number or string",
                            std::string(type_name(left)) + " and " + std::string(type_name(right)))};
        }
        stack.pop_back();
        break;
      }
      case ExprOpKind::Call: {
        // The arguments are the top arg2 stack entries in source order, viewed in place. The
        // builtin also receives `values`, so it must not grow or clear values.stack while it uses
        // this span.
        const std::span<Value> args(stack.data() + (stack.size() - op.arg2), op.arg2);
        const Builtin function = program.functions[op.arg];
        if (function == Builtin::Unknown) {
          return sim_core::Unexpected{
              ScriptError{"function '" + excerpt(program.function_names[op.arg]) + "' error: unknown function"}};
        }
        sim_core::Expected<Value, std::string> result = call_builtin(program, function, args, values);
        if (!result) {
          return sim_core::Unexpected{
              ScriptError{"function '" + program.function_names[op.arg] + "' error: " + result.error()}};
        }
        // The result is held outside the stack until the arguments are gone, then takes their
        // place.
        stack.resize(stack.size() - op.arg2);
        stack.push_back(std::move(result).value());
        break;
      }
      default: {
        // The arithmetic and ordering operators: both operands must be numbers.
        const Value& left = stack[stack.size() - 2];
        const Value& right = stack.back();
        if (!is_number(left) || !is_number(right)) {
          // If both operands are wrong, the left one is reported.
          const Value& culprit = is_number(left) ? right : left;
          return sim_core::Unexpected{type_mismatch(operator_name(op.kind), "number", std::string(type_name(culprit)))};
        }
        const double a = std::get<double>(left);
        const double b = std::get<double>(right);
        // Built separately because `left` and `right` refer to stack entries that are popped and
        // overwritten below.
        Value result;
        switch (op.kind) {
          case ExprOpKind::Subtract: result = a - b; break;
          case ExprOpKind::Multiply: result = a * b; break;
          case ExprOpKind::Divide:
            // Comparing with 0 also catches negative zero.
            if (b == 0) return sim_core::Unexpected{ScriptError{"protocol violation: division by zero"}};
            result = a / b;
            break;
          case ExprOpKind::Modulo:
            if (b == 0) return sim_core::Unexpected{ScriptError{"protocol violation: modulo by zero"}};
            // fmod keeps the sign of the left operand, so `-7 % 3` gives -1.
            result = std::fmod(a, b);
            break;
          case ExprOpKind::Less: result = a < b; break;
          case ExprOpKind::LessEqual: result = a <= b; break;
          case ExprOpKind::Greater: result = a > b; break;
          default: result = a >= b; break;
        }
        stack.pop_back();
        stack.back() = std::move(result);
        break;
      }
    }
  }
  // A compiled expression leaves exactly one value. It is moved out before the stack is cleared.
  Value result = std::move(stack.back());
  stack.clear();
  return result;
}

}  // namespace sim_tutorial::parse
