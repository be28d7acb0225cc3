#pragma once

#include <source_location>
#include <string_view>

// The one way the program stops for a broken invariant (embedded data that must parse, a
// thread that cannot be started, a state the code itself must never reach). The library
// only reports through a handler: the program installs one that records the failure (the
// shell's logging writes it to the log file); without one it goes to standard error.
namespace sim_core {

// Called with the failure's message and the location of the `fatal` call. The process
// aborts when it returns.
using FatalHandler = void (*)(std::string_view message, const std::source_location& location);

// Installs `handler` for every thread (null puts the standard-error report back) and
// returns the one it replaces.
FatalHandler set_fatal_handler(FatalHandler handler);

// Hands `message` and the caller's location to the installed handler, then aborts.
[[noreturn]] void fatal(std::string_view message, std::source_location location = std::source_location::current());

}  // namespace sim_core
