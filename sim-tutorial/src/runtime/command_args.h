#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim_core/cell.h"
#include "sim_tutorial/types/prompt.h"

// Reading the words of a lesson's host commands, and spelling them back in warnings.
namespace sim_tutorial::runtime::command_args {

// Decimal with an optional '+' or '-'; nothing else, not even white space.
std::optional<int32_t> parse_i32(std::string_view text);
// Decimal 0..255 with an optional '+'.
std::optional<uint8_t> parse_u8(std::string_view text);

// x y, exactly two words.
std::optional<sim_core::cell::Cell> parse_cell_position(std::span<const std::string> words);

// The arguments of "wait_for", condition word first. Kind None when the condition is not
// recognised or its arguments do not fit it.
types::WaitCondition parse_wait_condition(std::span<const std::string> args);

// Debug forms used in warnings: "a \"b\"", Some("x") / None, ["a", "b"].
std::string debug_string(std::string_view text);
std::string debug_first(std::span<const std::string> args);
std::string debug_list(std::span<const std::string> args);

// The one warning for a command whose arguments do not fit it:
// "invalid COMMAND command arguments: [...]".
std::string invalid_arguments_message(std::string_view command, std::span<const std::string> args);

}  // namespace sim_tutorial::runtime::command_args
