#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "parse/program.h"
#include "sim_core/expected.h"

// Expressions: compiling their text into a program's stack code, and evaluating it.
namespace sim_tutorial::parse {

// Longest string a run may build, by joining strings or by interpolating a text.
inline constexpr std::size_t kMaxStringBytes = 65536;

// A syntax fault inside one source line; the caller adds the source name and line.
struct SyntaxError {
  uint32_t column = 1;
  std::string message;
};

// Names a program refers to, each interned once while compiling.
class Interner {
 public:
  explicit Interner(Program& program) : program_(program) {}
  Program& program() { return program_; }
  uint32_t variable(std::string_view name);
  uint32_t function(std::string_view name);
  uint32_t string(std::string text);

 private:
  Program& program_;
  std::unordered_map<std::string, uint32_t, StringHash, std::equal_to<>> variables_;
  std::unordered_map<std::string, uint32_t, StringHash, std::equal_to<>> functions_;
};

// Compiles the whole of `text`, whose first byte sits at 1-based `column` of its line,
// and returns the new expression's index.
sim_core::Expected<uint32_t, SyntaxError> compile_expression(Interner& interner, std::string_view text,
                                                             uint32_t column);

// What evaluation reads: variables and visit counts of one run.
struct RunValues {
  std::vector<std::optional<Value>> variables;  // absent: never set or declared
  std::vector<uint64_t> visits;                 // per title
  std::vector<Value> stack;                     // scratch, kept to reuse its storage
};

sim_core::Expected<Value, ScriptError> evaluate(const Program& program, uint32_t expression, RunValues& values);

}  // namespace sim_tutorial::parse
