#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Unicode white space in UTF-8 text: word wrapping, command words and trimming all split
// at the same characters.
namespace sim_tutorial::parse {

// Byte length of the non-ASCII white-space character starting at `pos`, or 0.
std::size_t wide_white_space_length(std::string_view text, std::size_t pos);

// Byte length of the white-space character starting at `pos`, or 0 when there is none.
inline std::size_t white_space_length(std::string_view text, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) return byte == ' ' || (byte >= 0x09 && byte <= 0x0D) ? 1 : 0;
  return wide_white_space_length(text, pos);
}

// Byte length of the white-space character that ends just before `end`, or 0.
std::size_t white_space_length_before(std::string_view text, std::size_t end);

std::string_view trim_white_space(std::string_view text);

// The words of `text`, separated by runs of white space.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace sim_tutorial::parse
