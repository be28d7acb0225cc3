#include "parse/value.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace sim_tutorial::parse {

std::string_view type_name(const Value& value) {
  switch (value.index()) {
    case 0: return "number";
    case 1: return "string";
    default: return "boolean";
  }
}

bool truth(const Value& value) {
  switch (value.index()) {
    case 0: return std::get<0>(value) != 0.0;
    case 1: return !std::get<1>(value).empty();
    default: return std::get<2>(value);
  }
}

namespace {

void append_number(std::string& out, double number) {
  if (std::isnan(number)) {
    out += "NaN";
    return;
  }
  if (std::isinf(number)) {
    out += number < 0 ? "-Infinity" : "Infinity";
    return;
  }
  char buffer[400];
  std::to_chars_result result{};
  if (number == std::trunc(number) && std::fabs(number) < 1e15) {
    result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(number));
  } else {
    // Fixed notation without a precision is the shortest text that reads back exactly.
    result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  }
  out.append(buffer, result.ptr);
}

}  // namespace

void append_text_form(std::string& out, const Value& value) {
  switch (value.index()) {
    case 0: append_number(out, std::get<0>(value)); break;
    case 1: out += std::get<1>(value); break;
    default: out += std::get<2>(value) ? "true" : "false"; break;
  }
}

std::string text_form(const Value& value) {
  std::string out;
  append_text_form(out, value);
  return out;
}

bool values_equal(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  switch (a.index()) {
    case 0: return std::get<0>(a) == std::get<0>(b);
    case 1: return std::get<1>(a) == std::get<1>(b);
    default: return std::get<2>(a) == std::get<2>(b);
  }
}

}  // namespace sim_tutorial::parse
