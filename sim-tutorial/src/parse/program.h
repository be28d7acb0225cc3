#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "parse/value.h"
#include "sim_tutorial/parse/script.h"

// The compiled form of a script: one flat instruction list for all node bodies, with
// side tables for texts, expressions, choices and names. Jumps inside a node only ever
// go forward, so running a node without producing an event always ends.
namespace sim_tutorial::parse {

inline constexpr uint32_t kNone = UINT32_MAX;

// Expressions compile to stack code (operands before operators), so neither compiling
// nor evaluating a long operator chain recurses.
enum class ExprOpKind : uint8_t {
  PushNumber,    // arg, arg2: low and high halves of the number's bits
  PushBoolean,   // arg: 0 or 1
  PushString,    // arg: index in `Program::strings`
  LoadVariable,  // arg: variable index
  Negate,
  Not,
  Add,
  Subtract,
  Multiply,
  Divide,
  Modulo,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Equal,
  NotEqual,
  JumpIfFalseElsePop,  // &&: a false left side is the result; arg: target
  JumpIfTrueElsePop,   // ||: a true left side is the result; arg: target
  ToBoolean,
  Call,  // arg: function name index, arg2: argument count
};

struct ExprOp {
  ExprOpKind kind = ExprOpKind::PushBoolean;
  uint32_t arg = 0;
  uint32_t arg2 = 0;
};

// A span of `Program::expr_code`.
struct Expression {
  uint32_t begin = 0;
  uint32_t end = 0;
};

enum class Builtin : uint8_t {
  Visited,
  VisitedCount,
  Round,
  Floor,
  Ceil,
  Abs,
  Int,
  Min,
  Max,
  Clamp,
  String,
  Plural,
  Select,
  Unknown,
};

// Literal pieces around interpolated expressions: literals.size() == expressions.size() + 1.
struct TextTemplate {
  std::vector<std::string> literals{std::string()};
  std::vector<uint32_t> expressions;
};

struct LineStatement {
  TextTemplate text;
  std::optional<std::string> speaker;
  std::vector<std::string> tags;
  std::string id;
  LineMode mode = LineMode::Dialogue;
};

struct CommandStatement {
  TextTemplate text;
  std::vector<std::string> tags;
};

struct OptionEntry {
  TextTemplate text;
  uint32_t condition = kNone;  // expression index
  uint32_t once_slot = kNone;  // set for once-only options
  std::vector<std::string> tags;
  uint32_t body = 0;  // first instruction of its body
};

struct OptionGroup {
  std::vector<OptionEntry> options;
  uint32_t end = 0;  // instruction after the whole group
};

struct LineGroupItem {
  LineStatement line;
  uint32_t condition = kNone;
  uint32_t body = 0;
};

struct LineGroup {
  std::vector<LineGroupItem> items;
  uint32_t end = 0;
};

enum class Op : uint8_t {
  Line,         // a: line index
  Command,      // a: command index
  Options,      // a: option group index
  LineGroup,    // a: line group index
  JumpIfFalse,  // a: expression index, b: target
  Goto,         // b: target
  Once,         // a: once slot, b: target when not taken, c: condition expression or kNone
  Set,          // a: variable index, b: expression index
  JumpNode,     // a: title index
  Detour,       // a: title index
  Return,
  Stop,
};

struct Instruction {
  Op op = Op::Return;
  uint32_t a = 0;
  uint32_t b = 0;
  uint32_t c = 0;
};

struct Node {
  uint32_t title = 0;                                        // title index
  std::vector<uint32_t> when;                                // expressions, all must hold
  std::vector<std::string> tags;                             // from the "tags" header
  std::vector<std::pair<std::string, std::string>> headers;  // every other header
  uint32_t begin = 0;                                        // instruction range of the body
  uint32_t end = 0;
};

// Every node sharing one title, in source order.
struct Title {
  std::string name;
  std::vector<uint32_t> nodes;
};

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct Program {
  std::vector<Instruction> code;
  std::vector<Node> nodes;
  std::vector<Title> titles;  // in order of first appearance
  std::unordered_map<std::string, uint32_t, StringHash, std::equal_to<>> title_index;

  std::vector<ExprOp> expr_code;
  std::vector<Expression> expressions;
  std::vector<std::string> strings;  // string literals of expressions

  std::vector<std::string> variable_names;           // with the '$'
  std::vector<std::optional<Value>> initial_values;  // declared variables only
  std::vector<std::string> function_names;
  std::vector<Builtin> functions;  // per function name

  std::vector<LineStatement> lines;
  std::vector<CommandStatement> commands;
  std::vector<OptionGroup> option_groups;
  std::vector<LineGroup> line_groups;
  uint32_t once_slots = 0;

  std::optional<uint32_t> find_title(std::string_view name) const {
    const auto found = title_index.find(name);
    if (found == title_index.end()) return std::nullopt;
    return found->second;
  }
};

}  // namespace sim_tutorial::parse
