#pragma once

#include <string>
#include <string_view>
#include <variant>

// The three kinds of values a lesson computes with.
namespace sim_tutorial::parse {

// Alternatives in this order: number, string, boolean.
using Value = std::variant<double, std::string, bool>;

inline bool is_number(const Value& value) { return value.index() == 0; }
inline bool is_string(const Value& value) { return value.index() == 1; }
inline bool is_boolean(const Value& value) { return value.index() == 2; }

// "number", "string" or "boolean", as error texts name them.
std::string_view type_name(const Value& value);

// false, 0 and the empty string are false; everything else is true.
bool truth(const Value& value);

// How interpolation and string() show a value: whole numbers below 10^15 without a
// decimal point, other numbers in their shortest round-trip decimal form.
std::string text_form(const Value& value);
void append_text_form(std::string& out, const Value& value);

// Values of different kinds are unequal; numbers compare numerically.
bool values_equal(const Value& a, const Value& b);

}  // namespace sim_tutorial::parse
