/*
 * Implements the operations on Value by switching on the variant index, so the order number,
 * string, boolean is built into each function here. Most of the work is in printing numbers, which
 * avoids exponents whatever the magnitude.
 */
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
    // NaN differs from 0, so it counts as true.
    case 0: return std::get<0>(value) != 0.0;
    case 1: return !std::get<1>(value).empty();
    default: return std::get<2>(value);
  }
}

namespace {

void append_number(std::string& out, double number) {
  // NaN and infinities must leave before the integer cast below, which is undefined for them.
  if (std::isnan(number)) {
    out += "NaN";
    return;
  }
  if (std::isinf(number)) {
    out += number < 0 ? "-Infinity" : "Infinity";
    return;
  }
  char buffer[32];
  // Below this bound the cast to int64_t is exact. Negative zero also comes this way and prints as
  // "0".
  if (number == std::trunc(number) && std::fabs(number) < 1e15) {
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(number));
    out.append(buffer, result.ptr);
    return;
  }
  // The shortest round-trip digits come in scientific form ("-d.ddde+XX"); they are laid
  // out again without the exponent.
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  const std::string_view text(buffer, result.ptr - buffer);
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  // from_chars rejects a leading '+', so that sign is skipped, while a '-' is kept for it to read.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  if (mantissa.front() == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  // The decimal point sits after `point` digits.
  const int point = exponent + 1;
  const int count = static_cast<int>(digits.size());
  // 0.00125 has digits 125 and point -2, giving "0." + "00" + "125". 12.5 has point 2 and splits
  // into "12" and "5". 1e21 has one digit and point 22, so 21 zeros follow.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= count) {
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  }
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
  // No conversion takes place, so the number 1 and the string "1" are unequal.
  if (a.index() != b.index()) return false;
  switch (a.index()) {
    case 0: return std::get<0>(a) == std::get<0>(b);
    case 1: return std::get<1>(a) == std::get<1>(b);
    default: return std::get<2>(a) == std::get<2>(b);
  }
}

}  // namespace sim_tutorial::parse
