#pragma once

#include <span>
#include <string>
#include <string_view>

#include "parse/expression.h"
#include "parse/program.h"

// The functions lessons may call.
namespace sim_tutorial::parse {

Builtin find_builtin(std::string_view name);

// The result, or the detail text of the function's error.
sim_core::Expected<Value, std::string> call_builtin(const Program& program, Builtin function, std::span<Value> args,
                                                    const RunValues& values);

}  // namespace sim_tutorial::parse
