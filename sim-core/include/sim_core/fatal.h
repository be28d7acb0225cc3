#pragma once

#include <cstdint>
#include <string_view>
#if !defined(__clang__)
#include <source_location>
#endif

// The one way the program stops for a broken invariant (embedded data that must parse, a
// thread that cannot be started, a state the code itself must never reach). The library
// only reports through a handler: the program installs one that records the failure (the
// shell's logging writes it to the log file); without one it goes to standard error.
namespace sim_core {

// Where a call was written, as std::source_location reports it. clang 14 cannot compile
// std::source_location with this standard library (the fuzzing build uses it), so there the
// location comes from clang's own builtins.
class SourceLocation {
 public:
#if defined(__clang__)
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), uint32_t line = __builtin_LINE(),
                                          uint32_t column = __builtin_COLUMN()) {
    return SourceLocation(file, line, column);
  }
#else
  static constexpr SourceLocation current(std::source_location here = std::source_location::current()) {
    return SourceLocation(here.file_name(), here.line(), here.column());
  }
#endif
  constexpr const char* file_name() const { return file_; }
  constexpr uint32_t line() const { return line_; }
  constexpr uint32_t column() const { return column_; }

 private:
  constexpr SourceLocation(const char* file, uint32_t line, uint32_t column)
      : file_(file), line_(line), column_(column) {}
  const char* file_;
  uint32_t line_;
  uint32_t column_;
};

// Called with the failure's message and the location of the `fatal` call. The process
// aborts when it returns.
using FatalHandler = void (*)(std::string_view message, const SourceLocation& location);

// Installs `handler` for every thread (null puts the standard-error report back) and
// returns the one it replaces.
FatalHandler set_fatal_handler(FatalHandler handler);

// Hands `message` and the caller's location to the installed handler, then aborts.
[[noreturn]] void fatal(std::string_view message, SourceLocation location = SourceLocation::current());

}  // namespace sim_core
